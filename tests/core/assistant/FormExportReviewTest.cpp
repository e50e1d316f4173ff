/*
 * Checks the warnings that FormExportReviewEngine::review raises before a form is exported. The
 * tests feed it a document flag, fields, validation issues, an export mode and an optional
 * diagnostic, then compare the result in order as plain kind, severity and message triples.
 * Further tests single out the document kinds that let a diagnostic through, and cover the warning
 * type itself: its id, its review section and its JSON form.
 */
#include "core/assistant/FormExportReviewEngine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Kind = FormExportReviewWarningKind;
using Severity = ValidationIssue::Severity;

// The id is copied from displayName before the move, so that order must stay. The field name is
// the same for every field made here, so a sensitive field differs only in label, id or value.
PDFFormField field(std::string displayName, std::string value)
{
    PDFFormField made;
    made.id = displayName;
    made.fieldName = "topmostSubform[0].Page1[0].f1_1[0]";
    made.displayName = std::move(displayName);
    made.value = std::move(value);
    return made;
}

PDFFormDiagnosticReport diagnostic(PDFFormDocumentKind kind)
{
    PDFFormDiagnosticReport report;
    report.kind = kind;
    report.suggestedAction = "Use Visual Fields to place fields on this scanned page.";
    return report;
}

struct Expected {
    Kind kind;
    Severity severity;
    std::string message;
    bool operator==(const Expected&) const = default;
};

std::vector<Expected> summary(const std::vector<FormExportReviewWarning>& warnings)
{
    std::vector<Expected> result;
    for (const auto& warning : warnings) {
        // With a start position of 0, rfind can match only at the beginning, so a result of 0
        // means the id starts with the kind's raw value and a hyphen.
        EXPECT_EQ(warning.id.rfind(
                      std::string(FormExportReviewWarningKinds::rawValue(warning.kind)) + "-", 0),
                  0u)
            << warning.id;
        result.push_back({warning.kind, warning.severity, warning.message});
    }
    return result;
}

TEST(FormExportReviewEngine, WarningsComeInTheirFixedOrder)
{
    const std::vector<PDFFormField> plain{field("Name", "Ada")};
    const std::vector<PDFFormField> sensitive{field("Name", "Ada"), field("SSN", "123-45-6789")};
    // Two errors, one warning and one info: the expected messages count 2 errors and 1 warning,
    // and the info issue raises nothing.
    const std::vector<ValidationIssue> issues{{"a", Severity::error, "x"},
                                              {"b", Severity::error, "y"},
                                              {"c", Severity::warning, "z"},
                                              {"d", Severity::info, "i"}};
    // The counts turned round, 1 error and 2 warnings, so that singular and plural wording is
    // covered for both severities.
    const std::vector<ValidationIssue> single{
        {"a", Severity::error, "x"}, {"b", Severity::warning, "y"}, {"c", Severity::warning, "z"}};
    const auto scanned = diagnostic(PDFFormDocumentKind::scannedPDF);
    const Expected noDocument{Kind::noDocument, Severity::error, "No form is open."};
    const Expected editable{Kind::editablePDF, Severity::info,
                            "Editable PDFs keep form fields changeable after export."};

    struct Case {
        const char* name;
        bool hasDocument;
        std::vector<PDFFormField> fields;
        std::vector<ValidationIssue> issues;
        FormExportMode mode;
        std::optional<PDFFormDiagnosticReport> diagnostic;
        std::vector<Expected> expected;
    };
    // The expected lists are in output order. No row can show every warning together, because
    // noFields needs an empty field list and sensitiveFieldData needs a filled field. Without a
    // document the engine returns that one error, whatever else is passed.
    const Case cases[] = {
        {"no document beats everything",
         false,
         sensitive,
         issues,
         FormExportMode::editablePDF,
         scanned,
         {noDocument}},
        {"clean flattened export", true, plain, {}, FormExportMode::flattenedPDF, std::nullopt, {}},
        {"clean field data export", true, plain, {}, FormExportMode::fieldData, std::nullopt, {}},
        {"clean editable export",
         true,
         plain,
         {},
         FormExportMode::editablePDF,
         std::nullopt,
         {editable}},
        {"everything at once",
         true,
         {},
         issues,
         FormExportMode::editablePDF,
         scanned,
         {{Kind::noFields, Severity::warning, "No interactive fields are available for review."},
          {Kind::pdfDiagnostic, Severity::info, scanned.suggestedAction},
          {Kind::validationErrors, Severity::error,
           "2 validation errors should be reviewed before export."},
          {Kind::validationWarnings, Severity::warning,
           "1 validation warning should be reviewed before export."},
          editable}},
        {"singular error, plural warnings, sensitive data",
         true,
         sensitive,
         single,
         FormExportMode::flattenedPDF,
         diagnostic(PDFFormDocumentKind::interactiveAcroForm),
         {{Kind::validationErrors, Severity::error,
           "1 validation error should be reviewed before export."},
          {Kind::validationWarnings, Severity::warning,
           "2 validation warnings should be reviewed before export."},
          {Kind::sensitiveFieldData, Severity::warning,
           "This form contains filled sensitive fields."}}},
        {"an unticked sensitive box is not filled",
         true,
         {field("SSN", "Off")},
         {},
         FormExportMode::flattenedPDF,
         std::nullopt,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(summary(FormExportReviewEngine::review(c.hasDocument, c.fields, c.issues, c.mode,
                                                         c.diagnostic)),
                  c.expected);
    }
}

TEST(FormExportReviewEngine, OnlyDocumentsFitForVisualFieldsAddTheDiagnostic)
{
    // One field without a value, in flattened mode, rules out the noFields, sensitive data and
    // editable warnings, so the diagnostic is the only one left to appear and counting is enough.
    const std::vector<PDFFormField> fields{field("Name", "")};
    // A kind newly added to allCases is expected to raise no warning until it is listed here.
    for (const auto kind : PDFFormDocumentKinds::allCases) {
        const bool expected = kind == PDFFormDocumentKind::flatTextPDF ||
                              kind == PDFFormDocumentKind::scannedPDF ||
                              kind == PDFFormDocumentKind::possibleXFA;
        const auto warnings = FormExportReviewEngine::review(
            true, fields, {}, FormExportMode::flattenedPDF, diagnostic(kind));
        EXPECT_EQ(warnings.size(), expected ? 1u : 0u) << static_cast<int>(kind);
    }
}

TEST(FormExportReviewEngine, SectionsFollowSeverityAndIdsFollowTheMessage)
{
    const FormExportReviewWarning error(Kind::validationErrors, Severity::error, "m");
    const FormExportReviewWarning again(Kind::validationErrors, Severity::error, "m");
    const FormExportReviewWarning other(Kind::validationErrors, Severity::error, "n");
    EXPECT_EQ(error.id, again.id);
    EXPECT_NE(error.id, other.id);
    EXPECT_EQ(FormExportReviewSections::title(error.reviewSection()), "Must Fix");
    EXPECT_EQ(FormExportReviewSections::title(
                  FormExportReviewWarning(Kind::noFields, Severity::warning, "m").reviewSection()),
              "Review");
    EXPECT_EQ(FormExportReviewSections::title(reviewSection({"f", Severity::info, "m"})), "OK");
    EXPECT_EQ(reviewSection({"f", Severity::error, "m"}), FormExportReviewSection::mustFix);
    EXPECT_EQ(FormExportReviewSections::fromRawValue("Must Fix"), FormExportReviewSection::mustFix);
    // The raw value is the title text, so the enumerator's own name does not parse and gives an
    // empty optional.
    EXPECT_EQ(FormExportReviewSections::fromRawValue("mustFix"), std::nullopt);

    // The stored id is kept on reading, not recomputed.
    Json json = error;
    // Severity is written as a number and kind as its name, so renumbering Severity would change
    // what stored warnings mean.
    EXPECT_EQ(json["severity"], 2);
    EXPECT_EQ(json["kind"], "validationErrors");
    json["id"] = "kept";
    EXPECT_EQ(json.get<FormExportReviewWarning>().id, "kept");
    // The message is mandatory on reading: without it the conversion throws instead of filling in
    // an empty text.
    json.erase("message");
    EXPECT_THROW(json.get<FormExportReviewWarning>(), Error);
}

} // namespace
} // namespace orvane
