#pragma once

// Internal to the PDF layer: how much work poppler's rasteriser would spend on dashed lines.

#include <qpdf/QPDFObjectHandle.hh>

namespace orvane::pdf::detail {

// The number of dash cycles poppler's Splash rasteriser lays along the dashed strokes of a page:
// its content, the form XObjects that draws, and its annotations (appearance streams, and the
// dashed borders poppler draws itself for annotations without one). Splash cuts every dashed
// path into pieces before drawing, in user space, taking time and memory in proportion to this
// count and with no limit: a dashed rectangle thousands of millions of points tall never ends.
//
// The count is the stroked length divided by the dash array's total, over the whole page;
// curves count as their control polygons, so the count is never below Splash's. Counting stops
// once it passes limit (the result is then above limit), and content too long to count in
// bounded time also gives a result above limit. Patterns and Type 3 glyphs are not entered.
double dashCycles(QPDFObjectHandle page, double limit);

} // namespace orvane::pdf::detail
