#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The one text form of a multi-select list's value, kept by the field model, every field-data
// format that holds text (CSV, JSON) and the Business tables: no selection is "", one selection
// is its text as it stands, several are a JSON array of strings, ["San Francisco","São Paulo"].
// FDF and XFDF write the selections in their own shapes (an array, one <value> each).
namespace ListSelections {

std::string joined(std::span<const std::string> selections);
// The selections a value holds. A value equal to one of `options` (the list's export values and
// labels) is that one option, even where it reads as an array; an array naming anything but
// those options is one selection too. Without options every array of strings is split.
std::vector<std::string> split(std::string_view value, std::span<const std::string> options = {});
// Whether the value is the form of two or more selections.
bool holdsSeveral(std::string_view value, std::span<const std::string> options = {});

} // namespace ListSelections
} // namespace orvane
