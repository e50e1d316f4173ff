#pragma once

#include <string>
#include <string_view>

// The last part of a dotted field name ("topmostSubform[0].Page1[0].f1_01[0]" ends in "f1_01[0]"),
// which is what display names and per-form rules recognise a field by.
namespace orvane::FieldNameLeaf {

// The text after the last ".", or the whole name when it has none.
std::string rawLeaf(std::string_view fieldName);
// A partial name without one trailing "[digits]" index; throws as leafWithoutIndex does.
std::string withoutIndex(std::string_view leaf);
// The raw leaf without one trailing "[digits]" index. Throws orvane::Error (the regular expression
// kit's) when a hostile name exhausts the matcher.
std::string leafWithoutIndex(std::string_view fieldName);

} // namespace orvane::FieldNameLeaf
