#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/EnumCoding.h"
#include "core/common/Geometry.h"
#include "core/common/Json.h"

namespace orvane {

// How an overlay field came about.
enum class VisualFormFieldSource {
    ocr,     // label-based detection from recognised text lines
    pdfText, // vector-line detection from the lines drawn in the PDF
    manual,  // placed by the user
};

namespace VisualFormFieldSources {
constexpr auto rawValues = EnumCoding::table<VisualFormFieldSource>({
    {VisualFormFieldSource::ocr, "ocr"},
    {VisualFormFieldSource::pdfText, "pdfText"},
    {VisualFormFieldSource::manual, "manual"},
});
constexpr auto allCases = EnumCoding::allCases(rawValues);
std::string_view rawValue(VisualFormFieldSource source);
// Exact, case-sensitive; none for any other text.
std::optional<VisualFormFieldSource> fromRawValue(std::string_view raw);
} // namespace VisualFormFieldSources

// One overlay field on a page of a flat or scanned PDF. Bounds are in the page's user space
// (points, y upward). Equality is memberwise: two fields with one id but different values differ.
struct VisualFormField {
    std::string id;
    std::string label;
    std::int64_t pageIndex = 0;
    Rect bounds;
    std::string value;
    VisualFormFieldSource source = VisualFormFieldSource::manual;
    double confidence = 0;
    bool isConfirmed = false;

    bool operator==(const VisualFormField&) const = default;
};

void to_json(Json& json, VisualFormFieldSource source);
// Throws orvane::Error (decoding) for anything but "ocr", "pdfText" and "manual".
void from_json(const Json& json, VisualFormFieldSource& source);
void to_json(Json& json, const VisualFormField& field);
// Every key is required; unknown keys are ignored. Throws orvane::Error (decoding) for a missing
// key, a null or a value of the wrong JSON type.
void from_json(const Json& json, VisualFormField& field);

} // namespace orvane

template <> struct std::hash<orvane::VisualFormField> {
    std::size_t operator()(const orvane::VisualFormField& field) const noexcept;
};
