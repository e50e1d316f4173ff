#pragma once

#include <cstdint>
#include <string>

#include "core/common/Geometry.h"
#include "core/common/Json.h"

// Strict reading of the numbers and rectangles in stored Visual Fields records. nlohmann's own
// conversions turn booleans into numbers and cut fractions off integers; a stored record with such
// a value is malformed, so these fail with the decoder's type-mismatch sentence instead.
namespace orvane::visualfields::detail {

double requiredNumber(const Json& object, const std::string& key);
std::int64_t requiredInteger(const Json& object, const std::string& key);

// [[x, y], [width, height]]
Json rectToJson(const Rect& rect);
Rect requiredRect(const Json& object, const std::string& key);

} // namespace orvane::visualfields::detail
