#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Failures of putting an image on a PDF page. Domain "OrvaneDesk.PDFImagePage".
enum class PdfImagePageError {
    invalidImage = 1,
};

std::string sentence(PdfImagePageError error);

// Decoded pixels, 8 bits per component, rows from the top, no padding between rows.
struct PdfImagePixels {
    int width = 0;
    int height = 0;
    // 1 (gray) or 3 (RGB).
    int components = 3;
    std::string data;

    bool operator==(const PdfImagePixels&) const = default;
};

// A one-page PDF whose page (origin (0, 0), the given size in points, each side at least one
// point) shows one image stretched over the whole page, its top row at the top. The bytes are
// the same for the same input.
namespace PdfImagePage {

inline constexpr std::string_view errorDomain = "OrvaneDesk.PDFImagePage";

// The JPEG file's bytes go into the PDF as they are (DCTDecode). Throws Error invalidImage when
// they are not a baseline or progressive 8-bit JPEG with 1, 3 or 4 components.
std::string fromJpeg(std::string_view jpeg, double pageWidth, double pageHeight);
// The pixels are Flate-compressed. Throws Error invalidImage when the size, component count and
// data length do not agree.
std::string fromPixels(const PdfImagePixels& pixels, double pageWidth, double pageHeight);

} // namespace PdfImagePage
} // namespace orvane
