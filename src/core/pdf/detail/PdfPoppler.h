#pragma once

// Internal to the PDF layer: poppler documents made from a PdfDocument.

#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfPageGeometry.h"

#include <poppler-document.h>
#include <poppler-page.h>

#include <memory>
#include <string>
#include <vector>

namespace orvane::pdf::detail {

// A poppler document over its own bytes (poppler reads them in place) and the geometry of its
// pages as the qpdf side reads it.
struct PopplerDocument {
    std::string bytes;
    std::unique_ptr<poppler::document> document;
    std::vector<PdfPageGeometry> geometry;

    std::unique_ptr<poppler::page> page(int pageIndex) const;
};

// Loads a decrypted copy of the document into poppler, optionally without widget annotations
// (and without the form dictionary, so poppler builds no appearances for them). Throws Error
// locked while locked, damaged when poppler cannot read the copy.
std::unique_ptr<PopplerDocument> loadIntoPoppler(const PdfDocument& document, bool withoutWidgets);
// Loads one page alone into poppler for reading its text, without widget annotations: its
// content, resources, other annotations, boxes and rotation, with one-pixel stand-ins for its
// images, so that the cost follows the page's text and not the document. An unchanged,
// unencrypted document that parsed cleanly gets an update appended to its own bytes that lists
// that page alone; any other gets a copy of the page. Not for drawing. Null when the page nests
// too deep to copy alone. Throws Error locked while locked, pageOutOfRange, damaged when the page
// cannot be copied or read.
std::unique_ptr<PopplerDocument> loadPageTextIntoPoppler(const PdfDocument& document,
                                                         int pageIndex);

} // namespace orvane::pdf::detail
