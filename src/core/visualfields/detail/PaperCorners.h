#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/common/Geometry.h"

// Internal to VisualPhotoFormEngine: where the sheet of paper lies in a photo of it.
namespace orvane::visualfields::detail {

// 8-bit grey pixels, rows from the top, no padding.
struct GreyPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> data;
};

// The corners of a sheet lying on a darker ground, in the image's pixels (y down): top left, top
// right, bottom right, bottom left. nullopt when the photo shows no whole sheet with ground
// around it: a scan, a page that fills or runs out of the photo, a ground as light as paper, or
// a shape too small or too skewed to be a page.
std::optional<std::array<Point, 4>> paperCorners(const GreyPixels& image);

} // namespace orvane::visualfields::detail
