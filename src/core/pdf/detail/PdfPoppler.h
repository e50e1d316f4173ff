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

} // namespace orvane::pdf::detail
