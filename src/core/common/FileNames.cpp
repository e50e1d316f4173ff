/*
 * Cuts a name to a byte limit by appending whole graphemes until the next one would not fit.
 */
#include "core/common/FileNames.h"

#include "core/common/Text.h"

namespace orvane::FileNames {

std::string prefixOfAtMostBytes(std::string_view name, std::size_t maxBytes)
{
    if (name.size() <= maxBytes) {
        return std::string(name);
    }
    std::string out;
    for (const std::string& grapheme : Text::graphemes(name)) {
        // A first grapheme larger than maxBytes gives an empty result.
        if (out.size() + grapheme.size() > maxBytes) {
            break;
        }
        out += grapheme;
    }
    return out;
}

} // namespace orvane::FileNames
