#pragma once

#include "core/common/Workers.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfPageRasterizer.h"

#include <cstdint>
#include <functional>
#include <map>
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
    // The document the page was rendered from (or a copy of one of its pages).
    std::uint64_t snapshot = 0;
    PageRenderRequest request;
    // Null when the page could not be rendered; `error` then says why.
    std::shared_ptr<const PdfRasterImage> image;
    std::string error;
};

// Renders pages on one worker thread of its own. A page comes from the document, opened on the
// worker (from bytes it shares, so the caller's document never leaves its thread), or, once the
// page was edited, from a copy of that page alone that the caller took (PdfPageCopy), so an edit
// never costs the whole document. The caller replaces the list of wanted pages whenever the view
// moves; the worker takes them in the given order, so visible pages go first and pages scrolled
// past are never rendered.
// A page being drawn when its document is replaced or cleared is dropped, its drawing ended.
class PageRenderQueue {
  public:
    // Called on the worker thread, once per rendered (or failed) page.
    using Delivery = std::function<void(PageRenderResult)>;
    // Opens the document on the worker; it may throw Error.
    using Opening = std::function<PdfDocument()>;

    explicit PageRenderQueue(Delivery deliver);
    // Ends the drawing of the page being rendered, if any, and waits for its worker thread.
    ~PageRenderQueue();
    PageRenderQueue(const PageRenderQueue&) = delete;
    PageRenderQueue& operator=(const PageRenderQueue&) = delete;

    // Later requests render from this document; pending requests and page copies are dropped.
    // Snapshot numbers only grow. Without a way to open it, only pages with a copy render.
    void setDocument(Opening open, std::uint64_t snapshot);
    void clearDocument();
    // Later requests of this page render from `copy`, a document of that page alone, until the
    // next copy of the page or the next document. The worker owns it from now on.
    void setPageCopy(int pageIndex, PdfDocument copy);
    // Replaces every pending request.
    void request(std::vector<PageRenderRequest> requests);
    std::vector<PageRenderRequest> pending() const;

  private:
    // A document and its rasteriser, made on the worker when first needed; only the worker
    // touches them.
    struct Source {
        std::optional<PdfDocument> document;
        Opening open;
        std::optional<PdfPageRasterizer> rasterizer;
        std::string loadError;
        bool isLoaded = false;

        void load();
    };

    // On the worker: renders pending pages until none is left.
    void renderPending();

    Delivery m_deliver;
    mutable std::mutex m_mutex;
    bool m_stopping = false;
    // A renderPending job is posted and has not yet found the list empty.
    bool m_isRendering = false;
    std::shared_ptr<Source> m_document;
    std::uint64_t m_snapshot = 0;
    // Shared with the worker while it renders from one: a replaced copy goes with its last user.
    std::map<int, std::shared_ptr<Source>> m_pageCopies;
    std::vector<PageRenderRequest> m_pending;

    // Last: destroyed first, so the running job ends before the state above goes.
    Workers::Serial m_worker;
};

} // namespace orvane::app
