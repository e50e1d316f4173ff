#pragma once

// Internal to the PDF layer: the tables poppler builds whole for a function.

#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>

namespace orvane::pdf::detail {

// What poppler holds for one parse of a function (none for what is not a function), counted for
// every listing of a table, program or stitched part, above limit once past it: the values of its
// sample tables (eight bytes each to poppler) and the bytes of its calculator programs. A program
// whose blocks nest past any real one's, which poppler parses by calling itself, counts as past
// the limit.
std::size_t functionValues(QPDFObjectHandle function, std::size_t limit);

} // namespace orvane::pdf::detail
