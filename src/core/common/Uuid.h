#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::Uuid {

// Random version-4 UUID in upper case ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
std::string generate();
// Strict parse of the 8-4-4-4-12 hexadecimal form (either case); returns it in upper case.
std::optional<std::string> parse(std::string_view text);

} // namespace orvane::Uuid
