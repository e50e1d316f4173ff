#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/assistant/FormExportReviewWarning.h"
#include "core/common/EnumCoding.h"
#include "core/common/Json.h"
#include "core/documents/PDFFormDiagnostics.h"
#include "core/documents/PDFFormField.h"
#include "core/validation/ValidationIssue.h"

namespace orvane {

// The export the user asked for; only `editablePDF` changes the review.
enum class FormExportMode { editablePDF, flattenedPDF, fieldData };

namespace FormExportModes {
constexpr auto rawValues = EnumCoding::table<FormExportMode>({
    {FormExportMode::editablePDF, "editablePDF"},
    {FormExportMode::flattenedPDF, "flattenedPDF"},
    {FormExportMode::fieldData, "fieldData"},
});
std::string_view rawValue(FormExportMode mode);
std::optional<FormExportMode> fromRawValue(std::string_view raw);
} // namespace FormExportModes

// What to look at before an export. Stateless; safe on any thread.
namespace FormExportReviewEngine {

// Without a document, exactly one `noDocument` error. Otherwise, in this order and each only
// when it holds: no fields, the diagnostic's suggested action (when Visual Fields fit the
// document), the error count, the warning count, filled sensitive fields, an editable export.
std::vector<FormExportReviewWarning>
review(bool hasDocument, std::span<const PDFFormField> fields,
       std::span<const ValidationIssue> validationIssues, FormExportMode exportMode,
       const std::optional<PDFFormDiagnosticReport>& pdfDiagnostic);

} // namespace FormExportReviewEngine

} // namespace orvane
