/*
 * Checks the rules by which the wizard's frame lets the user move between steps, names what blocks
 * the way and decides what survives a change of task or template. The state lies in a session and
 * a view state shared by the frame, the data step and the review; the tests mostly write it
 * directly and read the frame's answers. Each stage rests on the one before: template fields,
 * imported table, column mappings, dry-run rows. A change early in that chain therefore has to
 * clear or redo what follows. The fixture records the tasks and mappings reported to the host, and
 * small hooks replace the run and the dry run.
 */
#include "app/wizard/BusinessWizardFrameModel.h"
#include "app/wizard/BusinessDryRunValidation.h"
#include "app/wizard/BusinessWizardDataStepModel.h"
#include "app/wizard/BusinessWizardReviewModel.h"
#include "core/business/BusinessPackageArchive.h"

#include "WizardFixture.h"

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

using test::WizardFixture;
using Step = BusinessWizardStep;
using Task = BusinessWizardTask;
using State = BusinessWizardStepState;

// The error sits on "f", an id that none of the templates here uses, so it cannot be put down to a
// template field that lacks a column.
BatchRowResult rowResult(std::int64_t number, bool error)
{
    BatchRowResult row;
    row.rowNumber = number;
    if (error) {
        row.issues.push_back({"f", "error", "Bad value"});
    }
    return row;
}

TEST(BusinessWizardSession, StartsOnTheTaskStepWithNothingChosen)
{
    const BusinessWizardSession session;
    EXPECT_FALSE(session.draft.task);
    EXPECT_EQ(session.draft.step, Step::task);
    EXPECT_EQ(session.draft.inputDataLayout, BusinessDataLayout::multipleRecordsPerFile);
    EXPECT_EQ(session.draft.recoveryOutputLayout, BusinessDataLayout::multipleRecordsPerFile);
    EXPECT_FALSE(session.table);
    EXPECT_TRUE(session.mappings.empty());
    EXPECT_TRUE(session.dataSourceDescription.empty());
    EXPECT_FALSE(session.isImporting || session.isValidating || session.largeBatchConfirmed);
}

TEST(BusinessWizardSession, RemovesUnpackedFoldersEvenWhenSomeAreGone)
{
    const orvane::test::TempDir folder;
    BusinessWizardSession session;
    // With no folders recorded yet, the call has to pass without effect.
    session.removeRecoveryTemporaryRoots();
    std::filesystem::create_directories(folder / "a" / "inner");
    // The folder "gone" is never created. Its absence must neither stop the cleanup nor leave its
    // entry in the list.
    session.recoveryTemporaryRoots = {folder / "a", folder / "gone"};
    session.recoveryURLs = {folder / "a" / "inner" / "x.pdf"};
    session.removeRecoveryTemporaryRoots();
    EXPECT_FALSE(std::filesystem::exists(folder / "a"));
    EXPECT_TRUE(session.recoveryTemporaryRoots.empty());
    // The cleanup empties the list of roots but not the selected PDFs, even though the folder of
    // this one is gone. Whoever needs the selection cleared has to do that separately.
    EXPECT_EQ(session.recoveryURLs.size(), 1u);
}

// The primary button and the footer's sentence for each step, task and template kind.
TEST(BusinessWizardFrameModel, PrimaryButtonAndFooterSentencePerStep)
{
    struct Case {
        std::string_view name;
        std::optional<Task> task;
        Step step;
        // Runs on a fresh fixture before the task and step are set, so it must not depend on
        // either.
        std::function<void(WizardFixture&)> arrange;
        bool canAdvance;
        // An empty sentence means that no reason is expected. That is not the same as being free
        // to advance: the task step without a task is blocked and still gives no sentence.
        BusinessWizardText reason;
    };
    // Both fields are marked required, which is what lets the review cases below ask for them by
    // name.
    const auto pdfWithFields = [](WizardFixture& f) {
        f.openPdf({test::textField("0_name", "name", "Name", true),
                   test::textField("0_mail", "mail", "Email", true)});
    };
    // Builds a PDF without AcroForm fields, so whatever can be filled comes from the visual fields
    // alone. The returned function keeps its own copy of them, since it runs long after this call
    // has ended.
    const auto flatPdf = [](std::vector<VisualFormField> visual) {
        return [visual](WizardFixture& f) {
            BusinessWizardInputs in;
            in.document = WizardFixture::pdfStandIn();
            in.templateURL = f.folder / "flat.pdf";
            in.visualFields = visual;
            f.frame->setInputs(in);
        };
    };
    // There is no PDF document in these inputs, which is enough for generating but never for
    // recovering.
    const auto docxOnly = [](bool withFields) {
        return [withFields](WizardFixture& f) {
            auto docx = std::make_shared<DocxFormTemplate>();
            docx->sourceURL = f.folder / "letter.docx";
            if (withFields) {
                docx->fields.push_back({"d1", DocxFormFieldKind::placeholder, "Name", "", true});
            }
            BusinessWizardInputs in;
            in.docxTemplate = docx;
            f.frame->setInputs(in);
        };
    };
    // The order matters: the PDF is opened first, then the table is set, and the extra step comes
    // last because it may read the table.
    const auto withTable = [pdfWithFields](std::size_t rows, auto extra) {
        return [=](WizardFixture& f) {
            pdfWithFields(f);
            f.session.table =
                std::make_shared<const BatchDataTable>(test::tableOf({"Name", "Email"}, rows));
            extra(f);
        };
    };
    const auto nothing = [](WizardFixture&) {};
    // Makes a review with nothing left to fix: both required fields have their own column and each
    // record has a clean dry-run result.
    const auto reviewReady = [](bool confirmLarge) {
        return [confirmLarge](WizardFixture& f) {
            f.session.mappings = {{"0_name", "name", "Name", "Name", 1.0, {}},
                                  {"0_mail", "mail", "Email", "Email", 1.0, {}}};
            // Row numbers start at 1 and run up to the table's row count, so this has to come
            // after the table is in the session.
            for (std::int64_t r = 1; r <= f.session.table->rowCount(); ++r) {
                f.session.validationRows.push_back(rowResult(r, false));
            }
            // The flag matters just above the limit: 1,000 records pass without it, while 1,001
            // are held until it is set.
            f.session.largeBatchConfirmed = confirmLarge;
        };
    };
    VisualFormField confirmed;
    confirmed.id = "v1";
    confirmed.label = "Name";
    confirmed.isConfirmed = true;
    // Its confirmation flag stays at the default, and the case using it expects such a field not
    // to count as fillable.
    VisualFormField unconfirmed;
    unconfirmed.id = "v2";
    unconfirmed.label = "City";

    // Sentences are compared as an untranslated pattern plus its arguments, so the "%@" stays in
    // the text and the value is checked beside it.
    const std::vector<Case> cases = {
        {"task step without a task", std::nullopt, Step::task, nothing, false, {}},
        {"task step with a task", Task::generate, Step::task, nothing, true, {}},
        {"generate without a template",
         Task::generate,
         Step::template_,
         nothing,
         false,
         {"Choose a PDF or DOCX template with supported fields.", {}}},
        {"generate with AcroForm fields", Task::generate, Step::template_, pdfWithFields, true, {}},
        {"generate with confirmed Visual Fields",
         Task::generate,
         Step::template_,
         flatPdf({confirmed, confirmed}),
         true,
         {}},
        {"generate with only unconfirmed Visual Fields",
         Task::generate,
         Step::template_,
         flatPdf({unconfirmed}),
         false,
         {"Choose a PDF or DOCX template with supported fields.", {}}},
        {"generate with a DOCX with fields",
         Task::generate,
         Step::template_,
         docxOnly(true),
         true,
         {}},
        {"generate with a DOCX without fields",
         Task::generate,
         Step::template_,
         docxOnly(false),
         false,
         {"Choose a PDF or DOCX template with supported fields.", {}}},
        {"recover with only a DOCX",
         Task::recover,
         Step::template_,
         docxOnly(true),
         false,
         {"Choose an AcroForm PDF with interactive fields.", {}}},
        {"recover with a flat PDF",
         Task::recover,
         Step::template_,
         flatPdf({confirmed}),
         false,
         {"Choose an AcroForm PDF with interactive fields.", {}}},
        {"recover with AcroForm fields", Task::recover, Step::template_, pdfWithFields, true, {}},
        {"data without a table",
         Task::generate,
         Step::data,
         pdfWithFields,
         false,
         {"Import at least one record.", {}}},
        {"data while the dry run runs",
         Task::generate,
         Step::data,
         withTable(3, [](WizardFixture& f) { f.session.isValidating = true; }),
         false,
         {"Checking imported data before generation.", {}}},
        {"data with error rows",
         Task::generate,
         Step::data,
         withTable(3,
                   [](WizardFixture& f) {
                       // Rows 1 and 3 of the three have an error, hence the "2" in the expected
                       // sentence.
                       f.session.validationRows = {rowResult(1, true), rowResult(2, false),
                                                   rowResult(3, true)};
                   }),
         false,
         {"Correct the %@ records with data errors, then import the source table again.", {"2"}}},
        {"data with records", Task::generate, Step::data, withTable(3, nothing), true, {}},
        {"recover data without PDFs",
         Task::recover,
         Step::data,
         pdfWithFields,
         false,
         {"Select at least one completed PDF.", {}}},
        {"recover data with a compatibility message",
         Task::recover,
         Step::data,
         [&](WizardFixture& f) {
             // A compatibility message is passed on word for word as the reason, ahead of the
             // sentence about selecting a PDF, although none is selected here either.
             pdfWithFields(f);
             f.session.recoveryCompatibilityMessage = "Only 2 of 5 fields match.";
         },
         false,
         {"Only 2 of 5 fields match.", {}}},
        {"review with two required fields unmapped and a column used twice",
         Task::generate,
         Step::review,
         withTable(3,
                   [](WizardFixture& f) {
                       // Two faults at once: both required fields lack a column, and "Name" is
                       // used by x and y. The missing fields are named first, in alphabetical
                       // order and not in mapping order, so the result is "Email, Name".
                       f.session.mappings = {{"0_name", "name", "Name", "", 0, {}},
                                             {"0_mail", "mail", "Email", "", 0, {}},
                                             {"x", "x", "X", "Name", 1.0, {}},
                                             {"y", "y", "Y", "Name", 1.0, {}}};
                   }),
         false,
         {"Map required fields: %@.", {"Email, Name"}}},
        {"review with a column used twice",
         Task::generate,
         Step::review,
         withTable(3,
                   [](WizardFixture& f) {
                       // Both required fields have a column now, so the double use of "Email" is
                       // what remains to be reported.
                       f.session.mappings = {{"0_name", "name", "Name", "Email", 1.0, {}},
                                             {"0_mail", "mail", "Email", "Email", 1.0, {}}};
                   }),
         false,
         {"Use each source column only once: %@.", {"Email"}}},
        {"review of 1,000 records",
         Task::generate,
         Step::review,
         withTable(1000, reviewReady(false)),
         true,
         {}},
        {"review of 1,001 records unconfirmed",
         Task::generate,
         Step::review,
         withTable(1001, reviewReady(false)),
         false,
         {"Confirm the large batch summary before generating.", {}}},
        {"review of 1,001 records confirmed",
         Task::generate,
         Step::review,
         withTable(1001, reviewReady(true)),
         true,
         {}},
        {"review before the dry run",
         Task::generate,
         Step::review,
         withTable(3,
                   [](WizardFixture& f) {
                       // The mappings are complete, but there are no dry-run rows yet, and that
                       // alone keeps the review closed.
                       f.session.mappings = {{"0_name", "name", "Name", "Name", 1.0, {}},
                                             {"0_mail", "mail", "Email", "Email", 1.0, {}}};
                   }),
         false,
         {"Choose at least one field to fill and resolve mappings before generating.", {}}},
        {"recover review without columns",
         Task::recover,
         Step::review,
         [&](WizardFixture& f) {
             // The inputs are marked as matching the template, so that the missing columns are
             // what the reason speaks of.
             pdfWithFields(f);
             f.session.recoveryInputsMatchTemplate = true;
         },
         false,
         {"Choose at least one recovered column to export.", {}}},
        {"run step", Task::generate, Step::run, nothing, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WizardFixture f;
        c.arrange(f);
        f.session.draft.task = c.task;
        f.session.draft.step = c.step;
        EXPECT_EQ(f.frame->canAdvance(), c.canAdvance);
        // While nothing is running, the button's state and the permission to advance have to
        // agree.
        EXPECT_EQ(f.frame->isPrimaryEnabled(), c.canAdvance);
        const auto reason = f.frame->blockingReason();
        if (c.reason.english.empty()) {
            EXPECT_FALSE(reason) << reason->english;
        } else {
            // A missing reason ends the whole test here, because the next line dereferences it.
            ASSERT_TRUE(reason);
            EXPECT_EQ(*reason, c.reason);
        }
    }
}

TEST(BusinessWizardFrameModel, WalksForwardAndBackOneStepAtATime)
{
    WizardFixture f;
    // Back on the first step has nowhere to go and must leave the step alone.
    f.frame->back();
    EXPECT_EQ(f.session.draft.step, Step::task);
    f.frame->advance(); // no task yet
    EXPECT_EQ(f.session.draft.step, Step::task);
    // With no template and no data there is nothing to lose, so the task is taken at once without
    // a confirmation.
    f.frame->requestTaskChange(Task::generate);
    f.frame->advance();
    EXPECT_EQ(f.session.draft.step, Step::template_);
    f.frame->advance(); // no template
    EXPECT_EQ(f.session.draft.step, Step::template_);
    f.openPdf({test::textField("0_name", "name", "Name")});
    f.frame->advance();
    EXPECT_EQ(f.session.draft.step, Step::data);
    // The table is put straight into the session in place of an import; going back must not drop
    // it.
    f.session.table = std::make_shared<const BatchDataTable>(test::tableOf({"Name"}, 2));
    f.frame->back();
    EXPECT_EQ(f.session.draft.step, Step::template_);
    EXPECT_TRUE(f.session.table) << "going back keeps the data";

    int runs = 0;
    // The hook takes the place of the real run and counts its calls.
    f.frame->laterSteps.run = [&runs] { ++runs; };
    f.session.draft.step = Step::run;
    // On the last step the primary button starts the run instead of moving on, so the hook fires
    // once and the step stays.
    f.frame->advance();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(f.session.draft.step, Step::run);
}

TEST(BusinessWizardFrameModel, LeavingTheDataStepFillsTheMappingsOnce)
{
    WizardFixture f;
    f.session.draft.task = Task::generate;
    f.openPdf(
        {test::textField("0_name", "name", "Name"), test::textField("0_mail", "mail", "Email")});
    f.session.draft.step = Step::data;
    f.session.table = std::make_shared<const BatchDataTable>(test::tableOf({"Name", "Email"}, 2));
    // Leaving the data step with no mappings yet is what triggers the automatic mapping.
    f.frame->advance();
    ASSERT_EQ(f.session.draft.step, Step::review);
    ASSERT_EQ(f.session.mappings.size(), 2u);
    EXPECT_EQ(f.session.mappings[0].sourceColumn, "Name");
    // The mappings exist in the session, in the draft and at the host. All three have to carry the
    // same list after the automatic mapping.
    EXPECT_EQ(f.session.draft.mappings, f.session.mappings);
    EXPECT_FALSE(f.session.mappingTemplateMessage);
    ASSERT_FALSE(f.reportedMappings.empty());
    EXPECT_EQ(f.reportedMappings.back(), f.session.mappings);

    // The user clears a column by hand. The entry stays in the list with an empty column, so the
    // list is not empty and the second pass must not map the field again.
    f.frame->review().setMappingSelection("0_name", "");
    f.frame->back();
    f.frame->advance();
    EXPECT_EQ(f.frame->review().mappingSelection("0_name"), "") << "mappings present: kept";
}

TEST(BusinessWizardFrameModel, TaskChoiceAsksFirstWhenWorkWouldBeLost)
{
    WizardFixture f;
    f.frame->requestTaskChange(Task::generate);
    EXPECT_EQ(f.session.draft.task, Task::generate);
    EXPECT_EQ(f.reportedTasks, std::vector<Task>{Task::generate});
    // Choosing the current task again must not reach the host a second time, hence still one
    // report.
    f.frame->requestTaskChange(Task::generate);
    EXPECT_EQ(f.reportedTasks.size(), 1u) << "the chosen task again changes nothing";

    f.openPdf({test::textField("0_name", "name", "Name")});
    f.session.table = std::make_shared<const BatchDataTable>(test::tableOf({"Name"}, 2));
    f.session.draft.step = Step::data;
    // A template and a table are now in place, so the request is parked as pending and the current
    // task stays until it is confirmed.
    f.frame->requestTaskChange(Task::recover);
    EXPECT_EQ(f.view().pendingTaskChange, Task::recover);
    // Cancelling clears the pending request and nothing else: the task and the table are as they
    // were.
    f.frame->cancelPendingTaskChange();
    EXPECT_FALSE(f.view().pendingTaskChange);
    EXPECT_EQ(f.session.draft.task, Task::generate);
    EXPECT_TRUE(f.session.table);

    f.frame->requestTaskChange(Task::recover);
    // Confirming takes the new task, drops the table and goes back to the first step. The host
    // hears of the task and also gets an empty mapping list, so that it does not keep the old one.
    f.frame->confirmPendingTaskChange();
    EXPECT_EQ(f.session.draft.task, Task::recover);
    EXPECT_EQ(f.session.draft.step, Step::task);
    EXPECT_FALSE(f.session.table);
    EXPECT_FALSE(f.view().pendingTaskChange);
    EXPECT_EQ(f.reportedTasks.back(), Task::recover);
    EXPECT_TRUE(f.reportedMappings.back().empty());
}

TEST(BusinessWizardFrameModel, AnOpenTemplateMakesEvenTheFirstChoiceAsk)
{
    WizardFixture f;
    f.openPdf({test::textField("0_name", "name", "Name")});
    // No task was chosen before, and on a bare session the same request is taken at once. The open
    // template by itself counts as work that could be lost.
    f.frame->requestTaskChange(Task::generate);
    EXPECT_EQ(f.view().pendingTaskChange, Task::generate);
    EXPECT_FALSE(f.session.draft.task);
}

TEST(BusinessWizardFrameModel, StartNewReturnsToTheTaskStepWithNoTask)
{
    WizardFixture f;
    f.session.draft.task = Task::recover;
    f.session.draft.step = Step::run;
    f.view().resultMessage = "Recovered 3 PDFs.";
    f.view().didCompleteRun = true;
    f.frame->startNew();
    // The task was set directly above, which reports nothing, so this single entry comes from
    // starting anew. The host is told the task just left, while the draft ends up with none.
    EXPECT_EQ(f.reportedTasks, std::vector<Task>{Task::recover});
    EXPECT_FALSE(f.session.draft.task);
    EXPECT_EQ(f.session.draft.step, Step::task);
    EXPECT_FALSE(f.view().resultMessage);
    EXPECT_FALSE(f.view().didCompleteRun);
}

// Nothing but Back and the workflow choice leads to another step; while a run or a repeated
// export is under way neither moves, so the run's progress and Cancel stay in sight.
TEST(BusinessWizardFrameModel, ARunUnderWayKeepsTheWorkflowWhereItIs)
{
    WizardFixture f;
    f.session.draft.task = Task::generate;
    f.openPdf({test::textField("0_name", "name", "Name")});
    f.session.table = std::make_shared<const BatchDataTable>(test::tableOf({"Name"}, 2));
    f.session.draft.step = Step::run;
    // This flag alone sets the lock; the rest of the session would allow moving back.
    f.view().isRunning = true;
    EXPECT_TRUE(f.frame->isWorkflowLocked());
    EXPECT_FALSE(f.frame->isBackEnabled());
    f.frame->back();
    EXPECT_EQ(f.session.draft.step, Step::run);

    // Reached through the header's "Resume Export" on the task step as well.
    f.session.draft.step = Step::task;
    // The request is dropped, not parked: left pending, it could be confirmed once the run is
    // over.
    f.frame->requestTaskChange(Task::recover);
    EXPECT_FALSE(f.view().pendingTaskChange);
    f.view().pendingTaskChange = Task::recover; // asked before the export started
    // A question that was already open when the run began must not get through either, so
    // confirming checks the lock again. Starting anew is held in the same way.
    f.frame->confirmPendingTaskChange();
    f.frame->startNew();
    EXPECT_EQ(f.session.draft.task, Task::generate);
    EXPECT_TRUE(f.session.table) << "nothing was reset";
    EXPECT_TRUE(f.reportedTasks.empty());

    // With the flag cleared the lock is gone at once, and Back leads from the run to the review.
    f.view().isRunning = false;
    f.session.draft.step = Step::run;
    EXPECT_TRUE(f.frame->isBackEnabled());
    f.frame->back();
    EXPECT_EQ(f.session.draft.step, Step::review);
}

// Errors on fields the mapping leaves without a column come from the mapping: they never hold
// the way to the review step, where the mapping is made; errors in the data itself still do.
TEST(BusinessWizardFrameModel, OnlyTheDataItselfHoldsTheDataStep)
{
    WizardFixture f;
    f.session.draft.task = Task::generate;
    f.openPdf({test::textField("name", "name", "Name"), test::textField("zip", "zip", "Zip")});
    f.session.table = std::make_shared<const BatchDataTable>(test::tableOf({"Full"}, 2));
    f.session.draft.step = Step::data;
    // An empty column with score 0 is how a field without a source is written; both fields start
    // that way.
    f.session.mappings = {{"name", "name", "Name", "", 0, {}}, {"zip", "zip", "Zip", "", 0, {}}};
    const auto issueOn = [](std::int64_t number, std::string field) {
        BatchRowResult row;
        row.rowNumber = number;
        row.issues.push_back({std::move(field), "error", "Name is required"});
        return row;
    };
    // Both rows have an error, but on "name", which has no column. The count of data errors is
    // therefore 0, not 2.
    f.session.validationRows = {issueOn(1, "name"), issueOn(2, "name")};
    EXPECT_EQ(f.frame->dataErrorRowCount(), 0u);
    EXPECT_TRUE(f.frame->canAdvance());
    EXPECT_FALSE(f.frame->blockingReason());
    // The panel gets the same set of unfilled fields that the frame works with. Otherwise it could
    // report errors while the step lets the user pass.
    const auto panel = BusinessDryRunValidation::panel(false, f.session.validationRows,
                                                       f.frame->review().unfilledFieldIDs());
    EXPECT_EQ(panel.kind, BusinessDryRunValidation::Panel::Kind::ready);
    EXPECT_EQ(panel.errorRowCount, 0);
    f.frame->advance();
    EXPECT_EQ(f.session.draft.step, Step::review);
    // The review names the field to map (the PDF does not flag it required; the form's rules do),
    // offers it among the mappings that need attention, and says "ready" nowhere.
    EXPECT_FALSE(f.frame->canAdvance());
    EXPECT_EQ(f.frame->blockingReason(), (BusinessWizardText{"Map required fields: %@.", {"Name"}}))
        << "new data would not help";
    const auto attention = f.frame->review().reviewAttention();
    // "zip" has no column either, but no error names it, so "name" is the one entry listed.
    ASSERT_EQ(attention.size(), 1u);
    EXPECT_EQ(attention[0].fieldID, "name");
    EXPECT_EQ(f.frame->stepState(Step::review), State::blocked);
    // Mapping "zip" gives the review something to report on, yet "name" is still open, so the
    // result must ask for attention.
    f.session.mappings[1].sourceColumn = "Full";
    f.session.mappings[1].score = 1.0;
    const auto readiness = f.frame->review().mappingReadiness();
    ASSERT_TRUE(readiness);
    EXPECT_TRUE(readiness->needsAttention);
    // Taken back, so that "Full" is not used twice when "name" gets it below.
    f.session.mappings[1].sourceColumn.clear();
    f.session.mappings[1].score = 0;

    // With a column, the same error is the data's.
    f.session.draft.step = Step::data;
    f.session.mappings[0].sourceColumn = "Full";
    f.session.mappings[0].score = 1.0;
    // The rows are the same as before and count as 2 now, because "name" has a column and its
    // value comes from the data.
    EXPECT_EQ(f.frame->dataErrorRowCount(), 2u);
    EXPECT_FALSE(f.frame->canAdvance());
    EXPECT_EQ(f.frame->blockingReason(),
              (BusinessWizardText{
                  "Correct the %@ records with data errors, then import the source table again.",
                  {"2"}}));
}

// The counts read on the worker with a dry run's rows serve only the mapping and the dry run they
// were read for: after a mapping change or another dry run the rows are read again.
TEST(BusinessWizardFrameModel, ADryRunSummaryCountsOnlyForItsOwnMappingAndRun)
{
    WizardFixture f;
    f.session.draft.task = Task::generate;
    f.openPdf({test::textField("name", "name", "Name")});
    f.session.table = std::make_shared<const BatchDataTable>(test::tableOf({"Full"}, 2));
    f.session.draft.step = Step::data;
    f.session.mappings = {{"name", "name", "Name", "Full", 1.0, {}}};
    BatchRowResult row;
    row.issues.push_back({"name", "error", "Name is required"});
    f.session.validationRows = {row, row};
    f.view().validationToken = "run";
    // The empty set says that no field lacked a column when the rows were counted, which fits the
    // mapping above.
    auto summary = BusinessDryRunValidation::summarize(f.session.validationRows, {});
    // The summary's token has to equal the view's current one, or the summary is not used.
    summary.validationToken = "run";
    f.session.validationSummary =
        std::make_shared<const BusinessDryRunValidation::Summary>(std::move(summary));
    ASSERT_TRUE(f.frame->dryRunSummary(f.frame->review().unfilledFieldIDs()));
    EXPECT_EQ(f.frame->dataErrorRowCount(), 2u);
    EXPECT_FALSE(f.frame->canAdvance());

    // The field loses its column: its errors become the mapping's.
    f.session.mappings[0].sourceColumn.clear();
    f.session.mappings[0].score = 0;
    // The unfilled fields are now "name" instead of none, so the summary no longer fits. The count
    // is taken from the rows again and falls from 2 to 0.
    EXPECT_FALSE(f.frame->dryRunSummary(f.frame->review().unfilledFieldIDs()));
    EXPECT_EQ(f.frame->dataErrorRowCount(), 0u);
    // The error does not vanish; it moves to the mapping's side, where the review can ask for the
    // field.
    EXPECT_EQ(f.frame->mappingErrorFieldIDs(), std::set<std::string>{"name"});
    EXPECT_TRUE(f.frame->canAdvance());

    // Mapped again, but under another dry run's token: not this summary either.
    f.session.mappings[0].sourceColumn = "Full";
    f.session.mappings[0].score = 1.0;
    // The mapping fits the summary again, so the token is the one thing that differs, and it is
    // enough to rule the summary out.
    f.view().validationToken = "newer";
    EXPECT_FALSE(f.frame->dryRunSummary(f.frame->review().unfilledFieldIDs()));
    // The answer is still right without a summary, because the rows themselves are read.
    EXPECT_EQ(f.frame->dataErrorRowCount(), 2u);
}

// Another template after a mapping: the old template's mapping and dry-run errors never hold the
// data step; the kept table is mapped to the new fields and checked again.
TEST(BusinessWizardFrameModel, ANewTemplateMapsAndChecksTheKeptTableAgain)
{
    WizardFixture f;
    f.session.draft.task = Task::generate;
    f.openPdf({test::textField("0_ssn", "ssn", "SSN")});
    f.session.draft.step = Step::data;
    f.session.table = std::make_shared<const BatchDataTable>(test::tableOf({"Name"}, 2));
    f.frame->review().setReviewMappings({{"0_ssn", "ssn", "SSN", "Name", 1.0, {}}});
    const auto tooLong = [](std::int64_t number) {
        BatchRowResult row;
        row.rowNumber = number;
        row.issues.push_back({"0_ssn", "error", "Value exceeds this PDF field's maximum length."});
        return row;
    };
    f.session.validationRows = {tooLong(1), tooLong(2)};
    f.session.recoveryURLs = {f.folder / "done.pdf"};
    f.view().resultMessage = "Done.";
    // Makes sure that the old errors really block the step; otherwise being able to advance later
    // would prove nothing.
    ASSERT_FALSE(f.frame->canAdvance());
    int dryRuns = 0;
    // Set after the first template is open, so the count covers just the template changes that
    // follow.
    f.frame->laterSteps.refreshValidation = [&] { ++dryRuns; };

    f.openPdf({test::textField("0_ssn", "ssn", "SSN")}); // same file: nothing happens
    EXPECT_EQ(f.session.validationRows.size(), 2u);
    EXPECT_EQ(dryRuns, 0);

    f.openPdf({test::textField("1_name", "name", "Name")}, "other.pdf");
    // The field of the new template is matched to the "Name" column of the table that was kept;
    // nothing of the old mapping is carried over.
    ASSERT_EQ(f.session.mappings.size(), 1u);
    EXPECT_EQ(f.session.mappings[0].fieldID, "1_name");
    EXPECT_EQ(f.session.mappings[0].sourceColumn, "Name");
    EXPECT_EQ(f.session.draft.mappings, f.session.mappings);
    ASSERT_FALSE(f.reportedMappings.empty());
    EXPECT_EQ(f.reportedMappings.back(), f.session.mappings) << "the host has the new mapping";
    EXPECT_EQ(dryRuns, 1) << "checked again for the new template";
    // The hook produces no rows, so an empty list shows that the old ones were cleared and not
    // merely replaced.
    EXPECT_TRUE(f.session.validationRows.empty()) << "the old template's errors are gone";
    EXPECT_TRUE(f.frame->canAdvance());
    EXPECT_FALSE(f.frame->blockingReason());
    // Results and selected PDFs belonged to the old template, so they go. The table and the
    // current step do not depend on it and stay.
    EXPECT_TRUE(f.session.recoveryURLs.empty());
    EXPECT_FALSE(f.view().resultMessage);
    EXPECT_TRUE(f.session.table);
    EXPECT_EQ(f.session.draft.step, Step::data);

    // Without a table there is nothing to map.
    f.frame->data().clearImportedData();
    f.openPdf({test::textField("0_ssn", "ssn", "SSN")}, "third.pdf");
    EXPECT_TRUE(f.session.mappings.empty());
    // Still 1: without records no further dry run is asked for.
    EXPECT_EQ(dryRuns, 1);
}

// The run fills the template as it was opened; a file replaced or edited since is said before the
// run, and its fingerprint never stands for the bytes filled.
TEST(BusinessWizardFrameModel, ATemplateFileChangedSinceOpeningIsSaid)
{
    const std::string opened = "%PDF-1.7 W-9";
    struct Case {
        std::string_view name;
        std::optional<std::string> fileNow;
        bool isSaid;
    };
    // The removed file is the special case: there is nothing on disk to compare with, and the run
    // does not need the file, so no sentence is expected.
    const Case cases[] = {
        {"unchanged", opened, false},
        {"replaced by another form", std::string("%PDF-1.7 W-4"), true},
        {"removed", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WizardFixture f;
        f.folder.write("w9-template.pdf", opened);
        BusinessWizardInputs in;
        in.document = WizardFixture::pdfStandIn();
        in.templateURL = f.folder / "w9-template.pdf";
        // The fingerprint is taken from the bytes as opened, before the file on disk is touched.
        in.templateFingerprint = BusinessPackageArchive::templateFingerprint(opened);
        f.frame->setInputs(std::move(in));
        if (c.fileNow) {
            f.folder.write("w9-template.pdf", *c.fileNow);
        } else {
            std::filesystem::remove(f.folder / "w9-template.pdf");
        }
        const auto sentence = f.frame->templateChangedOnDiskSentence();
        EXPECT_EQ(sentence.has_value(), c.isSaid);
        if (sentence) {
            EXPECT_NE(sentence->find("\"w9-template.pdf\" was changed on disk"), std::string::npos)
                << *sentence;
        }
        // Whatever happened to the file, the active fingerprint has to remain that of the opened
        // bytes, since those are the ones that get filled.
        EXPECT_EQ(f.frame->activeTemplateFingerprint(),
                  BusinessPackageArchive::templateFingerprint(opened));
    }
}

TEST(BusinessWizardFrameModel, StepMarkersReportImportFindingsAndReviewReadiness)
{
    WizardFixture f;
    f.session.draft.task = Task::generate;
    f.openPdf({test::textField("0_name", "name", "Name")});
    f.session.table = std::make_shared<const BatchDataTable>(test::tableOf({"Name"}, 2));
    f.session.draft.step = Step::data;
    EXPECT_EQ(f.frame->stepState(Step::task), State::complete);
    EXPECT_EQ(f.frame->stepState(Step::data), State::current);
    EXPECT_EQ(f.frame->stepState(Step::review), State::upcoming);

    f.session.importDiagnostics = {
        {SpreadsheetDiagnosticSeverity::warning, "Row 30 skipped.", std::nullopt, std::nullopt}};
    // The warning takes the place of the "current" marker on the same step, but it does not hold
    // the user back.
    EXPECT_EQ(f.frame->stepState(Step::data), State::warning);
    EXPECT_TRUE(f.frame->canAdvance()) << "findings only inform";
    f.session.importDiagnostics.push_back({SpreadsheetDiagnosticSeverity::error,
                                           "Formula without value.", std::nullopt, std::nullopt});
    // Moves past data and review, so that both are judged as steps already behind the user.
    f.session.draft.step = Step::run;
    // With a warning and an error both present, the error decides the marker.
    EXPECT_EQ(f.frame->stepState(Step::data), State::blocked) << "also once passed";
    EXPECT_EQ(f.frame->stepState(Step::review), State::blocked) << "no dry run yet";
    EXPECT_EQ(BusinessWizardStepStates::accessibilityValue(State::blocked), "Blocked");
    EXPECT_EQ(BusinessWizardStepStates::systemImage(State::warning), "exclamationmark");
    // The current step has no symbol, which is why an empty name is expected.
    EXPECT_EQ(BusinessWizardStepStates::systemImage(State::current), "");
}

} // namespace
} // namespace orvane::app
