#pragma once

#include "core/common/Workers.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfPageRasterizer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvane::app {

struct PageRenderRequest {
    int pageIndex = 0;
    // Pixels per page point.
    double pixelScale = 1;
    std::uint64_t version = 0;

    bool operator==(const PageRenderRequest&) const = default;
};

struct PageRenderResult {
    // The document snapshot the page was rendered from.
    std::uint64_t snapshot = 0;
    PageRenderRequest request;
    // Null when the page could not be rendered; `error` then says why.
    std::shared_ptr<const PdfRasterImage> image;
    std::string error;
};

// Renders pages on one worker thread of its own, from a private copy of the document that it
// parses from bytes there (the caller's document never leaves its thread). The caller replaces
// the list of wanted pages whenever the view moves; the worker takes them in the given order,
// so visible pages go first and pages scrolled past are never rendered.
class PageRenderQueue {
  public:
    // Called on the worker thread, once per rendered (or failed) page.
    using Delivery = std::function<void(PageRenderResult)>;

    explicit PageRenderQueue(Delivery deliver);
    // Waits for the page being rendered, if any.
    ~PageRenderQueue();
    PageRenderQueue(const PageRenderQueue&) = delete;
    PageRenderQueue& operator=(const PageRenderQueue&) = delete;

    // Later requests render from these bytes (a serialised document); pending requests are
    // dropped. Snapshot numbers only grow.
    void setDocument(std::shared_ptr<const std::string> bytes, std::uint64_t snapshot);
    void clearDocument();
    // Replaces every pending request.
    void request(std::vector<PageRenderRequest> requests);
    std::vector<PageRenderRequest> pending() const;

  private:
    // On the worker: renders pending pages until none is left.
    void renderPending();

    Delivery m_deliver;
    mutable std::mutex m_mutex;
    bool m_stopping = false;
    // A renderPending job is posted and has not yet found the list empty.
    bool m_isRendering = false;
    std::shared_ptr<const std::string> m_bytes;
    std::uint64_t m_snapshot = 0;
    std::vector<PageRenderRequest> m_pending;

    // The worker's own document and rasteriser, rebuilt when the snapshot changes; only the
    // worker touches them.
    std::uint64_t m_loadedSnapshot = 0;
    std::optional<PdfDocument> m_document;
    std::optional<PdfPageRasterizer> m_rasterizer;
    std::string m_loadError;

    // Last: destroyed first, so the running job ends before the state above goes.
    Workers::Serial m_worker;
};

} // namespace orvane::app
