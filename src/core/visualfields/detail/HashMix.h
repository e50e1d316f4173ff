#pragma once

#include <cstddef>
#include <functional>

namespace orvane::visualfields::detail {

// Folds one member's hash into a running seed, so that memberwise equality has a matching hash.
template <typename T> void hashMix(std::size_t& seed, const T& value)
{
    seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace orvane::visualfields::detail
