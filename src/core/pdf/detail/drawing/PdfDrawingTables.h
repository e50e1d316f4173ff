#pragma once

// Internal to the PDF layer: the tables poppler builds whole for a page's functions and meshes.

#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>

namespace orvane::pdf::detail {

// The values (eight bytes each to poppler) that a page's drawing holds in tables it builds whole:
// the sample tables of sampled functions, the programs of PostScript calculators (a value a byte)
// and the vertices and patches of mesh shadings, reached from the page's resources, its
// annotations' appearances and its group, through shadings, patterns, colour spaces, graphics
// states and the forms they draw. poppler builds each whole for every place that names it, inside
// one operator where its deadline does not reach: a few bytes declaring a table of millions of
// samples, or a program or a mesh inflating to megabytes, take seconds and gigabytes. So each
// counts for every reference, and a stitching function for each of its parts'. A program whose
// blocks nest past any real one's, which poppler parses by calling itself, counts as past the
// limit. Counting stops once it passes limit (the result is then above limit).
std::size_t drawingTableValues(QPDFObjectHandle page, std::size_t limit);

// What poppler holds for one parse of a function as drawingTableValues counts it (none for what
// is not a function), above limit once past it.
std::size_t functionValues(QPDFObjectHandle function, std::size_t limit);

} // namespace orvane::pdf::detail
