// Runs under `make tsan` too: the load is prepared on a worker while the GUI thread keeps using
// the store, so a report here is a real race.

#include "app/workspace/ExportFlow.h"
#include "app/workspace/FieldDataImportFlow.h"
#include "app/workspace/FormWorkspaceStoreBridge.h"
#include "app/workspace/ProfileApplyFlow.h"
#include "app/workspace/ValidationReviewFlow.h"
#include "app/workspace/WorkspaceBarsState.h"
#include "core/workspace/WorkspaceFixture.h"

#include "FlowFixture.h"

#include <QCoreApplication>

#include <algorithm>

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

// While a form of 400 fields is prepared on a worker, the flows keep reviewing, exporting,
// importing and editing on the GUI thread. All of it must land on the seven-field form, until the
// new one replaces it in a single step.
TEST(FormWorkspaceStoreBridge, FlowsDuringALoadActOnTheOpenFormUntilTheNewOneIsAdoptedWhole)
{
    orvane::test::WorkspaceHarness workspace;
    FormWorkspaceStoreBridge bridge(workspace.makeStore());
    FormWorkspaceStore& store = bridge.store();
    const auto seven = workspace.writeForm(orvane::test::sevenFieldForm(), "seven.pdf");
    // Loaded directly through the store, so this form is already open when the bridge's load
    // starts.
    store.load(seven);
    const std::string nameID = orvane::test::fieldNamed(store, "name").id;

    orvane::test::RecordingWriter writer;
    app::test::FakeWindowPanels panels;
    panels.chosenFile = workspace.dir / "out.fdf";
    const auto csv = workspace.dir / "values.csv";
    // The temporary stream closes at the end of the statement, so the file is complete before an
    // import reads it.
    std::ofstream(csv) << "name,color\nGrace,Red\n";
    ExportFlow exports(store, panels, writer);
    ValidationReviewFlow review(store);
    ProfileApplyFlow profileApply(store, workspace.profiles);
    FieldDataImportFlow import(store, panels);

    const auto large =
        workspace.writeForm(orvane::test::PdfFixtureBuilder::generatedForm(400, 40), "large.pdf");
    bool done = false;
    std::optional<FormLoadSummary> summary;
    // The callbacks write to locals of this test by reference. The loop below does not end until
    // one of them has run. A failed load sets done but no summary, which the assertion after the
    // loop reports.
    bridge.load(
        large,
        [&](FormLoadSummary s) {
            summary = std::move(s);
            done = true;
        },
        [&](std::string) { done = true; });
    ASSERT_TRUE(bridge.isLoading());

    int rounds = 0;
    // done changes only while events are handled, which is the last step of a round. Each round's
    // edits are therefore made before the new form is adopted.
    while (!done) {
        review.runReviewFromWorkflow();
        review.dismissValidationResult();
        exports.requestExport(ExportAction::fdf);
        exports.cancelExportReview();
        import.inspectFieldDataFile(csv);
        import.dismissReview();
        // Each round writes a different value, so the snapshot can show which edit was saved last.
        store.updateField(nameID, "Ada " + std::to_string(rounds));
        store.selectNextRequired();
        store.selectNextIssue();
        ++rounds;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ASSERT_TRUE(summary) << "the large form opened";
    EXPECT_GT(rounds, 0);
    EXPECT_FALSE(bridge.isLoading());

    // The new form came in whole: its fields, no issue left over from the old one.
    EXPECT_EQ(store.sourceURL(), large);
    EXPECT_EQ(store.fields().size(), 400u);
    EXPECT_EQ(bridge.fields().size(), 400u);
    // An issue left from the old form would carry a field id that the new form does not have.
    for (const ValidationIssue& issue : store.validationIssues()) {
        EXPECT_TRUE(
            std::any_of(store.fields().begin(), store.fields().end(),
                        [&](const PDFFormField& field) { return field.id == issue.fieldID; }))
            << issue.fieldID;
    }
    // The edits made meanwhile went to the old form's snapshot, none to the new one's.
    EXPECT_FALSE(workspace.autosave().loadSnapshot(large));
    const auto saved = workspace.autosave().loadSnapshot(seven);
    ASSERT_TRUE(saved);
    const auto name = std::find_if(saved->fieldValues.begin(), saved->fieldValues.end(),
                                   [&](const auto& value) { return value.fieldID == nameID; });
    ASSERT_NE(name, saved->fieldValues.end());
    // rounds was raised after the last edit: after three rounds it is 3 and the last value is "Ada
    // 2".
    EXPECT_EQ(name->value, "Ada " + std::to_string(rounds - 1));
}

// The inputs describe a partly filled form with issues and a profile, so loading is what has to
// switch the entries off.
TEST(WorkspaceBarsState, ALoadDisablesEveryEntryAndMenu)
{
    WorkspaceBarsInputs inputs;
    inputs.hasDocument = true;
    inputs.fieldCount = 7;
    inputs.filledCount = 3;
    inputs.requiredUnfilledCount = 1;
    inputs.validationIssueCount = 2;
    inputs.profiles = {{"p1", "Home", 0}};
    inputs.loading = true;

    const WorkspaceBarsState state = WorkspaceBarsState::make(inputs);
    EXPECT_FALSE(state.isHomeEnabled);
    EXPECT_FALSE(state.isModeSwitchEnabled);
    EXPECT_FALSE(state.isOpenEnabled);
    EXPECT_FALSE(state.isDownloadEnabled);
    EXPECT_FALSE(state.isFillEnabled);
    EXPECT_FALSE(state.isVisualFieldsEnabled);
    EXPECT_FALSE(state.isReviewEnabled);
    EXPECT_FALSE(state.isExportEnabled);
    for (const auto* menu : {&state.fillMenu, &state.reviewMenu, &state.exportMenu}) {
        // An empty menu would pass the loop below without checking anything.
        ASSERT_FALSE(menu->empty());
        for (const ToolbarMenuEntry& entry : *menu) {
            EXPECT_FALSE(entry.isEnabled) << entry.title;
        }
    }

    // Only this flag changes between the two states, so it alone accounts for the entries being
    // enabled again.
    inputs.loading = false;
    const WorkspaceBarsState idle = WorkspaceBarsState::make(inputs);
    EXPECT_TRUE(idle.isOpenEnabled);
    EXPECT_TRUE(idle.isExportEnabled);
    EXPECT_TRUE(idle.reviewMenu.front().isEnabled) << "Next Required";
}

} // namespace
} // namespace orvane::app
