#pragma once

#include <string_view>

// Whether a value holds something: the one rule every counter, jump, check and sheet shares,
// whatever record the value sits in.
namespace orvane::FilledValue {

// The state an unticked check box or radio button holds: no value, though not blank.
inline constexpr std::string_view offValue = "Off";

// Something a reader would see is there: the value is not blank after trimming white space and
// line breaks (so spaces, tabs or line breaks alone are no value), and it is not exactly "Off"
// (" Off" and "off" are values).
bool isFilled(std::string_view value);

} // namespace orvane::FilledValue
