#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/EnumCoding.h"
#include "core/common/Json.h"

namespace orvane {

enum class PDFFieldExchangeFormat { fdf, xfdf, csv, json };

namespace PDFFieldExchangeFormats {
constexpr auto rawValues = EnumCoding::table<PDFFieldExchangeFormat>({
    {PDFFieldExchangeFormat::fdf, "fdf"},
    {PDFFieldExchangeFormat::xfdf, "xfdf"},
    {PDFFieldExchangeFormat::csv, "csv"},
    {PDFFieldExchangeFormat::json, "json"},
});
constexpr auto allCases = EnumCoding::allCases(rawValues);
std::string_view rawValue(PDFFieldExchangeFormat format);
std::string_view fileExtension(PDFFieldExchangeFormat format);
// "FDF", "XFDF", "CSV", "JSON".
std::string displayName(PDFFieldExchangeFormat format);
// Exact, case-sensitive; none for any other text.
std::optional<PDFFieldExchangeFormat> fromRawValue(std::string_view raw);
} // namespace PDFFieldExchangeFormats

struct PDFFieldExchangeIssue {
    enum class Severity { warning, error };

    // None for an issue about the whole file.
    std::optional<std::string> fieldName;
    Severity severity = Severity::warning;
    std::string message;

    bool operator==(const PDFFieldExchangeIssue&) const = default;
};

// A field-data file matched against the open form, for review before anything is applied.
struct PDFFieldExchangeResult {
    PDFFieldExchangeFormat format = PDFFieldExchangeFormat::fdf;
    // Keyed by field name.
    std::map<std::string, std::string> values;
    // Keyed by field id: the state of each radio button, or each widget of a check box, where the
    // file tells them apart (a row per button, one entry per button in form order, or a value
    // naming one button's state or /Opt entry). A plain "Yes" by name cannot say which is on.
    std::map<std::string, std::string> buttonValues;
    // Keyed by field id: the values of fields without a name, which a value by name cannot reach
    // (CSV and JSON rows give them by id).
    std::map<std::string, std::string> unnamedFieldValues;
    // Each list sorted by code point, each name once.
    std::vector<std::string> matchedFieldNames;
    std::vector<std::string> missingFieldNames;
    std::vector<std::string> unknownFieldNames;
    // In the order they were found.
    std::vector<PDFFieldExchangeIssue> issues;

    // True when no issue is an error.
    bool isSafeToApply() const;
    // The message of the first error issue; none when there is none.
    std::optional<std::string> firstErrorMessage() const;

    bool operator==(const PDFFieldExchangeResult&) const = default;
};

void to_json(Json& json, PDFFieldExchangeFormat format);
// Throws orvane::Error (decoding) for any other value.
void from_json(const Json& json, PDFFieldExchangeFormat& format);
void to_json(Json& json, PDFFieldExchangeIssue::Severity severity);
void from_json(const Json& json, PDFFieldExchangeIssue::Severity& severity);
// An absent field name is left out.
void to_json(Json& json, const PDFFieldExchangeIssue& issue);
void from_json(const Json& json, PDFFieldExchangeIssue& issue);
void to_json(Json& json, const PDFFieldExchangeResult& result);
// Throws orvane::Error (decoding) for a missing key or a mistyped value.
void from_json(const Json& json, PDFFieldExchangeResult& result);

} // namespace orvane
