#include "core/visualfields/detail/StrictJson.h"

#include "core/common/Decoding.h"

#include <cmath>
#include <limits>

namespace orvane::visualfields::detail {

namespace {

const Json& requiredValue(const Json& object, const std::string& key)
{
    const auto found = object.find(key);
    if (found == object.end()) {
        Decoding::fail(Decoding::Failure::keyNotFound,
                       "No value associated with key \"" + key + "\".");
    }
    if (found->is_null()) {
        Decoding::fail(Decoding::Failure::valueNotFound,
                       "Expected a value for key \"" + key + "\" but found null instead.");
    }
    return *found;
}

[[noreturn]] void wrongType(const std::string& key)
{
    Decoding::fail(Decoding::Failure::typeMismatch,
                   "The value for key \"" + key + "\" has the wrong type.");
}

double numberValue(const Json& value, const std::string& key)
{
    if (!value.is_number()) {
        wrongType(key);
    }
    return value.get<double>();
}

} // namespace

double requiredNumber(const Json& object, const std::string& key)
{
    return numberValue(requiredValue(object, key), key);
}

std::int64_t requiredInteger(const Json& object, const std::string& key)
{
    const Json& value = requiredValue(object, key);
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            wrongType(key);
        }
        return static_cast<std::int64_t>(unsignedValue);
    }
    // A whole number written with a fraction part ("3.0") is still that integer.
    if (value.is_number_float()) {
        const double number = value.get<double>();
        constexpr double limit = 9223372036854775808.0; // 2^63
        if (std::trunc(number) == number && number >= -limit && number < limit) {
            return static_cast<std::int64_t>(number);
        }
    }
    wrongType(key);
}

Json rectToJson(const Rect& rect)
{
    return Json::array({Json::array({rect.x, rect.y}), Json::array({rect.width, rect.height})});
}

Rect requiredRect(const Json& object, const std::string& key)
{
    const Json& value = requiredValue(object, key);
    const auto isPair = [](const Json& pair) { return pair.is_array() && pair.size() == 2; };
    if (!value.is_array() || value.size() != 2 || !isPair(value[0]) || !isPair(value[1])) {
        Decoding::fail(Decoding::Failure::typeMismatch,
                       "Expected \"" + key + "\" as two pairs of numbers: origin and size.");
    }
    return Rect{numberValue(value[0][0], key), numberValue(value[0][1], key),
                numberValue(value[1][0], key), numberValue(value[1][1], key)};
}

} // namespace orvane::visualfields::detail
