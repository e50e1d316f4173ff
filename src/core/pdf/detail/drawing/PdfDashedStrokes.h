#pragma once

// Internal to the PDF layer: how much work poppler's rasteriser would spend on dashed lines
// and soft masks.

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

struct PageDrawingWork {
    double dashCycles = 0;
    // Soft masks the page's graphics states set (gs with an /SMask dictionary), counted for every
    // time they are set, in forms for every time those are drawn. Splash draws each one's group
    // into a bitmap of the group's size and makes a mask of it, and poppler's deadline check
    // does not reach a content loop that sets one every few operators: the drawing device stops
    // drawing at the deadline, but poppler still reads every group set after it.
    double softMasks = 0;
};

// The dash cycles as dashCycles counts them and the soft masks set, in one pass that stops once
// either count passes its limit.
PageDrawingWork drawingWork(QPDFObjectHandle page, double dashLimit, double softMaskLimit);

} // namespace orvane::pdf::detail
