#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvane {

class PdfDocument;

// One item of the document outline (bookmarks).
struct PdfOutlineItem {
    std::string title;
    // The page the item goes to (explicit, named or GoTo destinations); nullopt when it has none
    // or it names no page of the document.
    std::optional<int> pageIndex;
    std::vector<PdfOutlineItem> kids;

    bool operator==(const PdfOutlineItem&) const = default;

    // The top-level items with their kids; empty for a locked document or one without outline.
    static std::vector<PdfOutlineItem> readAll(const PdfDocument& document);
};

} // namespace orvane
