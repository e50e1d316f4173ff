/*
 * Gathers what the user should know before exporting a form, as a list of warnings with a kind, a
 * severity and a text. Without a document the list holds one error and the other checks are
 * skipped; otherwise each check adds at most one entry, in a fixed order. The result only reports:
 * stopping an export because of an error is up to the caller.
 */
#include "core/assistant/FormExportReviewEngine.h"

#include <algorithm>
#include <string>

#include "core/exchange/FormFieldDataExporter.h"

namespace orvane {

namespace FormExportModes {
std::string_view rawValue(FormExportMode mode)
{
    return EnumCoding::rawValue(rawValues, mode);
}
std::optional<FormExportMode> fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}
} // namespace FormExportModes

namespace FormExportReviewEngine {

namespace {

// Forms the plural by adding "s" to the end of the noun, so 1 gives "1 validation error should
// be..." and 2 gives "2 validation errors should be...". A noun with an irregular plural would not
// fit.
std::string countSentence(std::size_t count, std::string_view noun)
{
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s") +
           " should be reviewed before export.";
}

} // namespace

std::vector<FormExportReviewWarning>
review(bool hasDocument, std::span<const PDFFormField> fields,
       std::span<const ValidationIssue> validationIssues, FormExportMode exportMode,
       const std::optional<PDFFormDiagnosticReport>& pdfDiagnostic)
{
    using Kind = FormExportReviewWarningKind;
    using Severity = ValidationIssue::Severity;
    if (!hasDocument) {
        return {{Kind::noDocument, Severity::error, "No form is open."}};
    }
    std::vector<FormExportReviewWarning> warnings;
    // Unlike a missing document, an empty field list doesn't end the review, as the later checks
    // can still apply.
    if (fields.empty()) {
        warnings.emplace_back(Kind::noFields, Severity::warning,
                              "No interactive fields are available for review.");
    }
    // The text comes from the diagnostic itself. A diagnostic that can't offer visual fields adds
    // nothing.
    if (pdfDiagnostic && pdfDiagnostic->canUseVisualFields()) {
        warnings.emplace_back(Kind::pdfDiagnostic, Severity::info, pdfDiagnostic->suggestedAction);
    }
    // Runs once for errors and once for warnings, so issues of info severity never reach the list.
    // Two errors and one info issue give a single entry, for 2 validation errors.
    const auto count = [&](Severity severity) {
        return static_cast<std::size_t>(std::count_if(
            validationIssues.begin(), validationIssues.end(),
            [&](const ValidationIssue& issue) { return issue.severity == severity; }));
    };
    if (const std::size_t errors = count(Severity::error); errors > 0) {
        warnings.emplace_back(Kind::validationErrors, Severity::error,
                              countSentence(errors, "validation error"));
    }
    if (const std::size_t cautions = count(Severity::warning); cautions > 0) {
        warnings.emplace_back(Kind::validationWarnings, Severity::warning,
                              countSentence(cautions, "validation warning"));
    }
    if (FormFieldDataExporter::hasSensitiveFilledFields(fields)) {
        warnings.emplace_back(Kind::sensitiveFieldData, Severity::warning,
                              "This form contains filled sensitive fields.");
    }
    if (exportMode == FormExportMode::editablePDF) {
        warnings.emplace_back(Kind::editablePDF, Severity::info,
                              "Editable PDFs keep form fields changeable after export.");
    }
    return warnings;
}

} // namespace FormExportReviewEngine

} // namespace orvane
