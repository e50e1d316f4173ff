/*
 * Formats characters as a short code point list and merges characters into a list without repeats.
 */
#include "core/pdf/PdfDrawingProblem.h"

#include <cstdio>

namespace orvane {

std::string codePointList(std::u32string_view characters)
{
    constexpr std::size_t shown = 5;
    std::string list;
    for (std::size_t index = 0; index < characters.size() && index < shown; ++index) {
        // Room for "U+", up to eight hex digits and the terminator; %04X pads but never cuts, so
        // U+1F600 keeps five digits.
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(characters[index]));
        list += (index == 0 ? "" : ", ");
        list += code;
    }
    if (characters.size() > shown) {
        list += ", …";
    }
    return list;
}

void addCharactersOnce(std::u32string& list, std::u32string_view characters)
{
    for (const char32_t character : characters) {
        if (list.find(character) == std::u32string::npos) {
            list += character;
        }
    }
}

} // namespace orvane
