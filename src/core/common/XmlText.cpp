/*
 * Turns values into XML text and back, and estimates the memory a parsed document takes. Both
 * conversions make one pass from left to right and build a new string, while the estimate only
 * counts characters and parses nothing.
 */
#include "core/common/XmlText.h"

#include "core/common/Text.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace orvane::XmlText {

std::string escaped(std::string_view input, WhiteSpace whiteSpace)
{
    // An ill-formed byte would make the whole document unreadable to every XML reader.
    const std::string wellFormed = Text::wellFormedUtf8(input);
    const std::string_view text = wellFormed;
    const bool inAttribute = whiteSpace == WhiteSpace::exactInAttribute;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '\r':
            out += whiteSpace == WhiteSpace::asIs ? "\r" : "&#13;";
            break;
        case '\n':
            out += inAttribute ? "&#10;" : "\n";
            break;
        case '\t':
            out += inAttribute ? "&#9;" : "\t";
            break;
        default:
            // Carriage return, line feed and tab have cases of their own above, so only the
            // controls that XML cannot carry are dropped here.
            if (static_cast<unsigned char>(c) < 0x20) {
                break;
            }
            // U+FFFE and U+FFFF take three bytes each; adding 2 here and 1 in the loop steps over
            // the whole character. Near the end substr returns fewer bytes, which match neither.
            if (text.substr(i, 3) == "\xEF\xBF\xBE" || text.substr(i, 3) == "\xEF\xBF\xBF") {
                i += 2;
                break;
            }
            out += c;
        }
    }
    return out;
}

std::string unescaped(std::string_view text)
{
    // Each entity runs from its "&" to the first ";" after it, so no two overlap, and what one
    // gives back is never read again: "&amp;lt;" is "&lt;".
    constexpr std::pair<std::string_view, char> entities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // An "&" that begins none of the five, as in "&#13;" or standing alone, is copied like any
        // other character, and the search goes on right after it.
        const auto entity = text[i] != '&' ? std::end(entities)
                                           : std::ranges::find_if(entities, [&](const auto& e) {
                                                 return text.substr(i, e.first.size()) == e.first;
                                             });
        if (entity == std::end(entities)) {
            out += text[i++];
        } else {
            out += entity->second;
            i += entity->first.size();
        }
    }
    return out;
}

std::size_t treeBytes(std::string_view xml)
{
    // The sizes of pugixml's node and attribute records on a 64-bit build.
    constexpr std::size_t nodeBytes = 64;
    constexpr std::size_t attributeBytes = 40;
    const auto markup = static_cast<std::size_t>(std::count(xml.begin(), xml.end(), '<'));
    const auto attributes = static_cast<std::size_t>(std::count(xml.begin(), xml.end(), '='));
    // For <a b="c"/> this is 10 bytes of text, 128 for one '<' and 40 for one '=', 178 in all. An
    // '=' inside text or a value counts as well, which only raises the estimate.
    return xml.size() + 2 * nodeBytes * markup + attributeBytes * attributes;
}

} // namespace orvane::XmlText
