#include "core/documents/PDFFormFlattener.h"

#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFlattening.h"

namespace orvane::PDFFormFlattener {

std::optional<std::string> flatten(const PdfDocument& document)
{
    if (document.isLocked() || document.pageCount() < 1) {
        return std::nullopt;
    }
    std::optional<std::string> bytes;
    try {
        bytes = PdfFlattening::flatten(document);
    } catch (const Error&) {
        // Flattening has no error of its own: the export that asked reports the failure.
        return std::nullopt;
    }
    if (!bytes || bytes->size() <= 4 || bytes->compare(0, 4, "%PDF") != 0) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace orvane::PDFFormFlattener
