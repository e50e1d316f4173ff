#include "core/pdf/PdfPageRasterizer.h"

#include "core/pdf/detail/PdfDashedStrokes.h"
#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfPoppler.h"

#include <poppler-image.h>
#include <poppler-page-renderer.h>

#include <cmath>
#include <cstring>

namespace orvane {

struct PdfPageRasterizer::Impl {
    std::unique_ptr<pdf::detail::PopplerDocument> poppler;
    // The bytes poppler reads, parsed again on the first render to look at the pages before
    // poppler draws them.
    std::unique_ptr<QPDF> inspected;
    // Per page: 0 not looked at yet, 1 drawable, 2 refused.
    std::vector<char> verdicts;

    // Whether poppler can draw the page in bounded time: its rasteriser has no abort hook, and
    // loops for minutes over dashed lines of absurd length.
    bool isDrawable(int pageIndex)
    {
        auto& verdict = verdicts.at(static_cast<std::size_t>(pageIndex));
        if (verdict == 0) {
            if (!inspected) {
                inspected = pdf::detail::parseQpdf(poppler->bytes, "");
            }
            const auto pages = inspected->getAllPages();
            const bool drawable =
                static_cast<std::size_t>(pageIndex) >= pages.size() ||
                pdf::detail::dashCycles(pages[static_cast<std::size_t>(pageIndex)],
                                        maxDashCycles) <= maxDashCycles;
            verdict = drawable ? 1 : 2;
        }
        return verdict == 1;
    }
};

PdfPageRasterizer::PdfPageRasterizer(const PdfDocument& document, bool includeWidgets)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->poppler = pdf::detail::loadIntoPoppler(document, !includeWidgets);
    m_impl->verdicts.assign(m_impl->poppler->geometry.size(), 0);
}

PdfPageRasterizer::PdfPageRasterizer(PdfPageRasterizer&&) noexcept = default;
PdfPageRasterizer& PdfPageRasterizer::operator=(PdfPageRasterizer&&) noexcept = default;
PdfPageRasterizer::~PdfPageRasterizer() = default;

int PdfPageRasterizer::pageCount() const
{
    return static_cast<int>(m_impl->poppler->geometry.size());
}

PdfRasterImage PdfPageRasterizer::render(int pageIndex, double scale, PdfPixelFormat format) const
{
    const auto page = m_impl->poppler->page(pageIndex);
    if (!page) {
        throw pdf::detail::pdfError(PdfDocumentError::pageOutOfRange);
    }
    const auto& geometry = m_impl->poppler->geometry[static_cast<std::size_t>(pageIndex)];
    const double expectedPixels =
        std::ceil(geometry.displayWidth() * scale) * std::ceil(geometry.displayHeight() * scale);
    if (!std::isfinite(scale) || scale <= 0 || !(expectedPixels <= double(maxPixelCount))) {
        throw pdf::detail::pdfError(PdfDocumentError::imageTooLarge);
    }

    bool drawable = false;
    try {
        drawable = m_impl->isDrawable(pageIndex);
    } catch (const std::exception&) {
        pdf::detail::rethrowAsPdfError();
    }
    if (!drawable) {
        throw pdf::detail::pdfError(PdfDocumentError::cannotRender);
    }

    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    const bool gray = format == PdfPixelFormat::gray8;
    renderer.set_image_format(gray ? poppler::image::format_gray8 : poppler::image::format_argb32);
    const poppler::image image = renderer.render_page(page.get(), 72 * scale, 72 * scale);
    if (!image.is_valid() || image.width() <= 0 || image.height() <= 0) {
        throw pdf::detail::pdfError(PdfDocumentError::cannotRender);
    }

    PdfRasterImage result;
    result.width = image.width();
    result.height = image.height();
    result.format = format;
    result.scale = scale;
    result.bytesPerRow = result.width * (gray ? 1 : 4);
    const auto rowBytes = static_cast<std::size_t>(result.bytesPerRow);
    result.pixels.resize(rowBytes * static_cast<std::size_t>(result.height));
    const char* source = image.const_data();
    for (int y = 0; y < result.height; ++y) {
        std::memcpy(result.pixels.data() + rowBytes * static_cast<std::size_t>(y),
                    source + static_cast<std::ptrdiff_t>(y) * image.bytes_per_row(), rowBytes);
    }
    return result;
}

} // namespace orvane
