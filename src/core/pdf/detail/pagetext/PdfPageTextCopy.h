#pragma once

// Internal to the PDF layer: one page copied into a document of its own for poppler to read its
// text, within PdfTextLimits.

#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfPageGeometry.h"
#include "core/pdf/detail/poppler/PdfPopplerText.h"

namespace orvane::pdf::detail {

// poppler's reading of a copy of one page: the source page's content, resources and the
// annotations other than widgets that have appearances of their own, with the boxes and rotation
// the layer reads. Every stream is decoded, images are one-pixel stand-ins, and what draws no
// text is left out: the paths that move no text (on a ruled form most of the operators; poppler's
// text reading skips even pattern fills), shadings and soft masks (whose text is never seen).
struct PdfPageTextCopy {
    PopplerPageText read;
    PdfPageGeometry geometry;
    // False when part of the page passed a limit and was left out of the copy, or of the
    // reading when its time ran out.
    bool isComplete = true;
};

// A copy of one page for reading its text: what it uses within PdfTextLimits, without widgets,
// paths or annotations that have no appearance of their own.
struct PageReadingCopy {
    std::string bytes;
    PdfPageGeometry geometry;
    // False when part of the page passed a limit of PdfTextLimits and was left out.
    bool passesLimits = true;
    // False as well when an annotation showing text was left out for want of an appearance, or
    // annotations past PdfTextLimits::annotations were.
    bool isComplete = true;
};

// Throws as readPageText.
PageReadingCopy copyPageForReading(const PdfDocument& document, int pageIndex);

// Reads the page within PdfTextLimits, the copy and poppler's reading of it together within
// PdfTextLimits::readingTime. Throws Error locked while locked, pageOutOfRange, damaged when the
// page cannot be copied or poppler cannot read the copy.
PdfPageTextCopy readPageText(const PdfDocument& document, int pageIndex);

} // namespace orvane::pdf::detail
