#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/common/Geometry.h"
#include "core/visualfields/VisualFormField.h"

namespace orvane::VisualFormEngine {

// The lowest quality score with which a detected field survives detection, and with which a
// confirmed field may go into a reusable layout.
constexpr std::int64_t minimumAutoDetectedFieldScore = 85;

// "visual_<page>_<label slug>_<x>_<y>" with the rectangle's smallest x and y rounded as "%.0f"
// does. Not unique: equal labels whose origins round alike give equal ids.
std::string stableID(std::string_view label, std::int64_t pageIndex, const Rect& bounds);

// A confirmed user-made field with confidence 1. The bounds are kept as passed (callers clamp them
// to the page); a blank label is shown as "Visual Field" but the id is made from it unchanged.
VisualFormField manualField(std::string_view label, std::int64_t pageIndex, const Rect& bounds);

} // namespace orvane::VisualFormEngine
