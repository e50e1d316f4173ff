/*
 * Draws the values of filled form fields onto a PDF as text and hands back the resulting bytes.
 * renderOverlay turns the fields into overlay texts, has them flattened into the document, and
 * ties characters that could not be drawn back to their fields. exportOverlayPDF wraps it for
 * callers that need only the bytes.
 */
#include "core/visualfields/VisualFormEngine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/common/Error.h"
#include "core/common/Text.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFlattening.h"
#include "core/pdf/PdfOverlayText.h"

namespace orvane::VisualFormEngine {

std::optional<OverlayExport> renderOverlay(const PdfDocument& document,
                                           std::span<const VisualFormField> fields)
{
    std::vector<PdfOverlayText> overlay;
    // Runs parallel to overlay: skipped fields leave gaps, so a text's index is not its field's
    // index.
    std::vector<std::size_t> fieldOfText;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const VisualFormField& field = fields[i];
        if (Text::isBlank(field.value) || field.pageIndex < 0 ||
            field.pageIndex >= document.pageCount()) {
            continue;
        }
        const Rect& r = field.bounds;
        const double height = r.height;
        PdfOverlayText text;
        text.pageIndex = static_cast<int>(field.pageIndex);
        text.text = field.value;
        // Follows the field's height between 10 and 14: a height of 20 gives 12.4, 12 is raised to
        // 10, and 30 is held at 14.
        text.fontSize = std::max(std::min(height * 0.62, 14.0), 10.0);
        text.baselineOrigin = {r.minX() + 3, (r.minY() + r.maxY()) / 2 - 0.22 * height};
        text.grayLevel = 0.02;
        overlay.push_back(std::move(text));
        fieldOfText.push_back(i);
    }
    std::optional<PdfFlattening::PdfFlattened> flattened;
    try {
        flattened = PdfFlattening::flattenReportingProblems(document, overlay);
    } catch (const Error& error) {
        // A document too large to copy is refused in those words; any other failure is none.
        if (isPdfError(error, PdfDocumentError::tooLargeToCopy)) {
            throw;
        }
        return std::nullopt;
    }
    // The length test comes first, and a result without the PDF header counts as no export.
    if (!flattened || flattened->bytes.size() <= 4 || flattened->bytes.compare(0, 4, "%PDF") != 0) {
        return std::nullopt;
    }
    OverlayExport exported{std::move(flattened->bytes),
                           static_cast<std::int64_t>(overlay.size()),
                           {},
                           std::move(flattened->drawingProblems)};
    // The flattener reports by overlay index; callers get an index into fields.
    for (auto& [text, characters] : flattened->overlayUndrawable) {
        exported.undrawable.emplace_back(fieldOfText[text], std::move(characters));
    }
    return exported;
}

std::optional<std::string> exportOverlayPDF(const PdfDocument& document,
                                            std::span<const VisualFormField> fields)
{
    std::optional<OverlayExport> rendered;
    try {
        rendered = renderOverlay(document, fields);
    } catch (const Error&) {
        // This also absorbs the too-large error that renderOverlay rethrows, so here every Error
        // becomes an empty result.
        return std::nullopt;
    }
    if (!rendered) {
        return std::nullopt;
    }
    return std::move(rendered->bytes);
}

} // namespace orvane::VisualFormEngine
