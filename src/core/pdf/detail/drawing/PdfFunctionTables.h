#pragma once

// Internal to the PDF layer: the sample tables poppler builds for the functions a page uses.

#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>

namespace orvane::pdf::detail {

// The values (eight bytes each to poppler) of the sample tables of the sampled functions, and the
// bytes of the PostScript calculators' programs, that a page's drawing reaches: from its resources,
// its annotations' appearances and its group, through shadings, patterns, colour spaces, graphics
// states and the forms they draw. poppler parses a function whole, table and all, for every place
// that names it and inside one operator, where its deadline does not reach: a function of a few
// bytes declaring a table of millions of samples, or a program inflating to megabytes, takes
// seconds and gigabytes. So a function counts for every reference, and a stitching function for
// each of its parts'. Counting stops once it passes limit (the result is then above limit).
std::size_t functionTableValues(QPDFObjectHandle page, std::size_t limit);

} // namespace orvane::pdf::detail
