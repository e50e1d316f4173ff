#pragma once

// Internal to the PDF layer: poppler documents made from a PdfDocument.

#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfPageGeometry.h"

#include <poppler-document.h>
#include <poppler-page.h>
#include <qpdf/QPDFObjectHandle.hh>

#include <memory>
#include <string>
#include <vector>

namespace orvane::pdf::detail {

// poppler refuses, as malformed, a page that lists more annotations than this.
inline constexpr int maxPopplerPageAnnotations = 10'000;

// A poppler document over its own bytes (poppler reads them in place) and the geometry of its
// pages as the qpdf side reads it.
struct PopplerDocument {
    std::string bytes;
    std::unique_ptr<poppler::document> document;
    std::vector<PdfPageGeometry> geometry;
    // Pages that listed more annotations than poppler takes, drawn with the first of them only.
    std::vector<int> annotationsLeftOut;

    std::unique_ptr<poppler::page> page(int pageIndex) const;
};

// Silences poppler's messages and keeps its global tables built for the life of the process.
// Call before loading a document into poppler.
void setUpPoppler();

// Loads `loaded.bytes` into poppler. Throws Error damaged when poppler cannot read them.
void loadBytes(PopplerDocument& loaded);

// Loads a decrypted copy of the document into poppler for drawing, optionally without widget
// annotations (and without the form dictionary, so poppler builds no appearances for them).
// Throws Error locked while locked, damaged when poppler cannot read the copy.
std::unique_ptr<PopplerDocument> loadIntoPoppler(const PdfDocument& document, bool withoutWidgets);

// A page box as a PDF rectangle array.
QPDFObjectHandle boxArray(const PdfRect& rect);

} // namespace orvane::pdf::detail
