#pragma once

#include <optional>
#include <string>
#include <string_view>

// Base64 of the standard alphabet with padding and no line breaks, as stored bookmarks and
// embedded mappings are written.
namespace orvane::Base64 {

std::string encoded(std::string_view bytes);
// None for any other text: a length that is not a multiple of four, a character outside the
// alphabet, or padding anywhere but in the last two places of the last group.
std::optional<std::string> decoded(std::string_view text);

} // namespace orvane::Base64
