#pragma once

#include "core/pdf/PdfPageRasterizer.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>

namespace orvane::app {

// Rendered page images, bounded by their total byte size and dropped least recently used first.
// One image per page: a new render of a page replaces the old one, whatever its scale or
// version. Images are shared with the painter, which may still hold one after it is dropped.
class PageImageCache {
  public:
    struct Entry {
        int pageIndex = 0;
        // Pixels per page point, device pixel ratio included.
        double pixelScale = 1;
        // The page's content version the image shows.
        std::uint64_t version = 0;
        std::shared_ptr<const PdfRasterImage> image;
    };

    explicit PageImageCache(std::size_t byteLimit) : m_byteLimit(byteLimit) {}

    // The page's image, counted as used; it may be of another scale or an older version.
    std::optional<Entry> find(int pageIndex);
    void insert(Entry entry);
    void clear();

    std::size_t byteCount() const { return m_bytes; }
    std::size_t imageCount() const { return m_entries.size(); }
    std::size_t byteLimit() const { return m_byteLimit; }

  private:
    static std::size_t bytesOf(const Entry& entry);
    void evict();

    std::size_t m_byteLimit;
    std::size_t m_bytes = 0;
    // Most recently used first.
    std::list<Entry> m_entries;
};

} // namespace orvane::app
