#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/common/EnumCoding.h"
#include "core/common/Json.h"
#include "core/validation/ValidationIssue.h"

namespace orvane {

enum class FormExportReviewWarningKind {
    noDocument,
    noFields,
    validationErrors,
    validationWarnings,
    sensitiveFieldData,
    editablePDF,
    pdfDiagnostic,
};

namespace FormExportReviewWarningKinds {
constexpr auto rawValues = EnumCoding::table<FormExportReviewWarningKind>({
    {FormExportReviewWarningKind::noDocument, "noDocument"},
    {FormExportReviewWarningKind::noFields, "noFields"},
    {FormExportReviewWarningKind::validationErrors, "validationErrors"},
    {FormExportReviewWarningKind::validationWarnings, "validationWarnings"},
    {FormExportReviewWarningKind::sensitiveFieldData, "sensitiveFieldData"},
    {FormExportReviewWarningKind::editablePDF, "editablePDF"},
    {FormExportReviewWarningKind::pdfDiagnostic, "pdfDiagnostic"},
});
std::string_view rawValue(FormExportReviewWarningKind kind);
std::optional<FormExportReviewWarningKind> fromRawValue(std::string_view raw);
} // namespace FormExportReviewWarningKinds

// The three sections of the "Check Before Export" sheet; the raw value is the title.
enum class FormExportReviewSection { mustFix, review, ok };

namespace FormExportReviewSections {
constexpr auto rawValues = EnumCoding::table<FormExportReviewSection>({
    {FormExportReviewSection::mustFix, "Must Fix"},
    {FormExportReviewSection::review, "Review"},
    {FormExportReviewSection::ok, "OK"},
});
std::string_view title(FormExportReviewSection section);
std::optional<FormExportReviewSection> fromRawValue(std::string_view raw);
// error → Must Fix, warning → Review, info → OK.
FormExportReviewSection forSeverity(ValidationIssue::Severity severity);
} // namespace FormExportReviewSections

// One finding of the export review. `id` is the kind's raw value, "-" and a hash of the message:
// equal for equal kind and message within one run, never stored across runs.
struct FormExportReviewWarning {
    std::string id;
    FormExportReviewWarningKind kind = FormExportReviewWarningKind::noDocument;
    ValidationIssue::Severity severity = ValidationIssue::Severity::info;
    std::string message;

    FormExportReviewWarning() = default;
    FormExportReviewWarning(FormExportReviewWarningKind kind, ValidationIssue::Severity severity,
                            std::string message);

    FormExportReviewSection reviewSection() const
    {
        return FormExportReviewSections::forSeverity(severity);
    }

    bool operator==(const FormExportReviewWarning&) const = default;
};

FormExportReviewSection reviewSection(const ValidationIssue& issue);

void to_json(Json& json, FormExportReviewWarningKind kind);
void from_json(const Json& json, FormExportReviewWarningKind& kind);
// `severity` as its integer raw value; reading keeps the stored `id`.
void to_json(Json& json, const FormExportReviewWarning& warning);
// All four keys are required; throws orvane::Error (decoding).
void from_json(const Json& json, FormExportReviewWarning& warning);

} // namespace orvane
