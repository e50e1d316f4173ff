#pragma once

#include <string_view>

// Whether a value holds something: the one rule the field model, the rules, the dry run and the
// profile capture share, whatever record the value sits in.
namespace orvane::FilledValue {

// The state an unticked check box or radio button holds: no value, though not blank.
constexpr std::string_view offValue = "Off";

// Whether line breaks alone are blank (the field model) or a value (the required-field check,
// which trims only spaces and tabs).
enum class LineBreaks { blank, value };

// Something besides white space is there, and the value is not exactly "Off" (" Off" and "off"
// are values).
bool isFilled(std::string_view value, LineBreaks lineBreaks = LineBreaks::blank);

} // namespace orvane::FilledValue
