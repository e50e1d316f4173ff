#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/EnumCoding.h"
#include "core/common/Json.h"
#include "core/visualfields/VisualFormField.h"

namespace orvane {

// A saved Visual Fields layout. Equality is memberwise over all six members.
struct VisualFieldTemplate {
    std::string id;             // see VisualFieldTemplateStore::templateID; unique within the file
    std::string sourceFileName; // last path component of the PDF the layout was made on
    std::optional<std::string> formID;
    std::vector<VisualFormField> fields;
    std::chrono::system_clock::time_point createdAt;
    std::chrono::system_clock::time_point updatedAt;

    bool operator==(const VisualFieldTemplate&) const = default;
};

enum class VisualFieldTemplateMatchReason { formID, fileName };

namespace VisualFieldTemplateMatchReasons {
constexpr auto rawValues = EnumCoding::table<VisualFieldTemplateMatchReason>({
    {VisualFieldTemplateMatchReason::formID, "formID"},
    {VisualFieldTemplateMatchReason::fileName, "fileName"},
});
constexpr auto allCases = EnumCoding::allCases(rawValues);
std::string_view rawValue(VisualFieldTemplateMatchReason reason);
std::optional<VisualFieldTemplateMatchReason> fromRawValue(std::string_view raw);
} // namespace VisualFieldTemplateMatchReasons

// A saved layout offered for a newly opened document.
struct VisualFieldTemplateMatch {
    VisualFieldTemplate templateValue; // "template" in JSON
    std::int64_t score = 0;            // a percentage
    VisualFieldTemplateMatchReason reason = VisualFieldTemplateMatchReason::formID;

    // "Matched this form type with 95% confidence." or "Matched this file name with 88% …".
    std::string summary() const;

    bool operator==(const VisualFieldTemplateMatch&) const = default;
};

// Dates are written as whole UTC seconds ("2025-01-31T09:30:00Z"); a fraction is cut off.
// Throws orvane::Error (JSON) when a field holds a non-finite number.
void to_json(Json& json, const VisualFieldTemplate& layout);
// Every key but "formID" is required; unknown keys are ignored; dates with fractional seconds are
// refused. Throws orvane::Error (decoding).
void from_json(const Json& json, VisualFieldTemplate& layout);
void to_json(Json& json, VisualFieldTemplateMatchReason reason);
void from_json(const Json& json, VisualFieldTemplateMatchReason& reason);
void to_json(Json& json, const VisualFieldTemplateMatch& match);
void from_json(const Json& json, VisualFieldTemplateMatch& match);

} // namespace orvane

template <> struct std::hash<orvane::VisualFieldTemplate> {
    std::size_t operator()(const orvane::VisualFieldTemplate& layout) const noexcept;
};

template <> struct std::hash<orvane::VisualFieldTemplateMatch> {
    std::size_t operator()(const orvane::VisualFieldTemplateMatch& match) const noexcept;
};
