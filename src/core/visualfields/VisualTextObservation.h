#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/common/Geometry.h"
#include "core/common/Json.h"

namespace orvane {

// One line of text read from a page. The id is only unique within one detection run.
struct VisualTextObservation {
    std::string id;
    std::string text;
    std::int64_t pageIndex = 0;
    Rect bounds;
    double confidence = 0; // 0 to 1

    bool operator==(const VisualTextObservation&) const = default;
};

void to_json(Json& json, const VisualTextObservation& observation);
// Every key is required; throws orvane::Error (decoding) like the field record.
void from_json(const Json& json, VisualTextObservation& observation);

} // namespace orvane

template <> struct std::hash<orvane::VisualTextObservation> {
    std::size_t operator()(const orvane::VisualTextObservation& observation) const noexcept;
};
