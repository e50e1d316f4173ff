#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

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

// nlohmann converts true to 1 and 1.5 to 1 when asked for an integer; a strict reader does not.
template <typename T> bool hasStrictType(const Json& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        return value.is_boolean();
    } else if constexpr (std::is_integral_v<T>) {
        if (!value.is_number_integer()) {
            return false;
        }
        if constexpr (std::is_signed_v<T>) {
            // A huge unsigned value would otherwise wrap to a negative one.
            return !value.is_number_unsigned() ||
                   value.template get<std::uint64_t>() <=
                       static_cast<std::uint64_t>(std::numeric_limits<T>::max());
        }
        return true;
    } else if constexpr (std::is_floating_point_v<T>) {
        return value.is_number();
    } else if constexpr (std::is_same_v<T, std::string>) {
        return value.is_string();
    } else {
        return true;
    }
}

// The object itself must be a JSON object.
const Json& object(const Json& json, std::string_view what);

template <typename T> T required(const Json& object, const std::string& key)
{
    const auto found = object.find(key);
    if (found == object.end()) {
        fail(Failure::keyNotFound, "No value associated with key \"" + key + "\".");
    }
    if (found->is_null()) {
        fail(Failure::valueNotFound,
             "Expected a value for key \"" + key + "\" but found null instead.");
    }
    if (!hasStrictType<T>(*found)) {
        fail(Failure::typeMismatch, "The value for key \"" + key + "\" has the wrong type.");
    }
    try {
        return found->template get<T>();
    } catch (const Json::exception&) {
        fail(Failure::typeMismatch, "The value for key \"" + key + "\" has the wrong type.");
    }
}

template <typename T> std::optional<T> optional(const Json& object, const std::string& key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!hasStrictType<T>(*found)) {
        fail(Failure::typeMismatch, "The value for key \"" + key + "\" has the wrong type.");
    }
    try {
        return found->template get<T>();
    } catch (const Json::exception&) {
        fail(Failure::typeMismatch, "The value for key \"" + key + "\" has the wrong type.");
    }
}

} // namespace orvane::Decoding
