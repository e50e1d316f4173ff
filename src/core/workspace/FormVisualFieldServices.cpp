#include "core/workspace/FormVisualFieldServices.h"

#include "core/common/Error.h"
#include "core/common/Text.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFlattening.h"

#include <algorithm>

namespace orvane {

std::optional<std::vector<VisualFieldQualityReport>>
BasicFormVisualFieldServices::qualityReports(const PdfDocument&,
                                             std::span<const VisualFormField>) const
{
    return std::nullopt;
}

std::optional<std::string>
BasicFormVisualFieldServices::exportOverlayPDF(const PdfDocument& document,
                                               std::span<const VisualFormField> fields) const
{
    std::vector<PdfOverlayText> overlay;
    for (const auto& field : fields) {
        if (Text::isBlank(field.value) || field.pageIndex < 0 ||
            field.pageIndex >= document.pageCount()) {
            continue;
        }
        const double size = std::clamp(field.bounds.height * 0.62, 10.0, 14.0);
        PdfOverlayText text;
        text.pageIndex = static_cast<int>(field.pageIndex);
        text.text = field.value;
        text.fontSize = size;
        // Vertically centred on the box; the baseline sits about a quarter of the size low.
        text.baselineOrigin = {field.bounds.x + 3,
                               field.bounds.y + (field.bounds.height - size) / 2 + size * 0.22};
        overlay.push_back(std::move(text));
    }
    try {
        auto bytes = PdfFlattening::flatten(document, overlay);
        if (!bytes || bytes->rfind("%PDF", 0) != 0) {
            return std::nullopt;
        }
        return bytes;
    } catch (const Error&) {
        return std::nullopt;
    }
}

} // namespace orvane
