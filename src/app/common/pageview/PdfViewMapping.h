#pragma once

#include "app/common/pageview/PdfPageLayout.h"

#include <cstdint>
#include <optional>

namespace orvane::app {

// A point in one page's own space.
struct PdfPageLocation {
    int pageIndex = 0;
    PdfPoint point;

    bool operator==(const PdfPageLocation&) const = default;
};

// How the visible part of the page column maps to pages: the layout and the scroll offset. View
// space is the visible pane in device-independent pixels, origin at its top-left, y downwards.
// Overlays draw and hit-test through this, so what they draw and what a click finds agree.
struct PdfViewMapping {
    const PdfPageLayout* layout = nullptr;
    PdfPoint scrollOffset;
    double viewWidth = 0;
    double viewHeight = 0;

    PdfRect viewBounds() const { return {0, 0, viewWidth, viewHeight}; }
    int pageCount() const { return layout ? layout->pageCount() : 0; }
    bool hasPage(std::int64_t pageIndex) const { return pageIndex >= 0 && pageIndex < pageCount(); }

    // nullopt for a page the document does not have.
    std::optional<PdfRect> toView(std::int64_t pageIndex, const Rect& pageRect) const;
    std::optional<PdfPoint> toView(std::int64_t pageIndex, PdfPoint pagePoint) const;
    Rect toPage(int pageIndex, const PdfRect& viewRect) const;
    // The page under a view point and the point in that page's space; see PdfPageLayout::pageAt.
    std::optional<PdfPageLocation> pageLocation(PdfPoint viewPoint, bool nearest) const;
};

// Rectangle helpers in any y-down space.
bool intersects(const PdfRect& a, const PdfRect& b);
bool contains(const PdfRect& r, PdfPoint p);
PdfRect insetBy(const PdfRect& r, double dx, double dy);

} // namespace orvane::app
