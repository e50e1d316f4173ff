/*
 * Shows a document as a scrollable column of page images, painting what the cache holds and asking
 * the queue for what it lacks. Loading reads the page geometry and gives the queue its source;
 * resizing, zooming and scrolling then replace the list of wanted pages. Results return on the GUI
 * thread, where they are checked against the current snapshot and page version before they enter
 * the cache. An edit raises its page's version after a pause, and the old image stays on show
 * until the new one arrives. The geometry, version and edited-flag vectors run in parallel, one
 * element per page.
 */
#include "app/common/pageview/PdfPageView.h"

#include "app/common/BackgroundWork.h"
#include "app/common/QtConversions.h"
#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfPageCopy.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <set>

namespace orvane::app {

namespace {

// Pages past the visible ones that are rendered ahead, so a short scroll finds them ready.
constexpr int pagesAheadBelow = 2;
constexpr int pagesAheadAbove = 1;

QImage imageOf(const PdfRasterImage& raster)
{
    // Wraps the pixels without copying; the cache entry outlives the paint.
    return QImage(raster.pixels.data(), raster.width, raster.height, raster.bytesPerRow,
                  QImage::Format_ARGB32);
}

QRectF toQt(const PdfRect& r)
{
    return {r.x, r.y, r.width, r.height};
}

} // namespace

PdfPageView::PdfPageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("pdf-page-view"));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    horizontalScrollBar()->setSingleStep(24);

    // Single shot and restarted by further edits, so a burst of them leads to one refresh after
    // the last.
    m_editRefresh.setSingleShot(true);
    m_editRefresh.setInterval(editRefreshDelayMs);
    connect(&m_editRefresh, &QTimer::timeout, this, [this] { applyEdits(); });

    m_queue = std::make_unique<PageRenderQueue>([this, receiver = BackgroundWork::Receiver(this)](
                                                    PageRenderResult result) {
        // Runs on the worker: the image goes to the GUI thread.
        receiver.post([this, result = std::move(result)]() mutable { deliver(std::move(result)); });
    });
}

PdfPageView::~PdfPageView()
{
    // Stop the worker before the members it reports to go away.
    m_queue.reset();
}

QColor PdfPageView::color(OutlineColor color, double alpha)
{
    QColor c;
    switch (color) {
    case OutlineColor::blue:
        c = QColor(0, 122, 255);
        break;
    case OutlineColor::red:
        c = QColor(255, 59, 48);
        break;
    case OutlineColor::orange:
        c = QColor(255, 149, 0);
        break;
    case OutlineColor::green:
        c = QColor(40, 167, 69);
        break;
    case OutlineColor::secondaryLabel:
        c = QColor(60, 60, 67);
        break;
    case OutlineColor::clear:
        // Returns before alpha is applied, which would turn transparent into a visible black.
        return Qt::transparent;
    }
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

void PdfPageView::setDocument(const PdfDocument* document)
{
    // The same pointer changes nothing here, even if the content behind it did; reloadDocument
    // loads regardless.
    if (document != m_document) {
        loadDocument(document);
    }
}

void PdfPageView::reloadDocument(const PdfDocument* document)
{
    loadDocument(document);
}

void PdfPageView::loadDocument(const PdfDocument* document)
{
    m_document = document;
    m_editRefresh.stop();
    // Edits, images and errors are kept by page index, and an index now means a page of another
    // document.
    m_pendingEdits.clear();
    m_cache.clear();
    m_pageErrors.clear();
    m_geometry.clear();
    if (document != nullptr) {
        for (int i = 0; i < document->pageCount(); ++i) {
            // A page whose geometry is missing or unreadable still gets an element, so positions
            // in m_geometry stay equal to page indexes.
            try {
                m_geometry.push_back(
                    PdfPageGeometry::read(*document, i)
                        .value_or(PdfPageGeometry{{0, 0, 612, 792}, {0, 0, 612, 792}, 0}));
            } catch (const Error&) {
                m_geometry.push_back({{0, 0, 612, 792}, {0, 0, 612, 792}, 0});
            }
        }
    }
    m_pageVersions.assign(m_geometry.size(), 0);
    // No value differs from version 0, so a page that arrives already edited has its first copy
    // taken.
    m_copyVersions.assign(m_geometry.size(), std::nullopt);
    // A document changed before it came here is shown page by page from copies, as edits are:
    // opening it whole on the worker would need its serialisation here.
    const bool isChanged = document != nullptr && document->isModified();
    m_isEdited.assign(m_geometry.size(), isChanged);
    // Renders still on their way carry the old number, and deliver drops them.
    ++m_snapshot;
    if (m_geometry.empty()) {
        m_queue->clearDocument();
    } else if (isChanged) {
        m_queue->setDocument(nullptr, m_snapshot);
    } else {
        try {
            // Parsed on the worker from the bytes the document shares.
            m_queue->setDocument(document->copyLater(), m_snapshot);
        } catch (const Error& error) {
            m_queue->clearDocument();
            // With an error on each page, none is requested, and painting shows the text in place
            // of an image.
            for (std::size_t i = 0; i < m_geometry.size(); ++i) {
                m_pageErrors[static_cast<int>(i)] = toQString(error.what());
            }
        }
    }
    // A new document is always scaled to the pane again.
    m_fitToPane = true;
    m_zoom = 1;
    // An empty layout leaves relayout no old position to restore.
    m_layout = {};
    relayout();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    requestVisiblePages();
    // Told last, when the layout and scroll position already belong to the new document.
    documentChanged(document);
    viewport()->update();
}

void PdfPageView::refreshPages(const std::vector<int>& pageIndexes)
{
    if (m_document == nullptr) {
        return;
    }
    for (int page : pageIndexes) {
        if (page >= 0 && page < static_cast<int>(m_pageVersions.size())) {
            // Marked now, drawn once the edits pause.
            m_pendingEdits.insert(page);
        }
    }
    if (!m_pendingEdits.empty()) {
        m_editRefresh.start();
    }
}

void PdfPageView::applyEdits()
{
    m_editRefresh.stop();
    for (int page : m_pendingEdits) {
        const auto index = static_cast<std::size_t>(page);
        // The new number makes the cached image and the queue's page copy out of date. A render
        // still running for version 3 is dropped by deliver once the page is at 4.
        ++m_pageVersions[index];
        m_isEdited[index] = true;
        // A page with an error is not requested, so an earlier failure must not outlast the edit.
        m_pageErrors.erase(page);
    }
    m_pendingEdits.clear();
    requestVisiblePages();
}

bool PdfPageView::copyEditedPage(int pageIndex)
{
    const auto index = static_cast<std::size_t>(pageIndex);
    // True means the page may be requested: it is unedited and comes from the document, or the
    // queue already has a copy of this version. Copies are made just for pages about to be
    // requested, so an edit far from the view costs nothing until it is scrolled near.
    if (!m_isEdited[index] || m_copyVersions[index] == m_pageVersions[index]) {
        return true;
    }
    try {
        m_queue->setPageCopy(pageIndex, PdfPageCopy::pageAlone(*m_document, pageIndex));
    } catch (const Error& error) {
        // The stored error also stops requestVisiblePages from trying the copy again on every
        // scroll; the next edit of the page clears it.
        m_pageErrors[pageIndex] = toQString(error.what());
        return false;
    }
    // Recorded after the copy succeeded, so a failed one is never taken for present.
    m_copyVersions[index] = m_pageVersions[index];
    return true;
}

void PdfPageView::setFitToPane(bool fit)
{
    if (fit == m_fitToPane) {
        return;
    }
    m_fitToPane = fit;
    // Turning fitting off keeps the present layout. Turning it on must lay out again, as the pane
    // may have changed size meanwhile.
    if (fit) {
        relayout();
    }
}

double PdfPageView::pixelScale() const
{
    // A layout scale of 1.5 on a screen with pixel ratio 2 gives 3 pixels per page point.
    return m_layout.scale() * devicePixelRatioF();
}

PdfViewMapping PdfPageView::mapping() const
{
    return {&m_layout,
            {static_cast<double>(horizontalScrollBar()->value()),
             static_cast<double>(verticalScrollBar()->value())},
            static_cast<double>(viewport()->width()),
            static_cast<double>(viewport()->height())};
}

void PdfPageView::relayout()
{
    // Keep the point at the top of the pane where it was, measured in page units.
    std::optional<PdfPageLocation> anchor;
    if (m_layout.pageCount() > 0) {
        // Must be read before m_layout is replaced below, since the mapping points at m_layout
        // itself.
        anchor = mapping().pageLocation({0, 0}, true);
    }
    const double width = viewport()->width();
    // With fitting off, a resize alone does not rebuild the layout, so the pages keep their size.
    if (m_fitToPane || m_layout.pageCount() != static_cast<int>(m_geometry.size()) ||
        m_layoutZoom != m_zoom) {
        // Zoom scales the pages, not the margins around them.
        const double margins = 2 * PdfPageLayout::margin;
        // For a pane of 632 at zoom 2 this passes 600 * 2 + 32 = 1232. The layout takes the
        // margins off again and fits the widest page to 1200, twice its fitted width, unless its
        // scale limits step in.
        m_layout = PdfPageLayout(m_geometry, (width - margins) * m_zoom + margins);
        m_layoutZoom = m_zoom;
    }
    // The ranges come first: setValue clamps to the current range, so after zooming in the old one
    // could cut the anchor position short.
    updateScrollBars();
    if (anchor && anchor->pageIndex < m_layout.pageCount()) {
        const PdfPoint content = m_layout.toContent(anchor->pageIndex, anchor->point);
        verticalScrollBar()->setValue(static_cast<int>(std::lround(content.y)));
    }
    // A scroll bar set to the value it already has reports no scroll, so the request and the
    // repaint are made here as well.
    requestVisiblePages();
    viewport()->update();
}

void PdfPageView::updateScrollBars()
{
    const int viewWidth = viewport()->width();
    const int viewHeight = viewport()->height();
    auto* vertical = verticalScrollBar();
    // Paging keeps 48 pixels of the previous view in sight; the lower bound of 1 covers a pane no
    // taller than that.
    vertical->setPageStep(std::max(1, viewHeight - 48));
    // A fitted page is as wide as the pane up to rounding, which must not add a scroll bar.
    const auto extent = [](double length) { return static_cast<int>(std::ceil(length - 1e-6)); };
    // A content height of 1000.2 counts as 1001, so a view 600 high scrolls to 401. Content
    // shorter than the view gives a range of 0 and no scroll bar.
    vertical->setRange(0, std::max(0, extent(m_layout.contentHeight()) - viewHeight));
    auto* horizontal = horizontalScrollBar();
    horizontal->setPageStep(std::max(1, viewWidth - 48));
    horizontal->setRange(0, std::max(0, extent(m_layout.contentWidth()) - viewWidth));
}

void PdfPageView::goTo(const PdfPageLocation& destination)
{
    if (destination.pageIndex < 0 || destination.pageIndex >= m_layout.pageCount()) {
        return;
    }
    const PdfPoint content = m_layout.toContent(destination.pageIndex, destination.point);
    // setValue clamps to the range, so a destination near the end stops at the last viewful.
    verticalScrollBar()->setValue(static_cast<int>(std::lround(content.y)));
}

bool PdfPageView::isCurrent(const PageImageCache::Entry& entry) const
{
    // The scale is a product of doubles, hence the tolerance. An image that fails this test is due
    // for a new render but can still be painted meanwhile.
    return entry.image != nullptr && std::abs(entry.pixelScale - pixelScale()) < 1e-9 &&
           entry.version == m_pageVersions[static_cast<std::size_t>(entry.pageIndex)];
}

bool PdfPageView::visiblePagesAreCurrent() const
{
    const auto map = mapping();
    for (int page :
         m_layout.pagesBetween(map.scrollOffset.y, map.scrollOffset.y + map.viewHeight)) {
        // The lookup moves the entry to the front of the cache, so find is not const; which images
        // are held does not change.
        auto entry = const_cast<PageImageCache&>(m_cache).find(page);
        // A page with an error counts as settled, since no render is requested for it.
        if (!m_pageErrors.contains(page) && (!entry || !isCurrent(*entry))) {
            return false;
        }
    }
    return true;
}

void PdfPageView::requestVisiblePages()
{
    if (m_document == nullptr || m_layout.pageCount() == 0) {
        return;
    }
    const auto map = mapping();
    const auto visible = m_layout.pagesBetween(map.scrollOffset.y,
                                               map.scrollOffset.y + std::max(1.0, map.viewHeight));
    std::vector<int> order = visible;
    // With pages 4 and 5 in view the order is 4, 5, 6, 7, 3. Indexes beyond either end may be
    // added here; the loop below skips them.
    if (!visible.empty()) {
        for (int i = 1; i <= pagesAheadBelow; ++i) {
            order.push_back(visible.back() + i);
        }
        for (int i = 1; i <= pagesAheadAbove; ++i) {
            order.push_back(visible.front() - i);
        }
    } else {
        // The view can miss every page, as when a pane 10 pixels high at the top shows nothing but
        // the margin of 16.
        order.push_back(0);
    }
    std::vector<PageRenderRequest> requests;
    const double scale = pixelScale();
    for (int page : order) {
        if (page < 0 || page >= m_layout.pageCount() || m_pageErrors.contains(page)) {
            continue;
        }
        // Looking a page up also marks it as used, which moves pages near the view away from the
        // end that eviction takes from.
        const auto entry = m_cache.find(page);
        // The copy is the last test, so a page whose image is current is not copied.
        if ((entry && isCurrent(*entry)) || !copyEditedPage(page)) {
            continue;
        }
        requests.push_back({page, scale, m_pageVersions[static_cast<std::size_t>(page)]});
    }
    // Sent even when empty, because it replaces the old list and so withdraws pages scrolled past.
    m_queue->request(std::move(requests));
}

void PdfPageView::deliver(PageRenderResult result)
{
    const int page = result.request.pageIndex;
    // The snapshot rules out another document, the version an edit made during the render. The
    // scale is not compared: an image from the previous zoom is kept and painted stretched until
    // its successor comes.
    if (result.snapshot != m_snapshot || page < 0 ||
        page >= static_cast<int>(m_pageVersions.size()) ||
        result.request.version != m_pageVersions[static_cast<std::size_t>(page)]) {
        return;
    }
    if (!result.image) {
        m_pageErrors[page] = toQString(result.error);
    } else {
        m_pageErrors.erase(page);
        m_cache.insert(
            {page, result.request.pixelScale, result.request.version, std::move(result.image)});
    }
    viewport()->update();
    emit pageRendered(page);
}

void PdfPageView::documentChanged(const PdfDocument*) {}

void PdfPageView::paintOverlay(QPainter&, const PdfViewMapping&) {}

void PdfPageView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Window).darker(112));
    const auto map = mapping();
    const QColor border = palette().color(QPalette::Mid);
    for (int page :
         m_layout.pagesBetween(map.scrollOffset.y, map.scrollOffset.y + map.viewHeight)) {
        PdfRect frame = m_layout.pageFrame(page);
        // From content to viewport: a frame at y 500 with the view scrolled to 480 is painted at
        // 20.
        frame.x -= map.scrollOffset.x;
        frame.y -= map.scrollOffset.y;
        const QRectF target = toQt(frame);
        painter.fillRect(target.translated(1, 2), QColor(0, 0, 0, 40));
        // Blank paper shows until the page has an image.
        painter.fillRect(target, Qt::white);
        // The entry is a copy that shares ownership of the image, so the pixels wrapped by imageOf
        // live until drawImage is done.
        if (const auto entry = m_cache.find(page); entry && entry->image) {
            // A current image already matches the device pixels; one of another scale is stretched
            // and needs smoothing.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, !isCurrent(*entry));
            painter.drawImage(target, imageOf(*entry->image));
        } else if (const auto error = m_pageErrors.find(page); error != m_pageErrors.end()) {
            // Reached just for pages without any image: when a new render fails, the older image
            // stays on show instead of the text.
            painter.setPen(palette().color(QPalette::PlaceholderText));
            painter.drawText(target.adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap,
                             error->second);
        }
        painter.setPen(QPen(border, 0));
        painter.drawRect(target);
    }
    // Switched on after the pages, so their borders stay crisp and the overlay is drawn smoothly.
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintOverlay(painter, map);
}

void PdfPageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void PdfPageView::scrollContentsBy(int, int)
{
    // Nothing is shifted on screen: the whole viewport is repainted at the new offset, and the new
    // list puts the pages now in view first.
    requestVisiblePages();
    viewport()->update();
}

void PdfPageView::setZoom(double zoom)
{
    zoom = std::clamp(zoom, minimumZoom, maximumZoom);
    // Compared after clamping, so further steps at a limit cost no new layout.
    if (zoom == m_zoom) {
        return;
    }
    m_zoom = zoom;
    relayout();
}

void PdfPageView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers().testFlag(Qt::ControlModifier) && event->angleDelta().y() != 0) {
        // Just the sign of the turn counts, so one event is one step however far the wheel moved.
        setZoom(event->angleDelta().y() > 0 ? m_zoom * zoomStep : m_zoom / zoomStep);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void PdfPageView::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        switch (event->key()) {
        case Qt::Key_Plus:
        // On many keyboards plus is the shifted equals key, so this lets Ctrl zoom in without
        // Shift.
        case Qt::Key_Equal:
            setZoom(m_zoom * zoomStep);
            return;
        case Qt::Key_Minus:
            setZoom(m_zoom / zoomStep);
            return;
        case Qt::Key_0:
            // Zoom 1 is the widest page fitted to the pane, not the page's printed size.
            setZoom(1);
            return;
        default:
            // Other keys go on to the tests below, so Ctrl+Home and Ctrl+End work like Home and
            // End.
            break;
        }
    }
    if (event->key() == Qt::Key_Home) {
        verticalScrollBar()->setValue(0);
    } else if (event->key() == Qt::Key_End) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

} // namespace orvane::app
