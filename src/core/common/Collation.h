#pragma once

#include <string_view>

// Orders texts the way a file browser lists names: case and width ignored, accents counted,
// runs of digits compared by value ("2.csv" before "10.csv"). Safe on any thread.
namespace orvane::Collation {

// Negative, zero or positive like strcmp.
int localizedStandardCompare(std::string_view a, std::string_view b);
bool localizedStandardLess(std::string_view a, std::string_view b);

} // namespace orvane::Collation
