#include "core/documents/FieldNameLeaf.h"

#include "core/common/Regex.h"

namespace orvane::FieldNameLeaf {

std::string rawLeaf(std::string_view fieldName)
{
    const auto lastDot = fieldName.rfind('.');
    return std::string(lastDot == std::string_view::npos ? fieldName
                                                         : fieldName.substr(lastDot + 1));
}

std::string withoutIndex(std::string_view leaf)
{
    // Compiled once; a Regex is safe to share between threads.
    static const Regex trailingIndex(R"(\[\d+\]$)");
    return trailingIndex.replaceAll(leaf, "");
}

std::string leafWithoutIndex(std::string_view fieldName)
{
    return withoutIndex(rawLeaf(fieldName));
}

} // namespace orvane::FieldNameLeaf
