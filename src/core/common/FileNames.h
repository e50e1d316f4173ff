#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Limits on the file names the program makes.
namespace orvane::FileNames {

// File names the program makes hold at most this many bytes.
inline constexpr std::size_t maximumBytes = 150;

// The longest prefix of whole characters (grapheme clusters) that holds at most maxBytes bytes.
std::string prefixOfAtMostBytes(std::string_view name, std::size_t maxBytes);

} // namespace orvane::FileNames
