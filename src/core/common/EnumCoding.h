#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/Decoding.h"
#include "core/common/Json.h"

// An enumeration's raw values (the texts stored in files) kept in one constexpr table of
// {value, name} pairs, so the case list, the names and both lookups cannot drift apart.
namespace orvane::EnumCoding {

template <typename E> struct Case {
    E value;
    std::string_view name;
};

template <typename E, std::size_t N> using Table = std::array<Case<E>, N>;

// Builds a table at compile time; a repeated value, a repeated name or an empty name fails the
// build. The order given is the order of `allCases`.
template <typename E, std::size_t N> consteval Table<E, N> table(Case<E> (&&cases)[N])
{
    Table<E, N> result{};
    for (std::size_t i = 0; i < N; ++i) {
        if (cases[i].name.empty()) {
            throw "an enumeration case needs a name";
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (cases[j].value == cases[i].value || cases[j].name == cases[i].name) {
                throw "an enumeration case appears twice";
            }
        }
        result[i] = cases[i];
    }
    return result;
}

template <typename E, std::size_t N> constexpr std::array<E, N> allCases(const Table<E, N>& table)
{
    std::array<E, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
        values[i] = table[i].value;
    }
    return values;
}

// Empty for a value the table does not list.
template <typename E, std::size_t N>
constexpr std::string_view rawValue(const Table<E, N>& table, E value)
{
    for (const Case<E>& entry : table) {
        if (entry.value == value) {
            return entry.name;
        }
    }
    return {};
}

// Exact, byte-wise comparison (case-sensitive, no normalisation); none for any other text.
template <typename E, std::size_t N>
constexpr std::optional<E> fromRawValue(const Table<E, N>& table, std::string_view raw)
{
    for (const Case<E>& entry : table) {
        if (entry.name == raw) {
            return entry.value;
        }
    }
    return std::nullopt;
}

template <typename E, std::size_t N> void toJson(Json& json, const Table<E, N>& table, E value)
{
    json = std::string(rawValue(table, value));
}

// Throws orvane::Error (decoding): type mismatch with `notAStringSentence` for anything but a
// string, data corrupted "Cannot initialize <typeName> from invalid String value <text>." for a
// text the table does not list.
template <typename E, std::size_t N>
E fromJson(const Json& json, const Table<E, N>& table, std::string_view typeName,
           std::string_view notAStringSentence)
{
    if (!json.is_string()) {
        Decoding::fail(Decoding::Failure::typeMismatch, std::string(notAStringSentence));
    }
    const auto raw = json.get<std::string>();
    const auto found = fromRawValue(table, raw);
    if (!found) {
        Decoding::fail(Decoding::Failure::dataCorrupted,
                       "Cannot initialize " + std::string(typeName) +
                           " from invalid String value " + raw + ".");
    }
    return *found;
}

} // namespace orvane::EnumCoding
