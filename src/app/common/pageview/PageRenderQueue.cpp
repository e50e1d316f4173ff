/*
 * Hands page requests from the caller to one worker job that draws them in turn and reports
 * through the delivery callback. The mutex guards the pending list, the current document, the page
 * copies and the flags, while opening and drawing happen outside it, so callers do not wait for
 * them. The job holds its own references to what it draws from, and notices a replaced document by
 * comparing pointers.
 */
#include "app/common/pageview/PageRenderQueue.h"

#include "core/common/Cancelled.h"
#include "core/common/Error.h"

namespace orvane::app {

PageRenderQueue::PageRenderQueue(Delivery deliver) : m_deliver(std::move(deliver)) {}

PageRenderQueue::~PageRenderQueue()
{
    std::lock_guard lock(m_mutex);
    // The lock ends with this body, before m_worker is destroyed, so the running job can still
    // take it, see the flag and return.
    m_stopping = true;
    m_pending.clear();
}

void PageRenderQueue::setDocument(Opening open, std::uint64_t snapshot)
{
    auto document = std::make_shared<Source>();
    document->open = std::move(open);
    std::lock_guard lock(m_mutex);
    m_document = std::move(document);
    m_snapshot = snapshot;
    m_pageCopies.clear();
    m_pending.clear();
}

void PageRenderQueue::clearDocument()
{
    std::lock_guard lock(m_mutex);
    m_document.reset();
    m_pageCopies.clear();
    m_pending.clear();
}

void PageRenderQueue::setPageCopy(int pageIndex, PdfDocument copy)
{
    auto source = std::make_shared<Source>();
    source->document.emplace(std::move(copy));
    std::lock_guard lock(m_mutex);
    m_pageCopies[pageIndex] = std::move(source);
}

void PageRenderQueue::request(std::vector<PageRenderRequest> requests)
{
    std::lock_guard lock(m_mutex);
    m_pending = std::move(requests);
    // A running job picks up the new list on its next turn. The flag is set and cleared under the
    // lock, so a request cannot fall between a job's last look at the list and its end.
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

void PageRenderQueue::Source::load()
{
    if (isLoaded) {
        return;
    }
    // Set before the attempt, so a document that failed to open is not opened again; its loadError
    // answers later pages too.
    isLoaded = true;
    try {
        if (!document && open) {
            document.emplace(open());
        }
        if (document) {
            rasterizer.emplace(*document);
        }
    } catch (const Error& error) {
        loadError = error.what();
    }
}

void PageRenderQueue::renderPending()
{
    for (;;) {
        PageRenderRequest next;
        std::shared_ptr<Source> source;
        int sourcePage = 0;
        std::uint64_t snapshot = 0;
        std::shared_ptr<Source> document;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping || m_pending.empty() || !m_document) {
                m_isRendering = false;
                return;
            }
            next = m_pending.front();
            m_pending.erase(m_pending.begin());
            snapshot = m_snapshot;
            document = m_document;
            if (const auto copy = m_pageCopies.find(next.pageIndex); copy != m_pageCopies.end()) {
                source = copy->second;
            } else {
                source = m_document;
                // A copy holds its page alone, so sourcePage stays 0 for it; from the whole
                // document, page 7 is drawn as 7.
                sourcePage = next.pageIndex;
            }
        }

        // A page of a document no longer shown (another opened, or the queue going) is not
        // drawn on: its worker is ended, and nothing is delivered.
        const auto isOutdated = [this, &document] {
            std::lock_guard lock(m_mutex);
            return m_stopping || m_document != document;
        };
        source->load();
        PageRenderResult result{snapshot, next, nullptr, source->loadError};
        if (source->rasterizer) {
            try {
                result.image = std::make_shared<const PdfRasterImage>(source->rasterizer->render(
                    sourcePage, next.pixelScale, PdfPixelFormat::argb32, isOutdated));
            } catch (const CancelledError&) {
                continue;
            } catch (const Error& error) {
                result.error = error.what();
            }
        } else if (result.error.empty()) {
            // Reached when the source had neither a document nor a way to open one: load then left
            // no rasteriser and no error.
            result.error = sentence(PdfDocumentError::cannotRender);
        }
        m_deliver(std::move(result));
    }
}

} // namespace orvane::app
