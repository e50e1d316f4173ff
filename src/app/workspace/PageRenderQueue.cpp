/*
 * Renders PDF pages on one worker thread, while callers swap the document or the request list
 * under a mutex and return. The worker takes the front request with the bytes and snapshot current
 * at that moment, then renders and delivers on its own thread with the lock released. A page in
 * progress when the document changes is therefore still delivered, carrying the old snapshot
 * number.
 */
#include "app/workspace/PageRenderQueue.h"

#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"

namespace orvane::app {

PageRenderQueue::PageRenderQueue(Delivery deliver) : m_deliver(std::move(deliver))
{
    m_thread = std::thread([this] { run(); });
}

PageRenderQueue::~PageRenderQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_pending.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

// The worker reloads only when the number differs from the last one, which starts at 0, so new
// bytes need a new, nonzero snapshot.
void PageRenderQueue::setDocument(std::shared_ptr<const std::string> bytes, std::uint64_t snapshot)
{
    {
        std::lock_guard lock(m_mutex);
        m_bytes = std::move(bytes);
        m_snapshot = snapshot;
        m_pending.clear();
    }
    m_wake.notify_all();
}

void PageRenderQueue::clearDocument()
{
    std::lock_guard lock(m_mutex);
    m_bytes.reset();
    m_pending.clear();
}

void PageRenderQueue::request(std::vector<PageRenderRequest> requests)
{
    {
        std::lock_guard lock(m_mutex);
        // Replaces the list instead of adding to it, so pages no longer wanted are dropped unless
        // already started.
        m_pending = std::move(requests);
    }
    m_wake.notify_all();
}

std::vector<PageRenderRequest> PageRenderQueue::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_pending;
}

void PageRenderQueue::run()
{
    // The worker's own document and rasteriser, rebuilt when the snapshot changes.
    std::uint64_t loadedSnapshot = 0;
    std::optional<PdfDocument> document;
    std::optional<PdfPageRasterizer> rasterizer;
    std::string loadError;

    for (;;) {
        PageRenderRequest next;
        std::shared_ptr<const std::string> bytes;
        std::uint64_t snapshot = 0;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || (!m_pending.empty() && m_bytes); });
            if (m_stopping) {
                return;
            }
            next = m_pending.front();
            m_pending.erase(m_pending.begin());
            // Sharing ownership keeps the bytes alive through the unlocked render, even if
            // setDocument replaces them.
            bytes = m_bytes;
            snapshot = m_snapshot;
        }

        if (snapshot != loadedSnapshot) {
            // The rasteriser was built from the document, so it goes first.
            rasterizer.reset();
            document.reset();
            loadError.clear();
            try {
                document.emplace(PdfDocument::fromBytes(*bytes));
                rasterizer.emplace(*document);
            } catch (const Error& error) {
                loadError = error.what();
            }
            // Recorded after a failed load too: later requests for this snapshot get the same
            // error without another parse.
            loadedSnapshot = snapshot;
        }

        PageRenderResult result{snapshot, next, nullptr, loadError};
        if (rasterizer) {
            try {
                result.image = std::make_shared<const PdfRasterImage>(
                    rasterizer->render(next.pageIndex, next.pixelScale, PdfPixelFormat::argb32));
            } catch (const Error& error) {
                result.error = error.what();
            }
        }
        m_deliver(std::move(result));
    }
}

} // namespace orvane::app
