#pragma once

// Internal to the PDF layer: the copies of a PdfDocument that poppler reads.

#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfLimits.h"
#include "core/pdf/PdfPageGeometry.h"

#include <qpdf/QPDFObjectHandle.hh>

#include <memory>
#include <string>
#include <vector>

namespace orvane::pdf::detail {

// The bytes a page worker draws (poppler reads them in place) and the geometry of their pages as
// the qpdf side reads it.
struct PopplerDocument {
    std::string bytes;
    std::vector<PdfPageGeometry> geometry;
    // Pages that listed more annotations than poppler takes, drawn with the first of them only.
    std::vector<int> annotationsLeftOut;
};

// Silences poppler's messages and keeps its global tables built for the life of the process.
// Call before loading a document into poppler (in a page worker).
void setUpPoppler();

// A decrypted copy of the document for poppler to draw, optionally without widget annotations
// (and without the form dictionary, so poppler builds no appearances for them), with what poppler
// cannot take left out. Throws Error locked while locked, damaged when the copy cannot be made.
std::unique_ptr<PopplerDocument> copyForPoppler(const PdfDocument& document, bool withoutWidgets);

// A page box as a PDF rectangle array.
QPDFObjectHandle boxArray(const PdfRect& rect);

} // namespace orvane::pdf::detail
