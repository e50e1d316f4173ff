#pragma once

#include "core/common/Geometry.h"
#include "core/pdf/PdfGeometry.h"
#include "core/pdf/PdfPageGeometry.h"

#include <optional>
#include <vector>

namespace orvane::app {

// Where the pages of a document sit in the page view: one column, top to bottom, every page at
// one scale that fits the widest page to the pane. Content space is the scrollable area in
// device-independent pixels, origin at its top-left corner, y growing downwards; a content rect
// is a PdfRect whose origin is its top-left corner.
class PdfPageLayout {
  public:
    static constexpr double margin = 16;
    static constexpr double pageGap = 12;
    static constexpr double minimumScale = 0.1;
    static constexpr double maximumScale = 8;

    PdfPageLayout() = default;
    PdfPageLayout(std::vector<PdfPageGeometry> pages, double paneWidth);

    int pageCount() const { return static_cast<int>(m_pages.size()); }
    double scale() const { return m_scale; }
    double contentWidth() const { return m_contentWidth; }
    double contentHeight() const { return m_contentHeight; }
    const PdfPageGeometry& geometry(int pageIndex) const;
    // The page's frame in content space; callers pass a valid index.
    const PdfRect& pageFrame(int pageIndex) const;

    // The page under a content point; with `nearest`, the closest page when the point lies in a
    // gap or margin. nullopt without pages, or off every page without `nearest`.
    std::optional<int> pageAt(PdfPoint contentPoint, bool nearest) const;
    PdfPoint toPage(int pageIndex, PdfPoint contentPoint) const;
    PdfPoint toContent(int pageIndex, PdfPoint pagePoint) const;
    PdfRect toContent(int pageIndex, const Rect& pageRect) const;
    // The page-space rectangle of a content rectangle on that page (rotation undone).
    Rect toPage(int pageIndex, const PdfRect& contentRect) const;

    // Pages whose frames meet the band [top, bottom), in page order.
    std::vector<int> pagesBetween(double top, double bottom) const;

  private:
    std::vector<PdfPageGeometry> m_pages;
    std::vector<PdfRect> m_frames;
    double m_scale = 1;
    double m_contentWidth = 0;
    double m_contentHeight = 0;
};

} // namespace orvane::app
