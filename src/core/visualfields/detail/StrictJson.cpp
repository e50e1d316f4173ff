/*
 * Writes a rectangle as two nested pairs, origin then size, and reads it back. The shape of both
 * levels is checked before any number is decoded.
 */
#include "core/visualfields/detail/StrictJson.h"

#include "core/common/Decoding.h"

namespace orvane::visualfields::detail {

Json rectToJson(const Rect& rect)
{
    return Json::array({Json::array({rect.x, rect.y}), Json::array({rect.width, rect.height})});
}

Rect requiredRect(const Json& object, const std::string& key)
{
    const Json& value = Decoding::requiredValue(object, key);
    const auto isPair = [](const Json& pair) { return pair.is_array() && pair.size() == 2; };
    // The order of the tests matters: || stops at the first that holds, so value[0] and value[1]
    // are indexed only once value is known to be an array of two.
    if (!value.is_array() || value.size() != 2 || !isPair(value[0]) || !isPair(value[1])) {
        Decoding::fail(Decoding::Failure::typeMismatch,
                       "Expected \"" + key + "\" as two pairs of numbers: origin and size.");
    }
    const auto number = [&key](const Json& item) {
        return Decoding::strictValue<double>(item, key);
    };
    return Rect{number(value[0][0]), number(value[0][1]), number(value[1][0]), number(value[1][1])};
}

} // namespace orvane::visualfields::detail
