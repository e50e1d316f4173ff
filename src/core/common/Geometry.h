#pragma once

namespace orvane {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// A rectangle in PDF page space: origin at the lower-left corner, in points.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return width < 0 ? x + width : x; }
    double minY() const { return height < 0 ? y + height : y; }
    double maxX() const { return width < 0 ? x : x + width; }
    double maxY() const { return height < 0 ? y : y + height; }
    bool isEmpty() const { return width == 0 || height == 0; }
    bool operator==(const Rect&) const = default;
};

} // namespace orvane
