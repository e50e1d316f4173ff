#include "core/documents/FieldNameLeaf.h"

#include "core/common/Regex.h"

#include <algorithm>

namespace orvane::FieldNameLeaf {

std::string rawLeaf(std::string_view fieldName)
{
    const auto lastDot = fieldName.rfind('.');
    return std::string(lastDot == std::string_view::npos ? fieldName
                                                         : fieldName.substr(lastDot + 1));
}

namespace {

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Bytes that can end a line for the regular expression's "$" (the last byte of each terminator's
// UTF-8 form), so that a name ending in one may still end in an index.
bool mayEndALine(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x0A && byte <= 0x0D) || byte == 0x85 || byte == 0xA8 || byte == 0xA9;
}

} // namespace

std::string withoutIndex(std::string_view leaf)
{
    // Every widget's name passes here at each scan; most end in "[0]" or in no index at all,
    // and those need no regular expression.
    if (leaf.empty() || (leaf.back() != ']' && !mayEndALine(leaf.back()))) {
        return std::string(leaf);
    }
    if (const auto open = leaf.rfind('[');
        leaf.back() == ']' && open != std::string_view::npos && open + 2 < leaf.size()) {
        const auto digits = leaf.substr(open + 1, leaf.size() - open - 2);
        if (std::all_of(digits.begin(), digits.end(), isAsciiDigit)) {
            return std::string(leaf.substr(0, open));
        }
    }
    // Other digits than ASCII ones, or a line end after the index. Compiled once; a Regex is
    // safe to share between threads.
    static const Regex trailingIndex(R"(\[\d+\]$)");
    return trailingIndex.replaceAll(leaf, "");
}

std::string leafWithoutIndex(std::string_view fieldName)
{
    return withoutIndex(rawLeaf(fieldName));
}

} // namespace orvane::FieldNameLeaf
