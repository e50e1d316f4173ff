/*
 * Computes a column of page frames once, in the constructor, and answers lookups and conversions
 * from it without changing it. The frames run in order of y, which lets point and band lookups use
 * binary search. Conversions handle the frame's offset and the scale here and leave the rest to
 * the page's own geometry.
 */
#include "app/common/pageview/PdfPageLayout.h"

#include <algorithm>
#include <cmath>

namespace orvane::app {

PdfPageLayout::PdfPageLayout(std::vector<PdfPageGeometry> pages, double paneWidth)
    : m_pages(std::move(pages))
{
    double widest = 0;
    for (const auto& page : m_pages) {
        widest = std::max(widest, page.displayWidth());
    }
    // Without a page of positive width there is nothing to divide by, and the scale stays 1. A
    // pane of 632 and a widest page of 600 give (632 - 32) / 600 = 1; a pane narrower than its
    // margins gives a negative value, raised to 0.1.
    if (widest > 0 && std::isfinite(paneWidth)) {
        m_scale = std::clamp((paneWidth - 2 * margin) / widest, minimumScale, maximumScale);
    }
    m_contentWidth = widest * m_scale + 2 * margin;
    double y = margin;
    m_frames.reserve(m_pages.size());
    for (const auto& page : m_pages) {
        const double width = page.displayWidth() * m_scale;
        const double height = page.displayHeight() * m_scale;
        // Narrower pages are centred in the column.
        m_frames.push_back({(m_contentWidth - width) / 2, y, width, height});
        y += height + pageGap;
    }
    // The loop adds a gap after the last page too, so it is taken off. Two pages 100 high leave y
    // at 240, and the height is 240 - 12 + 16 = 244.
    m_contentHeight = m_pages.empty() ? 0 : y - pageGap + margin;
}

const PdfPageGeometry& PdfPageLayout::geometry(int pageIndex) const
{
    return m_pages.at(static_cast<std::size_t>(pageIndex));
}

const PdfRect& PdfPageLayout::pageFrame(int pageIndex) const
{
    return m_frames.at(static_cast<std::size_t>(pageIndex));
}

std::optional<int> PdfPageLayout::pageAt(PdfPoint p, bool nearest) const
{
    if (m_frames.empty()) {
        return std::nullopt;
    }
    // Frames are sorted by y: find the first page whose bottom lies below the point.
    const auto it = std::lower_bound(m_frames.begin(), m_frames.end(), p.y,
                                     [](const PdfRect& f, double y) { return f.maxY() < y; });
    // No bottom edge reaches down to the point, so it lies below the last page.
    if (it == m_frames.end()) {
        return nearest ? std::optional<int>(pageCount() - 1) : std::nullopt;
    }
    const int index = static_cast<int>(it - m_frames.begin());
    const bool inside = p.y >= it->minY() && p.x >= it->minX() && p.x <= it->maxX();
    if (inside) {
        return index;
    }
    if (!nearest) {
        return std::nullopt;
    }
    // The page found is the one below the gap. Between a bottom at 116 and a top at 128, a point
    // at 120 goes to the upper page (4 against 8); a tie at 122 goes to the lower.
    if (p.y < it->minY() && index > 0) {
        const double gapAbove = it->minY() - p.y;
        const double gapBelow = p.y - m_frames[static_cast<std::size_t>(index - 1)].maxY();
        return gapBelow < gapAbove ? index - 1 : index;
    }
    // Beside this page, or above the first one.
    return index;
}

PdfPoint PdfPageLayout::toPage(int pageIndex, PdfPoint p) const
{
    const auto& frame = pageFrame(pageIndex);
    // With a frame at x 16 and scale 2, content x 116 becomes display x 50.
    return geometry(pageIndex).fromDisplay(
        PdfPoint{(p.x - frame.x) / m_scale, (p.y - frame.y) / m_scale});
}

PdfPoint PdfPageLayout::toContent(int pageIndex, PdfPoint pagePoint) const
{
    const auto& frame = pageFrame(pageIndex);
    const PdfPoint d = geometry(pageIndex).toDisplay(pagePoint);
    return {frame.x + d.x * m_scale, frame.y + d.y * m_scale};
}

PdfRect PdfPageLayout::toContent(int pageIndex, const Rect& r) const
{
    const PdfPoint a = toContent(pageIndex, PdfPoint{r.minX(), r.minY()});
    const PdfPoint b = toContent(pageIndex, PdfPoint{r.maxX(), r.maxY()});
    // The converted corners may have changed places, so the rectangle is rebuilt from both.
    return PdfRect::fromCorners(a, b);
}

Rect PdfPageLayout::toPage(int pageIndex, const PdfRect& r) const
{
    const PdfPoint a = toPage(pageIndex, PdfPoint{r.minX(), r.minY()});
    const PdfPoint b = toPage(pageIndex, PdfPoint{r.maxX(), r.maxY()});
    const PdfRect page = PdfRect::fromCorners(a, b);
    return {page.x, page.y, page.width, page.height};
}

std::vector<int> PdfPageLayout::pagesBetween(double top, double bottom) const
{
    std::vector<int> pages;
    const auto first = std::lower_bound(m_frames.begin(), m_frames.end(), top,
                                        [](const PdfRect& f, double y) { return f.maxY() <= y; });
    // A page that merely touches the band is left out: one ending at 116 does not meet a band
    // starting there.
    for (auto it = first; it != m_frames.end() && it->minY() < bottom; ++it) {
        pages.push_back(static_cast<int>(it - m_frames.begin()));
    }
    return pages;
}

} // namespace orvane::app
