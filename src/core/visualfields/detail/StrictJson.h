#pragma once

#include <string>

#include "core/common/Geometry.h"
#include "core/common/Json.h"

// Rectangles in stored Visual Fields records, read with the strict decoder's rules: a boolean or a
// string where a number belongs is malformed, not converted.
namespace orvane::visualfields::detail {

// [[x, y], [width, height]]
Json rectToJson(const Rect& rect);
Rect requiredRect(const Json& object, const std::string& key);

} // namespace orvane::visualfields::detail
