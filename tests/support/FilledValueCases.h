#pragma once

#include <array>
#include <string_view>

namespace orvane::test {

// Values every road that asks whether something is filled must answer alike: white space and line
// breaks alone are nothing a reader would see, and only the exact "Off" of an unticked box is no
// value.
struct FilledValueCase {
    std::string_view value;
    bool filled;
};

inline constexpr std::array<FilledValueCase, 14> filledValueCases{{
    {"", false},
    {" ", false},
    {"\t \t", false},
    {"\n", false},
    {"\r\n", false},
    {" \n ", false},
    {"\xE2\x80\xA8", false}, // U+2028 line separator
    {"\xC2\xA0", false},     // no-break space
    {"Off", false},
    {" Off", true},
    {"off", true},
    {"x", true},
    {" x\n", true},
    {"0", true},
}};

} // namespace orvane::test
