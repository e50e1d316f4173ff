#include "app/common/pageview/PageRenderQueue.h"

#include "core/common/Error.h"

namespace orvane::app {

PageRenderQueue::PageRenderQueue(Delivery deliver) : m_deliver(std::move(deliver)) {}

PageRenderQueue::~PageRenderQueue()
{
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    m_pending.clear();
}

void PageRenderQueue::setDocument(std::shared_ptr<const std::string> bytes, std::uint64_t snapshot)
{
    std::lock_guard lock(m_mutex);
    m_bytes = std::move(bytes);
    m_snapshot = snapshot;
    m_pending.clear();
}

void PageRenderQueue::clearDocument()
{
    std::lock_guard lock(m_mutex);
    m_bytes.reset();
    m_pending.clear();
}

void PageRenderQueue::request(std::vector<PageRenderRequest> requests)
{
    std::lock_guard lock(m_mutex);
    m_pending = std::move(requests);
    if (!m_isRendering && !m_pending.empty()) {
        m_isRendering = true;
        m_worker.post([this] { renderPending(); });
    }
}

std::vector<PageRenderRequest> PageRenderQueue::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_pending;
}

void PageRenderQueue::renderPending()
{
    for (;;) {
        PageRenderRequest next;
        std::shared_ptr<const std::string> bytes;
        std::uint64_t snapshot = 0;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping || m_pending.empty() || !m_bytes) {
                m_isRendering = false;
                return;
            }
            next = m_pending.front();
            m_pending.erase(m_pending.begin());
            bytes = m_bytes;
            snapshot = m_snapshot;
        }

        if (snapshot != m_loadedSnapshot) {
            m_rasterizer.reset();
            m_document.reset();
            m_loadError.clear();
            try {
                m_document.emplace(PdfDocument::fromBytes(*bytes));
                m_rasterizer.emplace(*m_document);
            } catch (const Error& error) {
                m_loadError = error.what();
            }
            m_loadedSnapshot = snapshot;
        }

        PageRenderResult result{snapshot, next, nullptr, m_loadError};
        if (m_rasterizer) {
            try {
                result.image = std::make_shared<const PdfRasterImage>(
                    m_rasterizer->render(next.pageIndex, next.pixelScale, PdfPixelFormat::argb32));
            } catch (const Error& error) {
                result.error = error.what();
            }
        }
        m_deliver(std::move(result));
    }
}

} // namespace orvane::app
