/*
 * Converts between a page's own space and the visible pane by way of the page column's content
 * space. The layout handles the step between page and content; the scroll offset is subtracted on
 * the way to the view and added on the way back. The rectangle helpers at the end know nothing of
 * pages.
 */
#include "app/common/pageview/PdfViewMapping.h"

namespace orvane::app {

std::optional<PdfRect> PdfViewMapping::toView(std::int64_t pageIndex, const Rect& pageRect) const
{
    if (!hasPage(pageIndex)) {
        return std::nullopt;
    }
    PdfRect r = layout->toContent(static_cast<int>(pageIndex), pageRect);
    r.x -= scrollOffset.x;
    r.y -= scrollOffset.y;
    return r;
}

std::optional<PdfPoint> PdfViewMapping::toView(std::int64_t pageIndex, PdfPoint pagePoint) const
{
    if (!hasPage(pageIndex)) {
        return std::nullopt;
    }
    const PdfPoint p = layout->toContent(static_cast<int>(pageIndex), pagePoint);
    return PdfPoint{p.x - scrollOffset.x, p.y - scrollOffset.y};
}

// Unlike toView, this has no way to report a missing page, so the caller needs a layout that is
// set and a page index that exists.
Rect PdfViewMapping::toPage(int pageIndex, const PdfRect& viewRect) const
{
    PdfRect content = viewRect;
    content.x += scrollOffset.x;
    content.y += scrollOffset.y;
    return layout->toPage(pageIndex, content);
}

std::optional<PdfPageLocation> PdfViewMapping::pageLocation(PdfPoint viewPoint, bool nearest) const
{
    if (layout == nullptr) {
        return std::nullopt;
    }
    const PdfPoint content{viewPoint.x + scrollOffset.x, viewPoint.y + scrollOffset.y};
    const auto page = layout->pageAt(content, nearest);
    if (!page) {
        return std::nullopt;
    }
    return PdfPageLocation{*page, layout->toPage(*page, content)};
}

// Rectangles that only touch do not intersect: with x from 0 to 10 and from 10 to 20, 10 < 10
// fails.
bool intersects(const PdfRect& a, const PdfRect& b)
{
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() &&
           b.minY() < a.maxY() && a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0;
}

// Edges count as inside here, on all four sides.
bool contains(const PdfRect& r, PdfPoint p)
{
    return p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY();
}

// Nothing is clamped: a width of 10 inset by 6 becomes -2, which intersects then rejects. Negative
// insets grow the rectangle.
PdfRect insetBy(const PdfRect& r, double dx, double dy)
{
    return {r.x + dx, r.y + dy, r.width - 2 * dx, r.height - 2 * dy};
}

} // namespace orvane::app
