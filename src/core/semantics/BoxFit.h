#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// Whether a value fits what a box says it takes: the date layout its label or its keystroke
// script states, the options of a list. Profiles, Word places and validation judge a box by the
// same reading. Stateless; safe on any thread.
namespace orvane::BoxFit {

// The date layout a label spells out in letters, lower-cased: "(YYYYMMDD)" gives "yyyymmdd",
// "(DD.MM.YYYY)" "dd.mm.yyyy". Year, month and day once each, one separator or none between them.
// None where the label spells out no layout.
std::optional<std::string> statedDateLayout(std::string_view label);

// The layout a keystroke or format script states, as AFDate_KeystrokeEx("d.m.yyyy") or
// AFDate_FormatEx("mm/dd/yy") give it, lower-cased; none for any other script.
std::optional<std::string> scriptDateLayout(std::string_view script);

// Whether a value is a date written in `layout` ("yyyy", "yy", "mm", "m", "dd", "d" and the
// characters between them), its month and day in range.
bool fitsDateLayout(std::string_view value, std::string_view layout);

// Whether a value is one of a list's options, compared without regard to case or surrounding
// blanks.
bool isOption(std::string_view value, std::span<const std::string> options);

} // namespace orvane::BoxFit
