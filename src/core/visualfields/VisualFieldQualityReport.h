#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/common/Json.h"

namespace orvane {

// The quality of one overlay field.
struct VisualFieldQualityReport {
    std::string fieldID;
    std::int64_t score = 0;          // 0 to 100
    double pageContainmentRatio = 0; // share of the field's area on its page
    double textOverlapRatio = 0;     // share of the field's area covered by page text
    bool looksBlank = false;

    bool operator==(const VisualFieldQualityReport&) const = default;
};

void to_json(Json& json, const VisualFieldQualityReport& report);
// Every key is required; throws orvane::Error (decoding) like the field record.
void from_json(const Json& json, VisualFieldQualityReport& report);

} // namespace orvane

template <> struct std::hash<orvane::VisualFieldQualityReport> {
    std::size_t operator()(const orvane::VisualFieldQualityReport& report) const noexcept;
};
