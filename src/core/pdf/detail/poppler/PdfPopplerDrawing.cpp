/*
 * Parses a document held in the caller's memory once, then renders single pages of it through a
 * Splash device that shares the caller's deadline with poppler. `drawInto` does the work: it
 * checks the page, draws, verifies the bitmap, then asks the callback for a buffer and copies the
 * rows in. `draw` wraps it with a callback that sizes a vector.
 */
#include "core/pdf/detail/poppler/PdfPopplerDrawing.h"

#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/poppler/PdfDeadlineOutputDev.h"

#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <splash/SplashBitmap.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace orvane::pdf::detail {

struct PopplerDrawer::Impl {
    std::unique_ptr<PDFDoc> document;
};

PopplerDrawer::PopplerDrawer(const std::string& bytes) : m_impl(std::make_unique<Impl>())
{
    // The stream reads the bytes in place; the document owns the stream.
    m_impl->document = std::make_unique<PDFDoc>(
        new MemStream(bytes.data(), 0, static_cast<Goffset>(bytes.size()), Object(objNull)));
    if (!m_impl->document->isOk()) {
        throw pdfError(PdfDocumentError::damaged);
    }
}

PopplerDrawer::PopplerDrawer(PopplerDrawer&&) noexcept = default;
PopplerDrawer& PopplerDrawer::operator=(PopplerDrawer&&) noexcept = default;
PopplerDrawer::~PopplerDrawer() = default;

PopplerPixels PopplerDrawer::draw(int pageIndex, double dpi, bool gray,
                                  WorkDeadline& deadline) const
{
    std::vector<std::uint8_t> pixels;
    auto result = drawInto(pageIndex, dpi, gray, deadline, [&pixels](std::size_t size) {
        pixels.resize(size);
        return pixels.data();
    });
    // The callback resized the vector once, so the pointer it returned stayed valid throughout the
    // copy; moving the vector copies no pixels.
    result.pixels = std::move(pixels);
    return result;
}

PopplerPixels PopplerDrawer::drawInto(int pageIndex, double dpi, bool gray, WorkDeadline& deadline,
                                      const std::function<std::uint8_t*(std::size_t)>& into) const
{
    PDFDoc& document = *m_impl->document;
    if (pageIndex < 0 || pageIndex >= document.getNumPages()) {
        throw pdfError(PdfDocumentError::pageOutOfRange);
    }
    DeadlineOutputDev output(gray, deadline);
    output.setFontAntialias(true);
    output.setFreeTypeHinting(false, false);
    output.setVectorAntialias(true);
    output.startDoc(&document);
    // Poppler numbers pages from 1, so index 0 becomes page 1. The four -1 values ask for the
    // whole page rather than a slice. The same deadline serves the abort callback here and the
    // device.
    document.displayPageSlice(&output, pageIndex + 1, dpi, dpi, 0, false, true, false, -1, -1, -1,
                              -1, WorkDeadline::isPastDeadline, &deadline,
                              DeadlineOutputDev::drawsAnnotation, &output, true);
    SplashBitmap* bitmap = output.getBitmap();
    if (!bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0 || !bitmap->getDataPtr()) {
        throw pdfError(PdfDocumentError::cannotRender);
    }
    PopplerPixels result;
    result.width = bitmap->getWidth();
    result.height = bitmap->getHeight();
    result.bytesPerRow = result.width * (gray ? 1 : 4);
    // `wasPassed` reads no clock, so time running out after the last check does not mark a
    // finished page as partial.
    result.isWhole = !deadline.wasPassed() && !output.leftOut();
    const auto rowBytes = static_cast<std::size_t>(result.bytesPerRow);
    auto* target = into(rowBytes * static_cast<std::size_t>(result.height));
    if (!target) {
        throw pdfError(PdfDocumentError::cannotRender);
    }
    const auto* source = bitmap->getDataPtr();
    for (int y = 0; y < result.height; ++y) {
        // Bitmap rows may be padded, and Splash's row size can be negative, hence the signed
        // offset. The target is packed: with 601-byte rows, row 2 starts at byte 1202.
        std::memcpy(target + rowBytes * static_cast<std::size_t>(y),
                    source + static_cast<std::ptrdiff_t>(y) * bitmap->getRowSize(), rowBytes);
    }
    return result;
}

} // namespace orvane::pdf::detail
