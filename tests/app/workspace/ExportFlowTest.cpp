/*
 * Drives the export flow from a request to the written bytes, with a fake save panel and a
 * recording writer in place of the real ones. A request either opens the review sheet, which waits
 * for continue, cancel or locate, or goes straight to the panel and then the writer. Flattened
 * PDFs are drawn on a background pool, so those tests have to wait and process events before they
 * look at the writer; the other formats are written before the call returns. The file names and
 * the content of the review sheet are also tested on their own.
 */
#include "app/workspace/ExportFlow.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThreadPool>

#include <functional>

#include <gtest/gtest.h>

#include "FlowFixture.h"
#include "app/common/BackgroundWork.h"
#include "core/assistant/FormAssistantTemplateRules.h"
#include "core/common/Error.h"
#include "support/RecordingWriter.h"

namespace orvane::app {
namespace {

using orvane::test::PdfFixtureBuilder;
using test::FakeWindowPanels;
using test::WorkspaceHarness;

using orvane::test::RecordingWriter;

// Member order matters: the flow is built from the store, panel and writer above it, and the spy
// listens to the flow. Destruction runs the other way round, so the spy and the flow go before
// what they use.
struct ExportHarness {
    WorkspaceHarness workspace;
    FakeWindowPanels panel;
    RecordingWriter writer;
    ExportFlow flow{*workspace.store, panel, writer};
    QSignalSpy errors{&flow, &ExportFlow::errorRaised};
};

// Lets the drawing off the window's thread end and its result arrive.
void finishBackgroundWork()
{
    // Waiting comes first, as the result is delivered to this thread as an event once the drawing
    // has ended. Processing events earlier could find nothing to deliver.
    BackgroundWork::detail::pool().waitForDone();
    QCoreApplication::processEvents();
}

std::vector<QString> sectionTitles(const ExportReviewContent& content)
{
    std::vector<QString> titles;
    for (const auto& section : content.sections) {
        titles.push_back(section.title);
    }
    return titles;
}

TEST(ExportFileNames, ProposedNamesFollowTheSourceName)
{
    struct Case {
        std::string_view name;
        std::optional<std::filesystem::path> source;
        ExportAction action;
        const char* expected;
    };
    // The name is the source's stem plus a suffix for the action, so "a.b.pdf" keeps "a.b" and
    // gives "a.b-field-data.csv". Without a source the stem is "Filled Form". FDF and XFDF share
    // the suffix "-fields", CSV and JSON "-field-data". The case of the source's extension does
    // not matter.
    const std::vector<Case> cases{
        {"no source, FDF", std::nullopt, ExportAction::fdf, "Filled Form-fields.fdf"},
        {"no source, XFDF", std::nullopt, ExportAction::xfdf, "Filled Form-fields.xfdf"},
        {"no source, editable", std::nullopt, ExportAction::editablePDF,
         "Filled Form-editable.pdf"},
        {"only the last extension goes", "/forms/a.b.pdf", ExportAction::csv, "a.b-field-data.csv"},
        {"spaces kept", "/forms/My Form.pdf", ExportAction::flattenedPDF, "My Form-flattened.pdf"},
        {"json", "/forms/W9.PDF", ExportAction::json, "W9-field-data.json"},
        {"no extension", "/forms/scan", ExportAction::editablePDF, "scan-editable.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExportFileNames::proposedName(c.action, c.source), QString::fromUtf8(c.expected));
    }
}

TEST(ExportFlow, CleanFlattenedExportGoesStraightToThePanel)
{
    ExportHarness h;
    h.workspace.open(test::taxLikeForm());
    h.workspace.fill("name", "Jane Doe");
    // The fake panel answers with this path during requestExport, so it has to be set before the
    // request.
    h.panel.chosenFile = h.workspace.dir / "out.pdf";

    // The spies are connected before the request because exportStarted is emitted while
    // requestExport runs.
    QSignalSpy started(&h.flow, &ExportFlow::exportStarted);
    QSignalSpy finished(&h.flow, &ExportFlow::exportFinished);
    h.flow.requestExport(ExportAction::flattenedPDF);

    // Drawn off the window's thread: nothing is written before the result arrives.
    EXPECT_EQ(started.count(), 1);
    EXPECT_TRUE(h.writer.writes.empty());
    finishBackgroundWork();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(h.flow.isExporting());
    EXPECT_FALSE(h.flow.isShowingExportReviewSheet());
    ASSERT_EQ(h.panel.saveRequests.size(), 1u);
    EXPECT_EQ(h.panel.saveRequests[0].proposedName, QStringLiteral("My Form-flattened.pdf"));
    EXPECT_EQ(h.panel.saveRequests[0].message, QStringLiteral("Export a clean flattened PDF"));
    ASSERT_EQ(h.writer.writes.size(), 1u);
    EXPECT_EQ(h.writer.writes[0].operation, FormOutputOperation::cleanPDF);
    EXPECT_EQ(h.writer.writes[0].destination, h.workspace.dir / "out.pdf");
    // Searching backwards from position 0 can match at the start alone, so this is a test for the
    // PDF header as a prefix.
    EXPECT_EQ(h.writer.writes[0].bytes.rfind("%PDF-", 0), 0u);
    EXPECT_EQ(h.workspace.store->statusMessage(), "Exported flattened PDF.");
    EXPECT_FALSE(h.flow.pendingExportAction());
    EXPECT_EQ(h.errors.count(), 0);
}

// Cancel drops the drawing under way: nothing is written, no status or error follows; a form
// opened while a drawing runs does not get the other form's drawing.
TEST(ExportFlow, AFlattenedExportCancelledOrOvertakenWritesNothing)
{
    struct Case {
        std::string_view name;
        // Runs after the drawing was started and before any event is processed, so its result
        // cannot have arrived yet.
        std::function<void(ExportHarness&)> meanwhile;
    };
    const std::vector<Case> cases = {
        {"cancelled", [](ExportHarness& h) { h.flow.cancelExport(); }},
        {"another form opened",
         [](ExportHarness& h) {
             h.workspace.store->load(h.workspace.writeForm(test::taxLikeForm(), "Other Form.pdf"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExportHarness h;
        h.workspace.open(test::taxLikeForm());
        h.workspace.fill("name", "Jane Doe");
        h.panel.chosenFile = h.workspace.dir / "out.pdf";
        QSignalSpy finished(&h.flow, &ExportFlow::exportFinished);
        h.flow.requestExport(ExportAction::flattenedPDF);
        // Without an export under way the interruption would have nothing to stop, and the checks
        // below would pass for the wrong reason.
        ASSERT_TRUE(h.flow.isExporting());
        const std::string status = h.workspace.store->statusMessage();
        c.meanwhile(h);
        finishBackgroundWork();
        EXPECT_FALSE(h.flow.isExporting());
        // A dropped drawing still ends with one exportFinished, so whoever shows progress on
        // exportStarted can take it away again.
        EXPECT_EQ(finished.count(), 1);
        EXPECT_TRUE(h.writer.writes.empty());
        EXPECT_NE(h.workspace.store->statusMessage(), "Exported flattened PDF.");
        EXPECT_EQ(h.errors.count(), 0);
    }
}

TEST(ExportFlow, EditableExportAlwaysShowsTheReviewAndContinueExports)
{
    ExportHarness h;
    h.workspace.open(test::taxLikeForm());
    h.panel.chosenFile = h.workspace.dir / "editable.pdf";
    QSignalSpy shown(&h.flow, &ExportFlow::exportReviewShown);

    // The form has no errors or warnings to review here, yet the sheet opens: for an editable PDF
    // the action itself calls for it.
    h.flow.requestExport(ExportAction::editablePDF);

    ASSERT_TRUE(h.flow.isShowingExportReviewSheet());
    EXPECT_EQ(shown.count(), 1);
    EXPECT_TRUE(h.panel.saveRequests.empty());
    const auto content = h.flow.exportReviewContent();
    EXPECT_EQ(content.continueTitle, QStringLiteral("Continue Editable PDF"));
    ASSERT_EQ(sectionTitles(content),
              (std::vector<QString>{QStringLiteral("Must Fix"), QStringLiteral("Review"),
                                    QStringLiteral("OK")}));
    // A section with no findings keeps its place and says so in a row of its own, which is why row
    // 0 can be read in all three sections.
    EXPECT_EQ(content.sections[0].rows.at(0).text, QStringLiteral("No blocking issues"));
    EXPECT_EQ(content.sections[1].rows.at(0).text, QStringLiteral("No warnings to review"));
    // The kind tells where a row comes from, the severity picks its section and icon. An export
    // warning of info severity therefore stands under OK with the info icon.
    EXPECT_EQ(content.sections[2].rows.at(0).kind, ExportReviewRow::Kind::warning);
    EXPECT_EQ(content.sections[2].rows.at(0).iconName, QStringLiteral("info.circle"));

    // Nothing waits for the background pool after this call, so the write has to be done when it
    // returns.
    h.flow.continueExportReview();

    EXPECT_FALSE(h.flow.isShowingExportReviewSheet());
    ASSERT_EQ(h.panel.saveRequests.size(), 1u);
    EXPECT_EQ(h.panel.saveRequests[0].proposedName, QStringLiteral("My Form-editable.pdf"));
    ASSERT_EQ(h.writer.writes.size(), 1u);
    EXPECT_EQ(h.writer.writes[0].operation, FormOutputOperation::editablePDF);
    EXPECT_EQ(h.workspace.store->statusMessage(), "Exported editable PDF.");
}

TEST(ExportFlow, FieldDataExportsUseTheirNamesAndOperations)
{
    struct Case {
        ExportAction action;
        const char* name;
        FormOutputOperation operation;
        const char* status;
    };
    // The name serves twice: as the file the panel returns and as the name the flow must propose.
    const std::vector<Case> cases{
        {ExportAction::fdf, "My Form-fields.fdf", FormOutputOperation::fdf,
         "Exported FDF field data."},
        {ExportAction::xfdf, "My Form-fields.xfdf", FormOutputOperation::xfdf,
         "Exported XFDF field data."},
        {ExportAction::csv, "My Form-field-data.csv", FormOutputOperation::fieldDataCSV,
         "Exported field data CSV."},
        {ExportAction::json, "My Form-field-data.json", FormOutputOperation::fieldDataJSON,
         "Exported field data JSON."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each format starts the request and write counts at zero.
        ExportHarness h;
        h.workspace.open(test::taxLikeForm());
        h.workspace.fill("city", "Springfield");
        h.panel.chosenFile = h.workspace.dir / c.name;
        h.flow.requestExport(c.action);
        ASSERT_FALSE(h.flow.isShowingExportReviewSheet());
        ASSERT_EQ(h.panel.saveRequests.size(), 1u);
        EXPECT_EQ(h.panel.saveRequests[0].proposedName, QString::fromUtf8(c.name));
        EXPECT_EQ(h.panel.saveRequests[0].message, QStringLiteral("Export form field data"));
        ASSERT_EQ(h.writer.writes.size(), 1u);
        EXPECT_EQ(h.writer.writes[0].operation, c.operation);
        // The city's value must turn up somewhere in the bytes. That shows field values reach the
        // writer without tying the test to the layout of any one format.
        EXPECT_NE(h.writer.writes[0].bytes.find("Springfield"), std::string::npos);
        EXPECT_EQ(h.workspace.store->statusMessage(), c.status);
    }
}

TEST(ExportFlow, NoFormOpenShowsTheSingleErrorAndContinueReportsTheStoreFailure)
{
    ExportHarness h;
    h.panel.chosenFile = h.workspace.dir / "out.pdf";

    h.flow.requestExport(ExportAction::flattenedPDF);

    ASSERT_TRUE(h.flow.isShowingExportReviewSheet());
    const auto content = h.flow.exportReviewContent();
    // The fourth section appears for a recognised form, and here there is no form to recognise.
    ASSERT_EQ(content.sections.size(), 3u) << "no checklist section";
    ASSERT_EQ(content.sections[0].rows.size(), 1u);
    EXPECT_EQ(content.sections[0].rows[0].text, QStringLiteral("No form is open."));
    EXPECT_EQ(content.sections[0].rows[0].iconName, QStringLiteral("xmark.octagon"));
    EXPECT_EQ(content.sections[1].rows[0].kind, ExportReviewRow::Kind::placeholder);
    EXPECT_EQ(content.sections[2].rows[0].kind, ExportReviewRow::Kind::placeholder);

    h.flow.continueExportReview();

    // Continue does not stop at the error on the sheet: the panel is asked first, then producing
    // the output fails. The user gets the same sentence again through errorRaised, and the writer
    // is never called.
    EXPECT_EQ(h.panel.saveRequests.size(), 1u);
    EXPECT_TRUE(h.writer.writes.empty());
    ASSERT_EQ(h.errors.count(), 1);
    EXPECT_EQ(h.errors.at(0).at(0).toString(), QStringLiteral("No form is open."));
}

TEST(ExportFlow, ValidationErrorsAreListedUnderMustFixAndLocateSelectsTheField)
{
    ExportHarness h;
    // The fields are required and left empty, so the validation run by the request finds errors.
    h.workspace.open(test::taxLikeForm(PdfFixtureBuilder::required));
    h.panel.chosenFile = h.workspace.dir / "out.pdf";

    h.flow.requestExport(ExportAction::flattenedPDF);

    ASSERT_TRUE(h.flow.isShowingExportReviewSheet());
    EXPECT_TRUE(h.workspace.store->hasRunFullValidation());
    const auto content = h.flow.exportReviewContent();
    const auto& mustFix = content.sections[0].rows;
    // At least one row sums up the errors and at least one names a field. The summary stands
    // first.
    ASSERT_GE(mustFix.size(), 2u);
    EXPECT_EQ(mustFix[0].kind, ExportReviewRow::Kind::warning);
    const auto issue = std::find_if(mustFix.begin(), mustFix.end(), [](const ExportReviewRow& r) {
        return r.kind == ExportReviewRow::Kind::issue;
    });
    // This has to stop the test, as the lines below read through the iterator.
    ASSERT_NE(issue, mustFix.end());
    EXPECT_EQ(issue->fieldID, h.workspace.id("name"));
    EXPECT_EQ(issue->detail,
              QStringLiteral("Locate field: ") + QString::fromStdString(issue->fieldID));

    // The row belongs to the local copy of the content, so its field id stays readable after the
    // sheet has closed.
    h.flow.locateField(issue->fieldID);

    EXPECT_FALSE(h.flow.isShowingExportReviewSheet());
    EXPECT_EQ(h.workspace.store->selectedFieldID(), h.workspace.id("name"));
    EXPECT_TRUE(h.panel.saveRequests.empty()) << "the export waits for a new request";
    EXPECT_EQ(h.flow.pendingExportAction(), ExportAction::flattenedPDF);

    // A new request replaces the old one; Continue still exports despite the errors.
    h.flow.requestExport(ExportAction::csv);
    EXPECT_EQ(h.flow.pendingExportAction(), ExportAction::csv);
    h.flow.continueExportReview();
    ASSERT_EQ(h.writer.writes.size(), 1u);
    EXPECT_EQ(h.writer.writes[0].operation, FormOutputOperation::fieldDataCSV);
}

TEST(ExportFlow, CancelledSheetOrPanelWritesNothingAndSaysNothing)
{
    ExportHarness h;
    h.workspace.open(test::taxLikeForm());

    h.flow.requestExport(ExportAction::editablePDF);
    h.flow.cancelExportReview();
    EXPECT_FALSE(h.flow.pendingExportAction());
    EXPECT_TRUE(h.flow.pendingExportWarnings().empty());
    EXPECT_TRUE(h.panel.saveRequests.empty());
    // The request's own validation left this sentence, and cancelling the sheet does not replace
    // it.
    EXPECT_EQ(h.workspace.store->statusMessage(), "Validation complete. No issues found.");

    // With no chosen file the fake panel acts as if the user had cancelled it.
    h.panel.chosenFile.reset();
    h.flow.requestExport(ExportAction::flattenedPDF);
    // The count is read without waiting for the pool, so a flattened export asks for the file
    // before it draws. A cancelled panel thus costs no drawing.
    EXPECT_EQ(h.panel.saveRequests.size(), 1u);
    EXPECT_FALSE(h.flow.pendingExportAction()) << "consumed even though the panel was cancelled";
    EXPECT_TRUE(h.writer.writes.empty());
    EXPECT_EQ(h.errors.count(), 0);
}

TEST(ExportFlow, WriterFailureIsReportedWithItsSentence)
{
    ExportHarness h;
    h.workspace.open(test::taxLikeForm());
    h.panel.chosenFile = h.workspace.dir / "out.fdf";
    // The third argument is the sentence that must reach the user unchanged; the domain and the
    // code do not appear in it.
    h.writer.failure = Error("OrvaneAIForms.Test", 13, "You don't have permission to save here.");

    h.flow.requestExport(ExportAction::fdf);

    ASSERT_EQ(h.errors.count(), 1);
    EXPECT_EQ(h.errors.at(0).at(0).toString(),
              QStringLiteral("You don't have permission to save here."));
}

TEST(ExportReviewContent, RecognisedFormAddsItsChecklist)
{
    // The content is built from plain values, without a flow or an open form, so the sorting into
    // sections can be checked by itself.
    const std::vector<FormExportReviewWarning> warnings{
        {FormExportReviewWarningKind::validationWarnings, ValidationIssue::Severity::warning,
         "1 validation warning should be reviewed."}};
    // The info issue is put first on purpose of order: it must end up under OK, behind the section
    // that takes the later warning.
    const std::vector<ValidationIssue> issues{
        ValidationIssue("f1", ValidationIssue::Severity::info, "Check the date."),
        ValidationIssue("f2", ValidationIssue::Severity::warning, "Check the ZIP code.")};
    const auto content = ExportReviewContent::make(
        warnings, issues, FormAssistantTemplateRules::guidance(std::string("w9")),
        QStringLiteral("FDF"));
    ASSERT_EQ(content.sections.size(), 4u);
    EXPECT_EQ(content.sections[3].title, QStringLiteral("Form Checklist"));
    EXPECT_EQ(content.sections[3].rows.size(), 3u);
    // Neither input holds an error, so Must Fix has its placeholder row alone.
    EXPECT_EQ(content.sections[0].rows[0].kind, ExportReviewRow::Kind::placeholder);
    // Warnings first, then issues, each keeping its order.
    ASSERT_EQ(content.sections[1].rows.size(), 2u);
    // The review section takes the export warning and then f2, both of warning severity. The issue
    // f1 is info and goes to OK, where a real row takes the placeholder's place.
    EXPECT_EQ(content.sections[1].rows[0].kind, ExportReviewRow::Kind::warning);
    EXPECT_EQ(content.sections[1].rows[1].fieldID, "f2");
    EXPECT_EQ(content.sections[1].rows[1].iconName, QStringLiteral("exclamationmark.triangle"));
    EXPECT_EQ(content.sections[2].rows[0].fieldID, "f1");
    EXPECT_EQ(content.continueTitle, QStringLiteral("Continue FDF"));
}

} // namespace
} // namespace orvane::app
