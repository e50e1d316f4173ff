#pragma once

// Reads back what the PDF writing layer produced, with the tools a person would use: poppler for
// text and pixels, qpdf for objects, and the qpdf and poppler-utils programs.

#include "core/pdf/PdfGeometry.h"
#include "support/ShellCommand.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

// The text poppler extracts from a page (widget values included, as poppler draws them).
std::string pageText(const std::string& pdf, int pageIndex);

// A word as poppler finds it, in points with the origin at the page's top-left corner.
struct TextBox {
    std::string text;
    PdfRect box;
    std::vector<PdfRect> characters;
};
std::vector<TextBox> textBoxes(const std::string& pdf, int pageIndex);

// Pixels darker than mid-gray inside a rectangle given in page space, on a page rendered at the
// given resolution. The page must have no rotation and no crop box.
int inkedPixels(const std::string& pdf, int pageIndex, const PdfRect& pageRect, double dpi = 144);
// The same, per pixel row of the rectangle, top row first.
std::vector<int> inkedRows(const std::string& pdf, int pageIndex, const PdfRect& pageRect,
                           double dpi = 144);

// Opens bytes with qpdf's recovery turned off, so that any damage throws. qpdf reads the bytes
// in place: they must outlive the returned object.
std::unique_ptr<QPDF> openStrict(const std::string& bytes, const std::string& password = "");

// What the command-line tools a person would check a PDF with say of it: `qpdf --check`, what
// pdftoppm prints while rendering every page (nothing when poppler draws it without complaint),
// pdftotext's text and the field names `pdftk dump_data_fields` lists, in its order.
struct PdfToolReport {
    int qpdfCheckExitCode = -1;
    std::string qpdfCheckOutput;
    std::string renderComplaints;
    std::string text;
    std::vector<std::string> pdftkFieldNames;
};
PdfToolReport inspectWithTools(const std::string& pdf);

// The annotation at a position of a page's /Annots.
QPDFObjectHandle annotationAt(QPDF& pdf, int pageIndex, int annotationIndex);

} // namespace orvane::test
