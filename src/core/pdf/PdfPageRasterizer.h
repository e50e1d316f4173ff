#pragma once

#include "core/pdf/PdfLimits.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace orvane {

class PdfDocument;

enum class PdfPixelFormat {
    // One byte per pixel, 0 black to 255 white.
    gray8,
    // One 32-bit 0xAARRGGBB word per pixel in native byte order (B, G, R, A on little-endian
    // machines), as QImage::Format_ARGB32 expects.
    argb32,
};

// Pixels of one page as displayed (crop box, rotation applied), rows top to bottom with no
// padding. A pixel (px, py) covers the display point (px / scale, py / scale) of
// PdfPageGeometry.
struct PdfRasterImage {
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    PdfPixelFormat format = PdfPixelFormat::gray8;
    double scale = 1;
    std::vector<std::uint8_t> pixels;
    // False when the drawing passed its time (PdfDrawingLimits::drawingTime) and was cut short
    // (the pixels are what was drawn before it, the rest of the page blank), or left undrawn a fill
    // of more pattern tiles than a drawing can bound or an image of more pixels than its time left
    // could read.
    bool isWhole = true;
};

// Renders pages of its own copy of a document. Not safe to share between threads.
class PdfPageRasterizer {
  public:
    // Throws Error locked while the document is locked, damaged when it cannot be read.
    explicit PdfPageRasterizer(const PdfDocument& document, bool includeWidgets = true);
    PdfPageRasterizer(PdfPageRasterizer&&) noexcept;
    PdfPageRasterizer& operator=(PdfPageRasterizer&&) noexcept;
    ~PdfPageRasterizer();

    int pageCount() const;

    // Pages are drawn, and their text read, by worker processes: a page that takes a worker past
    // its memory or its deadline ends that worker, never the program. Starts the first worker
    // ahead of the first page, without waiting for it; safe on any thread.
    static void warmUp();

    // scale 1 is 72 pixels per inch, 2 is 144. Throws Error pageOutOfRange, imageTooLarge (also
    // for a scale that is not a positive number), damaged when poppler cannot read the document, or
    // cannotRender, also when the page took its worker past its memory or its deadline (work inside
    // one of poppler's operators, where it checks no deadline). `shouldCancel` is asked while the
    // page is drawn: once it answers true the worker drawing it is ended and CancelledError thrown.
    PdfRasterImage render(int pageIndex, double scale, PdfPixelFormat format,
                          const std::function<bool()>& shouldCancel = {}) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace orvane
