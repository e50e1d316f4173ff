#pragma once

#include "app/common/FieldOutlineStyle.h"
#include "app/common/pageview/PageImageCache.h"
#include "app/common/pageview/PageRenderQueue.h"
#include "app/common/pageview/PdfPageLayout.h"
#include "app/common/pageview/PdfViewMapping.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QPainter;

namespace orvane {
class PdfDocument;
}

namespace orvane::app {

// The page view shared by the workspace and the Visual Fields editor: the pages of one PDF in a
// continuous column fitted to the pane's width. Pages are rendered on a worker from a private
// copy of the document, visible pages first, and kept in a bounded cache; until a page's image
// arrives, a blank page (or its older image) stands in, so scrolling never waits. An edited page
// is rendered from a copy of that page alone, so an edit costs the GUI thread about the page's
// size, never a serialisation of the whole document. Subclasses draw an overlay over the pages
// and handle the mouse.
class PdfPageView : public QAbstractScrollArea {
    Q_OBJECT

  public:
    // About forty Letter pages at 1.33 pixels per point.
    static constexpr std::size_t imageCacheByteLimit = 160u * 1024u * 1024u;
    // Edits that come in quick succession (typing) are drawn once they pause.
    static constexpr int editRefreshDelayMs = 150;

    explicit PdfPageView(QWidget* parent = nullptr);
    ~PdfPageView() override;

    // Shows a document, or nothing. Only another object than the one shown reloads the pages
    // (and scales them to the pane again); the document must stay alive while it is shown.
    void setDocument(const PdfDocument* document);
    // Shows the document again from scratch, for a document object whose content was replaced.
    void reloadDocument(const PdfDocument* document);
    const PdfDocument* document() const { return m_document; }
    // The shown document changed on these pages (a value was written): only they are rendered
    // again, shortly after the last of a quick series of edits.
    void refreshPages(const std::vector<int>& pageIndexes);

    // Whether the pages follow the pane's width; off keeps the current scale.
    void setFitToPane(bool fit);
    bool fitsToPane() const { return m_fitToPane; }
    // Magnification over the pane's width (1 fits it). Ctrl with the wheel, Ctrl+= and Ctrl+-
    // change it in steps, Ctrl+0 goes back to 1; a new document starts at 1.
    static constexpr double minimumZoom = 1;
    static constexpr double maximumZoom = 4;
    static constexpr double zoomStep = 1.25;
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }

    const PdfPageLayout& layout() const { return m_layout; }
    PdfViewMapping mapping() const;
    // Scrolls so the point of that page sits at the top of the pane (as far as the column
    // allows); a page the document lacks changes nothing.
    void goTo(const PdfPageLocation& destination);

    // True once every page in sight has an up-to-date image.
    bool visiblePagesAreCurrent() const;

    static QColor color(OutlineColor color, double alpha);

  signals:
    // A rendered page arrived and was drawn.
    void pageRendered(int pageIndex);

  protected:
    // After the shown document changed (also to none).
    virtual void documentChanged(const PdfDocument* document);
    // Draws over the pages, in view coordinates.
    virtual void paintOverlay(QPainter& painter, const PdfViewMapping& mapping);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void loadDocument(const PdfDocument* document);
    void relayout();
    void updateScrollBars();
    void requestVisiblePages();
    void applyEdits();
    // Hands the worker a copy of an edited page as it is now, unless it has one of this version.
    bool copyEditedPage(int pageIndex);
    void deliver(PageRenderResult result);
    double pixelScale() const;
    bool isCurrent(const PageImageCache::Entry& entry) const;

    const PdfDocument* m_document = nullptr;
    std::vector<PdfPageGeometry> m_geometry;
    PdfPageLayout m_layout;
    bool m_fitToPane = true;
    double m_zoom = 1;
    double m_layoutZoom = 1;
    PageImageCache m_cache{imageCacheByteLimit};
    std::vector<std::uint64_t> m_pageVersions;
    std::map<int, QString> m_pageErrors;
    std::set<int> m_pendingEdits;
    // Per page: whether the worker's document no longer shows it as it is (it was edited, or the
    // document came already changed), and the version of the page copy the worker has for it.
    std::vector<bool> m_isEdited;
    std::vector<std::optional<std::uint64_t>> m_copyVersions;
    // The document handed to the worker; results of earlier ones belong to another document.
    std::uint64_t m_snapshot = 0;
    QTimer m_editRefresh;
    std::unique_ptr<PageRenderQueue> m_queue;
};

} // namespace orvane::app
