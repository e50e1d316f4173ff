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
    for (const auto& field : fields) {
        if (Text::isBlank(field.value) || field.pageIndex < 0 ||
            field.pageIndex >= document.pageCount()) {
            continue;
        }
        const Rect& r = field.bounds;
        const double height = r.height;
        PdfOverlayText text;
        text.pageIndex = static_cast<int>(field.pageIndex);
        text.text = field.value;
        text.fontSize = std::max(std::min(height * 0.62, 14.0), 10.0);
        text.baselineOrigin = {r.minX() + 3, (r.minY() + r.maxY()) / 2 - 0.22 * height};
        text.grayLevel = 0.02;
        overlay.push_back(std::move(text));
    }
    std::optional<std::string> bytes;
    try {
        bytes = PdfFlattening::flatten(document, overlay);
    } catch (const Error&) {
        return std::nullopt;
    }
    if (!bytes || bytes->size() <= 4 || bytes->compare(0, 4, "%PDF") != 0) {
        return std::nullopt;
    }
    return OverlayExport{std::move(*bytes), static_cast<std::int64_t>(overlay.size())};
}

std::optional<std::string> exportOverlayPDF(const PdfDocument& document,
                                            std::span<const VisualFormField> fields)
{
    auto rendered = renderOverlay(document, fields);
    if (!rendered) {
        return std::nullopt;
    }
    return std::move(rendered->bytes);
}

} // namespace orvane::VisualFormEngine
