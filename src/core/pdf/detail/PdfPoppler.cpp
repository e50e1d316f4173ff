#include "core/pdf/detail/PdfPoppler.h"

#include "core/pdf/detail/PdfDocumentAccess.h"
#include "core/pdf/detail/PdfObjects.h"

#include <poppler-global.h>

#include <climits>
#include <mutex>

namespace orvane::detail {

namespace {

void ignorePopplerMessage(const std::string&, void*) {}

// poppler prints its errors to stderr unless told otherwise; the core never prints.
void silencePoppler()
{
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function(ignorePopplerMessage, nullptr); });
}

void removeWidgets(QPDF& qpdf)
{
    for (auto page : qpdf.getAllPages()) {
        auto annots = page.getKey("/Annots");
        if (!annots.isArray()) {
            continue;
        }
        auto kept = QPDFObjectHandle::newArray();
        for (auto annotation : annots.aitems()) {
            if (!(annotation.isDictionary() && nameOf(annotation.getKey("/Subtype")) == "Widget")) {
                kept.appendItem(annotation);
            }
        }
        if (kept.getArrayNItems() == 0) {
            page.removeKey("/Annots");
        } else {
            page.replaceKey("/Annots", kept);
        }
    }
    qpdf.getRoot().removeKey("/AcroForm");
}

std::string decryptedBytes(const PdfDocument& document, bool withoutWidgets)
{
    QPDF* qpdf = PdfDocumentAccess::qpdf(document);
    if (qpdf == nullptr) {
        throw pdfError(PdfDocumentError::locked);
    }
    try {
        if (!withoutWidgets) {
            return writeQpdf(*qpdf, true);
        }
        // The widgets go from a copy, never from the caller's document.
        auto copy = document.copy();
        QPDF* copied = PdfDocumentAccess::qpdf(copy);
        removeWidgets(*copied);
        return writeQpdf(*copied, true);
    } catch (const Error&) {
        throw;
    } catch (const std::exception&) {
        throw pdfError(PdfDocumentError::damaged);
    }
}

} // namespace

std::unique_ptr<poppler::page> PopplerDocument::page(int pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= document->pages() ||
        static_cast<std::size_t>(pageIndex) >= geometry.size()) {
        return nullptr;
    }
    return std::unique_ptr<poppler::page>(document->create_page(pageIndex));
}

std::unique_ptr<PopplerDocument> loadIntoPoppler(const PdfDocument& document, bool withoutWidgets)
{
    silencePoppler();
    auto loaded = std::make_unique<PopplerDocument>();
    loaded->bytes = decryptedBytes(document, withoutWidgets);
    if (loaded->bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        throw pdfError(PdfDocumentError::damaged);
    }
    loaded->document.reset(poppler::document::load_from_raw_data(
        loaded->bytes.data(), static_cast<int>(loaded->bytes.size())));
    if (!loaded->document || loaded->document->is_locked()) {
        throw pdfError(PdfDocumentError::damaged);
    }
    const int pages = document.pageCount();
    for (int p = 0; p < pages; ++p) {
        loaded->geometry.push_back(PdfPageGeometry::read(document, p).value_or(PdfPageGeometry{}));
    }
    return loaded;
}

} // namespace orvane::detail
