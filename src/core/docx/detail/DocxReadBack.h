#pragma once

#include <string_view>
#include <vector>

#include "core/docx/DocxFormTemplate.h"
#include "core/docx/detail/DocxMarkup.h"

// Reading a filled document back: whether a place shows its value.
namespace orvane::DocxFormEngine::detail {

// Whether the written place shows the value: a control's own markup holds the value as its whole
// text (its state, for a check box); any other place (a run, a cell, the text a token or an
// underscore blank became, a place another was rewritten within) holds it among its text. White
// space compares as one space, so that a line break written as a space or a w:br reads the same.
bool showsValue(std::string_view region, bool isOwnControl, const DocxFieldAnchor& anchor,
                std::string_view value);

} // namespace orvane::DocxFormEngine::detail
