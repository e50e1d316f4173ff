#pragma once

#include <algorithm>

namespace orvane {

// A point in PDF units (1/72 inch).
struct PdfPoint {
    double x = 0;
    double y = 0;

    bool operator==(const PdfPoint&) const = default;
};

// An axis-aligned rectangle: origin (the corner with the smallest coordinates in the space it is
// given in) and size. Rectangles read from a PDF are normalised, so width and height are >= 0.
struct PdfRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const PdfRect&) const = default;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }

    // Builds a normalised rectangle from two opposite corners given in any order.
    static PdfRect fromCorners(double x1, double y1, double x2, double y2)
    {
        return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) - std::min(x1, x2),
                std::max(y1, y2) - std::min(y1, y2)};
    }
    static PdfRect fromCorners(PdfPoint a, PdfPoint b) { return fromCorners(a.x, a.y, b.x, b.y); }
};

} // namespace orvane
