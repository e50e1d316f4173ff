#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Json.h"
#include "core/semantics/CuratedFormSemanticKind.h"

namespace orvane {

// Hand-curated facts about one field name of one form. `confidence`, `source` and `note` are
// carried only; nothing decides by them.
struct CuratedFormSemanticMapping {
    std::string fieldName; // fully qualified AcroForm name, matched exactly
    std::string displayName;
    std::optional<std::string> profileFieldID;
    std::optional<CuratedFormSemanticKind> semanticKind;
    double confidence = 0;
    std::string source;
    std::optional<std::string> note;
    std::optional<std::string> helpText;
    std::optional<std::string> formatHint;
    std::optional<std::string> example;
    std::optional<std::string> condition;

    bool operator==(const CuratedFormSemanticMapping&) const = default;
};

struct CuratedFormSemanticTemplate {
    std::string formID;
    std::string sourceName;
    std::optional<double> precisionAverageScore;
    std::optional<std::string> officialURL;
    std::optional<std::string> revision;
    // The identity fields: they decide whether the template fits a document.
    std::optional<std::string> pdfSHA256;
    std::optional<std::int64_t> pageCount;
    std::optional<std::int64_t> fieldCount; // widget entries, repeated names counted
    std::optional<std::string> fieldSetSHA256;
    std::vector<CuratedFormSemanticMapping> mappings;

    bool hasIdentityFields() const
    {
        return pdfSHA256 || pageCount || fieldCount || fieldSetSHA256;
    }
    bool operator==(const CuratedFormSemanticTemplate&) const = default;
};

struct CuratedFormSemanticsCatalog {
    std::int64_t version = 0;
    std::string format;
    std::string generatedBy;
    std::int64_t minimumPrecisionScore = 0;
    std::vector<CuratedFormSemanticTemplate> templates;

    bool operator==(const CuratedFormSemanticsCatalog&) const = default;
};

// Strict readers of the catalogue file: a missing required key, a null required value, a value of
// the wrong type (an integer written as 1.5, a boolean for a number) or a kind outside the twelve
// raw values throws orvane::Error (decoding). Unknown keys are ignored; optional keys may be
// missing or null. The system never writes the catalogue, so there are no writers.
void from_json(const Json& json, CuratedFormSemanticMapping& mapping);
void from_json(const Json& json, CuratedFormSemanticTemplate& semanticTemplate);
void from_json(const Json& json, CuratedFormSemanticsCatalog& catalog);

} // namespace orvane
