#include "core/documents/PDFFormFlattener.h"

#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFlattening.h"

namespace orvane::PDFFormFlattener {

std::optional<std::string> flatten(const PdfDocument& document)
{
    auto flattened = flattenReportingProblems(document);
    if (!flattened) {
        return std::nullopt;
    }
    return std::move(flattened->bytes);
}

std::optional<PdfFlattening::PdfFlattened>
flattenReportingProblems(const PdfDocument& document, const std::function<bool()>& shouldCancel)
{
    if (document.isLocked() || document.pageCount() < 1) {
        return std::nullopt;
    }
    std::optional<PdfFlattening::PdfFlattened> flattened;
    try {
        flattened = PdfFlattening::flattenReportingProblems(document, {}, shouldCancel);
    } catch (const Error& error) {
        // Flattening has no error of its own: the export that asked reports the failure, except
        // a document too large to copy, which is refused in those words.
        if (isPdfError(error, PdfDocumentError::tooLargeToCopy)) {
            throw;
        }
        return std::nullopt;
    }
    if (!flattened || flattened->bytes.size() <= 4 || flattened->bytes.compare(0, 4, "%PDF") != 0) {
        return std::nullopt;
    }
    return flattened;
}

} // namespace orvane::PDFFormFlattener
