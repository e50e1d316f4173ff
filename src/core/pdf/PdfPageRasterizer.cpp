#include "core/pdf/PdfPageRasterizer.h"

#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/drawing/PdfDashedStrokes.h"
#include "core/pdf/detail/drawing/PdfDrawingTables.h"
#include "core/pdf/detail/pagetext/PdfPageTextCopy.h"
#include "core/pdf/detail/poppler/PdfPoppler.h"
#include "core/pdf/detail/worker/PdfPageWorkers.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace orvane {
namespace {

// poppler fetches every item of a page's content array again, parsing its dictionary each time,
// before it draws anything and before any deadline is checked: a stream listed many times costs
// its dictionary's size as often. A real page lists each of its streams once.
bool listsAStreamTwice(QPDFObjectHandle page)
{
    auto contents = page.getKey("/Contents");
    if (!contents.isArray()) {
        return false;
    }
    std::set<QPDFObjGen> listed;
    for (int i = 0; i < contents.getArrayNItems(); ++i) {
        auto item = contents.getArrayItem(i);
        if (item.isIndirect() && !listed.insert(item.getObjGen()).second) {
            return true;
        }
    }
    return false;
}

// poppler reads an embedded CMap's /UseCMap by calling itself, without a bound: a CMap that uses
// itself, or a long chain of them, overflows the stack. Real CMaps use one other at most.
bool hasEndlessCMapChain(QPDF& qpdf)
{
    constexpr int longestChain = 8;
    for (auto object : qpdf.getAllObjects()) {
        if (!object.isStream()) {
            continue;
        }
        auto next = object.getDict().getKey("/UseCMap");
        int links = 0;
        while (next.isStream()) {
            if (++links > longestChain) {
                return true;
            }
            next = next.getDict().getKey("/UseCMap");
        }
    }
    return false;
}

} // namespace

struct PdfPageRasterizer::Impl {
    std::unique_ptr<pdf::detail::PopplerDocument> poppler;
    // The key the page workers keep poppler->bytes by.
    std::uint64_t workerKey = pdf::detail::newWorkerDocumentKey();
    // The bytes poppler reads, parsed again on the first render to look at the pages before
    // poppler draws them.
    std::optional<PdfDocument> inspectedDocument;
    // Whether any of the document's CMaps leads poppler into endless recursion: 0 not looked at.
    char cmapVerdict = 0;
    // Per page: 0 not looked at yet, 1 drawable, 2 refused.
    std::vector<char> verdicts;

    // Whether poppler can draw the page in bounded time and memory. It checks its deadline only
    // between operators, so work inside one is bounded here: dashed lines of absurd length, and
    // whatever passes the page text's limits (fonts and maps of gigabytes, content that inflates
    // without end), which poppler loads whole wherever they are used, content streams listed
    // again, CMaps that use each other without end, and soft masks set without number.
    bool isDrawable(int pageIndex)
    {
        auto& verdict = verdicts.at(static_cast<std::size_t>(pageIndex));
        if (verdict == 0) {
            if (!inspectedDocument) {
                inspectedDocument.emplace(PdfDocument::fromBytes(poppler->bytes));
            }
            // One parse for every look: each holds whatever it has read.
            QPDF& inspected = *pdf::detail::PdfDocumentAccess::qpdf(*inspectedDocument);
            const auto pages = inspected.getAllPages();
            // The limits first: they bound what the dashes' count then reads.
            if (cmapVerdict == 0) {
                cmapVerdict = hasEndlessCMapChain(inspected) ? 2 : 1;
            }
            bool drawable = cmapVerdict == 1;
            if (drawable && static_cast<std::size_t>(pageIndex) < pages.size()) {
                const auto& page = pages[static_cast<std::size_t>(pageIndex)];
                drawable =
                    !listsAStreamTwice(page) &&
                    pdf::detail::copyPageForReading(*inspectedDocument, pageIndex).passesLimits;
                if (drawable) {
                    const auto work = pdf::detail::drawingWork(page, maxDashCycles, maxSoftMasks);
                    drawable =
                        work.dashCycles <= maxDashCycles && work.softMasks <= maxSoftMasks &&
                        pdf::detail::drawingTableValues(page, maxTableValues) <= maxTableValues;
                }
            }
            verdict = drawable ? 1 : 2;
        }
        return verdict == 1;
    }
};

PdfPageRasterizer::PdfPageRasterizer(const PdfDocument& document, bool includeWidgets)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->poppler = pdf::detail::copyForPoppler(document, !includeWidgets);
    m_impl->verdicts.assign(m_impl->poppler->geometry.size(), 0);
}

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

PdfRasterImage PdfPageRasterizer::render(int pageIndex, double scale, PdfPixelFormat format) const
{
    if (pageIndex < 0 || pageIndex >= pageCount()) {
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

    const auto time = drawingTime + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        drawingTimePerMegapixel * (expectedPixels / 1'000'000));
    auto answer = pdf::detail::drawInWorker(m_impl->workerKey, m_impl->poppler->bytes, pageIndex,
                                            72 * scale, format == PdfPixelFormat::gray8, time);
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
    result.isWhole = drawn.isWhole && std::find(cut.begin(), cut.end(), pageIndex) == cut.end();
    return result;
}

} // namespace orvane
