/*
 * Keeps rendered pages in a list ordered by use, with a running byte total beside it. A lookup or
 * an insert brings its page to the front, and eviction takes from the back until the total fits.
 */
#include "app/common/pageview/PageImageCache.h"

#include <algorithm>

namespace orvane::app {

std::size_t PageImageCache::bytesOf(const Entry& entry)
{
    return entry.image ? entry.image->pixels.size() : 0;
}

std::optional<PageImageCache::Entry> PageImageCache::find(int pageIndex)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const Entry& e) { return e.pageIndex == pageIndex; });
    if (it == m_entries.end()) {
        return std::nullopt;
    }
    m_entries.splice(m_entries.begin(), m_entries, it);
    return m_entries.front();
}

void PageImageCache::insert(Entry entry)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const Entry& e) { return e.pageIndex == entry.pageIndex; });
    if (it != m_entries.end()) {
        m_bytes -= bytesOf(*it);
        m_entries.erase(it);
    }
    // Counted before the move below, which empties entry.image and would make this add 0.
    m_bytes += bytesOf(entry);
    m_entries.push_front(std::move(entry));
    evict();
}

void PageImageCache::clear()
{
    m_entries.clear();
    m_bytes = 0;
}

void PageImageCache::evict()
{
    // The newest image always stays, even when it alone passes the limit.
    while (m_bytes > m_byteLimit && m_entries.size() > 1) {
        // With a limit of 100 and sizes 60, 30, 40 from the front, the total of 130 drops to 90.
        m_bytes -= bytesOf(m_entries.back());
        m_entries.pop_back();
    }
}

} // namespace orvane::app
