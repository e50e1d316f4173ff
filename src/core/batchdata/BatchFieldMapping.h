#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/common/Json.h"
#include "core/semantics/CuratedFormSemanticKind.h"

namespace orvane {

// One data column chosen to fill one form field. Identified by `fieldID`; equality is memberwise.
struct BatchFieldMapping {
    std::string fieldID;
    std::string fieldName;
    std::string displayName;
    std::string sourceColumn;
    double score = 0;
    std::optional<CuratedFormSemanticKind> semanticKind;

    const std::string& id() const { return fieldID; }
    bool operator==(const BatchFieldMapping&) const = default;
};

// An absent kind writes no "semanticKind" key. Throws orvane::Error (JSON) for a score that is not
// a finite number when the document is written.
void to_json(Json& json, const BatchFieldMapping& mapping);
// Every key but "semanticKind" is required (a null kind reads as none); a kind that names no case
// fails. Throws orvane::Error (decoding).
void from_json(const Json& json, BatchFieldMapping& mapping);

} // namespace orvane

template <> struct std::hash<orvane::BatchFieldMapping> {
    std::size_t operator()(const orvane::BatchFieldMapping& mapping) const noexcept;
};
