#include "core/pdf/detail/poppler/PdfPopplerDrawing.h"

#include "core/pdf/detail/PdfDocumentAccess.h"

#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <splash/SplashBitmap.h>

#include <cstring>

namespace orvane::pdf::detail {
namespace {

// poppler checks its deadline between operators but not between annotations, and makes the
// appearance of an annotation that has none as it draws it: past the deadline, none is drawn.
bool drawsAnnotation(Annot*, void* deadline)
{
    return !static_cast<WorkDeadline*>(deadline)->isPassed();
}

} // namespace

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
    PDFDoc& document = *m_impl->document;
    if (pageIndex < 0 || pageIndex >= document.getNumPages()) {
        throw pdfError(PdfDocumentError::pageOutOfRange);
    }
    SplashColor paper = {255, 255, 255, 255};
    SplashOutputDev output(gray ? splashModeMono8 : splashModeXBGR8, 4, false, paper, true);
    output.setFontAntialias(true);
    output.setFreeTypeHinting(false, false);
    output.setVectorAntialias(true);
    output.startDoc(&document);
    document.displayPageSlice(&output, pageIndex + 1, dpi, dpi, 0, false, true, false, -1, -1, -1,
                              -1, WorkDeadline::isPastDeadline, &deadline, drawsAnnotation,
                              &deadline, true);
    SplashBitmap* bitmap = output.getBitmap();
    if (!bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0 || !bitmap->getDataPtr()) {
        throw pdfError(PdfDocumentError::cannotRender);
    }
    PopplerPixels result;
    result.width = bitmap->getWidth();
    result.height = bitmap->getHeight();
    result.bytesPerRow = result.width * (gray ? 1 : 4);
    result.isWhole = !deadline.wasPassed();
    const auto rowBytes = static_cast<std::size_t>(result.bytesPerRow);
    result.pixels.resize(rowBytes * static_cast<std::size_t>(result.height));
    const auto* source = bitmap->getDataPtr();
    for (int y = 0; y < result.height; ++y) {
        std::memcpy(result.pixels.data() + rowBytes * static_cast<std::size_t>(y),
                    source + static_cast<std::ptrdiff_t>(y) * bitmap->getRowSize(), rowBytes);
    }
    return result;
}

} // namespace orvane::pdf::detail
