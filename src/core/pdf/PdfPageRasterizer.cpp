/*
 * Renders pages by handing the bytes of a private document copy to worker processes. The
 * constructor makes the copy, and each render checks the request against the copy's page geometry,
 * derives a time allowance from the pixel count and turns the worker's answer into an image or an
 * error.
 */
#include "core/pdf/PdfPageRasterizer.h"

#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/poppler/PdfPoppler.h"
#include "core/pdf/detail/worker/PdfPageWorkers.h"

#include <algorithm>
#include <cmath>

namespace orvane {

struct PdfPageRasterizer::Impl {
    std::unique_ptr<pdf::detail::PopplerDocument> poppler;
    // The key the page workers keep poppler->bytes by.
    std::uint64_t workerKey = pdf::detail::newWorkerDocumentKey();
};

// Leaving widgets out is decided here for the copy as a whole, so drawing with and without them
// takes two rasterizers.
PdfPageRasterizer::PdfPageRasterizer(const PdfDocument& document, bool includeWidgets)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->poppler = pdf::detail::copyForPoppler(document, !includeWidgets);
}

// Defaulted here because destroying or moving the pointer needs Impl complete. A moved-from
// rasterizer holds no Impl, so it may only be assigned to or destroyed.
PdfPageRasterizer::PdfPageRasterizer(PdfPageRasterizer&&) noexcept = default;
PdfPageRasterizer& PdfPageRasterizer::operator=(PdfPageRasterizer&&) noexcept = default;
PdfPageRasterizer::~PdfPageRasterizer() = default;

void PdfPageRasterizer::warmUp()
{
    pdf::detail::warmPageWorkers();
}

int PdfPageRasterizer::pageCount() const
{
    return static_cast<int>(m_impl->poppler->geometry.size());
}

PdfRasterImage PdfPageRasterizer::render(int pageIndex, double scale, PdfPixelFormat format,
                                         const std::function<bool()>& shouldCancel) const
{
    if (pageIndex < 0 || pageIndex >= pageCount()) {
        throw pdf::detail::pdfError(PdfDocumentError::pageOutOfRange);
    }
    const auto& geometry = m_impl->poppler->geometry[static_cast<std::size_t>(pageIndex)];
    const double expectedPixels =
        std::ceil(geometry.displayWidth() * scale) * std::ceil(geometry.displayHeight() * scale);
    // The negated comparison also rejects a NaN pixel count, which a plain greater-than test would
    // let through. This must come before the time is computed from that count.
    if (!std::isfinite(scale) || scale <= 0 ||
        !(expectedPixels <= double(PdfDrawingLimits::maxPixelCount))) {
        throw pdf::detail::pdfError(PdfDocumentError::imageTooLarge);
    }

    // The allowance grows with the output: a 612 by 792 page at scale 2 has 1224 * 1584 =
    // 1,938,816 pixels, adding about 1.94 times the per-megapixel time. The cast is needed because
    // the product is a floating-point duration.
    const auto time = PdfDrawingLimits::drawingTime +
                      std::chrono::duration_cast<std::chrono::nanoseconds>(
                          PdfDrawingLimits::drawingTimePerMegapixel * (expectedPixels / 1'000'000));
    // The worker takes dots per inch, so scale 2 is passed as 144.
    auto answer =
        pdf::detail::drawInWorker(m_impl->workerKey, m_impl->poppler->bytes, pageIndex, 72 * scale,
                                  format == PdfPixelFormat::gray8, time, shouldCancel);
    if (answer.failure) {
        throw pdf::detail::pdfError(*answer.failure);
    }
    if (!answer.result) {
        // The worker passed its deadline or its memory, and was ended.
        throw pdf::detail::pdfError(PdfDocumentError::cannotRender);
    }
    auto& drawn = *answer.result;

    PdfRasterImage result;
    result.width = drawn.width;
    result.height = drawn.height;
    result.format = format;
    result.scale = scale;
    result.bytesPerRow = drawn.bytesPerRow;
    result.pixels = std::move(drawn.pixels);
    const auto& cut = m_impl->poppler->annotationsLeftOut;
    // A page drawn to its end still counts as incomplete if the copy had already left out some of
    // its annotations.
    result.isWhole = drawn.isWhole && std::find(cut.begin(), cut.end(), pageIndex) == cut.end();
    return result;
}

} // namespace orvane
