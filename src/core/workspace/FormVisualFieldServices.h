#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/visualfields/VisualFieldQualityReport.h"
#include "core/visualfields/VisualFormEngine.h"
#include "core/visualfields/VisualFormField.h"
#include "core/visualfields/VisualTextObservation.h"

namespace orvane {

class PdfDocument;

// What the workspace store needs of the Visual Fields engines: the quality gate a layout passes
// before it is saved as a template, and the flattened export of a form with Visual Fields.
class FormVisualFieldServices {
  public:
    virtual ~FormVisualFieldServices() = default;

    // One report per field, in field order, scored against pageText when given, otherwise against
    // the text the detection reads on the first eight pages of the document (a detection that
    // fails scores against no text). None when no detection engine is available.
    virtual std::optional<std::vector<VisualFieldQualityReport>>
    qualityReports(const PdfDocument& document, std::span<const VisualFormField> fields,
                   const std::vector<VisualTextObservation>* pageText) const = 0;

    // Every page drawn with the non-blank field values over it, with the characters of each
    // value no installed font has; none when no PDF results.
    virtual std::optional<VisualFormEngine::OverlayExport>
    exportOverlayPDF(const PdfDocument& document,
                     std::span<const VisualFormField> fields) const = 0;
};

// The Visual Fields engine: the detection's text observations of the first pages score the fields,
// and the overlay export draws them.
class EngineFormVisualFieldServices final : public FormVisualFieldServices {
  public:
    std::optional<std::vector<VisualFieldQualityReport>>
    qualityReports(const PdfDocument& document, std::span<const VisualFormField> fields,
                   const std::vector<VisualTextObservation>* pageText) const override;
    std::optional<VisualFormEngine::OverlayExport>
    exportOverlayPDF(const PdfDocument& document,
                     std::span<const VisualFormField> fields) const override;
};

} // namespace orvane
