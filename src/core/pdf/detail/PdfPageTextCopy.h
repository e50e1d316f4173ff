#pragma once

// Internal to the PDF layer: one page copied into a document of its own for poppler to read its
// text, within PdfTextLimits.

#include "core/pdf/PdfDocument.h"
#include "core/pdf/detail/PdfPoppler.h"

#include <memory>

namespace orvane::pdf::detail {

struct PdfPageTextCopy {
    // One page: the source page's content, resources and annotations other than widgets, with the
    // boxes and rotation the layer reads. Every stream is decoded, images are one-pixel stand-ins,
    // and the paths that move no text are left out: none of these is read for text, and on a
    // ruled form the paths are most of the operators (poppler's text reading skips even pattern
    // fills).
    std::unique_ptr<PopplerDocument> poppler;
    // False when part of the page passed a limit and was left out of the copy.
    bool isComplete = true;
};

// Throws Error locked while locked, pageOutOfRange, damaged when the page cannot be copied or
// poppler cannot read the copy.
PdfPageTextCopy loadPageTextIntoPoppler(const PdfDocument& document, int pageIndex);

} // namespace orvane::pdf::detail
