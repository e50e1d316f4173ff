#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/common/Error.h"
#include "core/common/Json.h"

// Reading records from JSON with the failures of a strict decoder: a missing required key, a value
// of the wrong type and corrupted data each fail with a sentence. Absent and null optional keys
// read as none.
namespace orvane::Decoding {

constexpr std::string_view domain = "OrvaneDesk.Decoding";

enum class Failure {
    typeMismatch = 1,
    keyNotFound = 2,
    valueNotFound = 3,
    dataCorrupted = 4,
};

[[noreturn]] void fail(Failure failure, const std::string& sentence);

// The one rule for "is this an integer": a JSON number without a fraction ("3" and "3.0" alike)
// that fits T. Booleans, strings and 1.5 are not integers, and nothing wraps or is cut off
// (nlohmann's own get<int> turns true into 1 and 1.5 into 1).
template <typename T> std::optional<T> integer(const Json& value)
{
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    using Limits = std::numeric_limits<T>;
    if (value.is_number_unsigned()) {
        const auto number = value.template get<std::uint64_t>();
        if (std::cmp_greater(number, Limits::max())) {
            return std::nullopt;
        }
        return static_cast<T>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.template get<std::int64_t>();
        if (std::cmp_less(number, Limits::min()) || std::cmp_greater(number, Limits::max())) {
            return std::nullopt;
        }
        return static_cast<T>(number);
    }
    if (value.is_number_float()) {
        const double number = value.template get<double>();
        // Limits::max() + 1 is a power of two, so it is exact as a double where max() is not.
        const double lower = static_cast<double>(Limits::min());
        const double upperExclusive = (static_cast<double>(Limits::max() / 2) + 1.0) * 2.0;
        // Past 53 bits an integer the parser could not keep as one ("-9223372036854775809") is
        // read as a double rounded onto the bound itself; the bound then says nothing exact.
        const bool lowerIsRounded = Limits::digits >= std::numeric_limits<double>::digits;
        if (std::trunc(number) != number || number < lower || (lowerIsRounded && number == lower) ||
            number >= upperExclusive) {
            return std::nullopt;
        }
        return static_cast<T>(number);
    }
    return std::nullopt;
}

template <typename T> bool hasStrictType(const Json& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        return value.is_boolean();
    } else if constexpr (std::is_integral_v<T>) {
        return integer<T>(value).has_value();
    } else if constexpr (std::is_floating_point_v<T>) {
        return value.is_number();
    } else if constexpr (std::is_same_v<T, std::string>) {
        return value.is_string();
    } else {
        return true;
    }
}

// The value under a key that must be present and not null (the strict decoder's sentences).
const Json& requiredValue(const Json& object, const std::string& key);
[[noreturn]] void failWrongType(const std::string& key);

template <typename T> T strictValue(const Json& value, const std::string& key)
{
    if (!hasStrictType<T>(value)) {
        failWrongType(key);
    }
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        return *integer<T>(value);
    } else {
        try {
            return value.template get<T>();
        } catch (const Json::exception&) {
            failWrongType(key);
        }
    }
}

// The object itself must be a JSON object.
const Json& object(const Json& json, std::string_view what);

template <typename T> T required(const Json& object, const std::string& key)
{
    return strictValue<T>(requiredValue(object, key), key);
}

template <typename T> std::optional<T> optional(const Json& object, const std::string& key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    return strictValue<T>(*found, key);
}

} // namespace orvane::Decoding
