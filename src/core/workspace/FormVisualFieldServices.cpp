#include "core/workspace/FormVisualFieldServices.h"

#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfPageGeometry.h"
#include "core/visualfields/VisualFormEngine.h"

namespace orvane {

std::optional<std::vector<VisualFieldQualityReport>> EngineFormVisualFieldServices::qualityReports(
    const PdfDocument& document, std::span<const VisualFormField> fields,
    const std::vector<VisualTextObservation>* pageText) const
{
    VisualFormEngine::PageBoundsByIndex pageBounds;
    for (int index = 0; index < document.pageCount(); ++index) {
        try {
            if (const auto geometry = PdfPageGeometry::read(document, index)) {
                const auto& box = geometry->mediaBox;
                pageBounds[index] = Rect{box.x, box.y, box.width, box.height};
            }
        } catch (const Error&) {
            // A page whose box cannot be read is left out; the engine takes it as US Letter.
        }
    }
    if (pageText) {
        return VisualFormEngine::qualityReports(fields, *pageText, pageBounds);
    }
    // The detection never throws; a page it cannot read gives no observations.
    const auto detection =
        VisualFormEngine::detectFields(document, VisualFormEngine::detectionPageLimit);
    return VisualFormEngine::qualityReports(fields, detection.observations, pageBounds);
}

std::optional<VisualFormEngine::OverlayExport>
EngineFormVisualFieldServices::exportOverlayPDF(const PdfDocument& document,
                                                std::span<const VisualFormField> fields) const
{
    return VisualFormEngine::renderOverlay(document, fields);
}

} // namespace orvane
