/*
 * Runs the workspace's alerts and its export review sheet from request to result, with fake panels
 * in place of real dialogs. A test first sets the answer or the chosen file, then makes the
 * request, and afterwards reads the store, the recorded alerts and save requests, or the collected
 * errors. The harness ties the flows to a store through its bridge, and the review sheet is found
 * as a child of the harness window.
 */
#include "app/workspace/PersonalWorkspaceFlows.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWidget>

#include <gtest/gtest.h>

#include "FlowFixture.h"
#include "app/profiles/FormProfileStoreBridge.h"
#include "app/workspace/ExportReviewSheet.h"
#include "app/workspace/FormWorkspaceStoreBridge.h"
#include "core/workspace/FormOutputWriting.h"

namespace orvane::app {
namespace {

// The flows are declared last because they are built on the bridge, profiles, panels, writer and
// window above; they are also destroyed first, while those still exist.
struct FlowsHarness {
    test::WorkspaceHarness workspace;
    FormWorkspaceStoreBridge bridge{workspace.makeStore()};
    // A reference into the bridge, which has to outlive it.
    FormWorkspaceStore& store = bridge.store();
    FormProfileStoreBridge profiles{workspace.profiles};
    test::FakeWindowPanels panels;
    DirectFormOutputWriter writer;
    QWidget window;
    // Gathers what the flows report through their error callback, so a test can check that a step
    // raised exactly one error or none.
    QStringList errors;
    PersonalWorkspaceFlows flows{
        bridge, profiles, {panels, writer}, &window, [this](const QString& message) {
            errors << message;
        }};

    void open(const test::PdfFixtureBuilder& form)
    {
        // Goes through a file on disk, so the store loads the form as it would a user's PDF.
        store.load(workspace.writeForm(form, "My Form.pdf"));
    }
    std::string id(std::string_view fieldName) const
    {
        return test::WorkspaceHarness::idIn(store, fieldName);
    }

    // The review sheet of a flattened export, over a form whose empty name is required.
    ExportReviewSheet* reviewSheetWithIssues()
    {
        open(test::taxLikeForm(orvane::test::PdfFixtureBuilder::required));
        flows.exports().requestExport(ExportAction::flattenedPDF);
        // Null when no sheet opened, so callers assert it before use.
        return window.findChild<ExportReviewSheet*>();
    }
    // The issue rows the sheet shows once the rows it dropped are gone.
    static QList<QPushButton*> issueRows(ExportReviewSheet& sheet)
    {
        // Rows dropped with deleteLater stay children of the sheet until their deferred delete is
        // handled, and no event loop runs here to do that. Without this call old and new rows
        // would be counted together.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return sheet.findChildren<QPushButton*>(QStringLiteral("issueRow"));
    }
};

using Alert = WindowPanels::Alert;

// Return in "Load profile values?" fills only the safe values; Escape fills nothing; the
// sensitive values need their own button.
TEST(PersonalWorkspaceFlows, ReturnInTheProfileAlertAppliesNothingSensitive)
{
    FlowsHarness h;
    h.open(test::taxLikeForm());
    const FormProfile profile = h.workspace.profiles.saveProfile(
        "Jane", FormProfileType::personal,
        {{"city", "City", "Springfield", false, test::fixedNow()},
         {"bank_account", "Bank Account Number", "000123456", true, test::fixedNow()}});
    // Looks the field up again on each call, so it gives the value after the latest fill.
    const auto value = [&h](std::string_view name) { return h.store.field(h.id(name))->value; };

    // The answer is the index of a button, and the alert itself says which index Escape and Return
    // stand for.
    h.panels.answerAlert = [](const Alert& alert) { return alert.escapeButton; };
    h.flows.profileApply().requestApplyProfile(profile);
    EXPECT_EQ(value("city"), "");

    h.panels.answerAlert = [](const Alert& alert) { return alert.defaultButton; };
    h.flows.profileApply().requestApplyProfile(profile);
    EXPECT_EQ(value("city"), "Springfield");
    // The sensitive account number is left out although the profile has it.
    EXPECT_EQ(value("account"), "");

    const auto alerts = h.panels.alertsNamed(QStringLiteral("profileApplyAlert"));
    ASSERT_EQ(alerts.size(), 2u);
    const Alert& asked = alerts.back();
    // Both indexes are optional, so they are checked before being dereferenced as positions in the
    // button list.
    ASSERT_TRUE(asked.defaultButton);
    ASSERT_TRUE(asked.escapeButton);
    EXPECT_EQ(asked.buttons[*asked.defaultButton].title, QStringLiteral("Apply Safe Fields"));
    EXPECT_EQ(asked.buttons[*asked.escapeButton].title, QStringLiteral("Cancel"));

    // This button is neither the default nor the escape one, so it has to be picked by its title.
    h.panels.answerAlert = [](const Alert& alert) {
        return test::FakeWindowPanels::buttonTitled(alert,
                                                    QStringLiteral("Include Sensitive Fields"));
    };
    h.flows.profileApply().requestApplyProfile(profile);
    // The profile's bank_account value lands in the field named account, so the match does not
    // need equal names.
    EXPECT_EQ(value("account"), "000123456");
}

// Return and Escape in "Clear all field values?" keep the values; only the button clears.
TEST(PersonalWorkspaceFlows, ReturnInTheClearAlertClearsNothing)
{
    FlowsHarness h;
    int cleared = 0;
    // Asked once before any answer is set, which must not clear either.
    h.flows.confirmClearAll([&cleared] { ++cleared; });
    h.panels.answerAlert = [](const Alert& alert) { return alert.escapeButton; };
    h.flows.confirmClearAll([&cleared] { ++cleared; });
    EXPECT_EQ(cleared, 0);

    const auto alerts = h.panels.alertsNamed(QStringLiteral("clear-all-confirmation"));
    ASSERT_EQ(alerts.size(), 2u);
    // Return is checked by the default button's title instead of by pressing it: the default is
    // Cancel, so Return cannot clear. value() throws if the alert has no default.
    EXPECT_EQ(alerts[0].buttons[alerts[0].defaultButton.value()].title, QStringLiteral("Cancel"));
    EXPECT_EQ(alerts[0].kind, Alert::Kind::warning);

    h.panels.answerAlert = [](const Alert& alert) {
        return test::FakeWindowPanels::buttonTitled(alert, QStringLiteral("Clear Fields"));
    };
    h.flows.confirmClearAll([&cleared] { ++cleared; });
    EXPECT_EQ(cleared, 1);
}

TEST(PersonalWorkspaceFlows, ReviewSheetOpensOverTheWindowAndForwardsContinue)
{
    FlowsHarness h;
    h.open(test::taxLikeForm());
    // Set before the request, since the click on Continue below runs through the save panel and
    // the writing before it returns.
    h.panels.chosenFile = h.workspace.dir / "out.pdf";

    h.flows.exports().requestExport(ExportAction::editablePDF);

    auto* sheet = h.window.findChild<ExportReviewSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    sheet->findChild<QPushButton*>(QStringLiteral("exportReviewContinue"))->click();

    EXPECT_FALSE(sheet->isVisible());
    ASSERT_EQ(h.panels.saveRequests.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(h.workspace.dir / "out.pdf"));
    EXPECT_TRUE(h.errors.isEmpty());

    // A failure reaches the window's one error alert.
    h.panels.chosenFile = h.workspace.dir / "missing-folder" / "out.fdf";
    // The folder does not exist, so writing fails. The error arrives without a click on Continue,
    // and as errors was empty before, the count of 1 belongs to this export.
    h.flows.exports().requestExport(ExportAction::fdf);
    ASSERT_EQ(h.errors.size(), 1);
}

TEST(PersonalWorkspaceFlows, ClickingAnIssueClosesTheSheetAndSelectsItsField)
{
    FlowsHarness h;
    auto* sheet = h.reviewSheetWithIssues();
    ASSERT_NE(sheet, nullptr);
    const auto rows = FlowsHarness::issueRows(*sheet);
    ASSERT_FALSE(rows.isEmpty());
    rows.first()->click();
    // Carries out the deferred delete of the closed sheet. From here on sheet and rows may dangle,
    // so only the harness is asked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_FALSE(h.flows.exports().isShowingExportReviewSheet());
    // The empty required name is the first issue listed, so clicking the first row selects that
    // field.
    EXPECT_EQ(h.store.selectedFieldID(), h.id("name"));
    // Going to a field abandons the export: no save panel was asked for.
    EXPECT_TRUE(h.panels.saveRequests.empty());
}

// While the review sheet is open its issue list follows the form, as the bridge tells of it:
// a change the bridge does not pass on leaves the sheet alone, and the bridge's next word
// brings it up to date.
TEST(PersonalWorkspaceFlows, TheReviewSheetFollowsTheFormThroughTheBridge)
{
    FlowsHarness h;
    auto* sheet = h.reviewSheetWithIssues();
    ASSERT_NE(sheet, nullptr);
    const auto before = FlowsHarness::issueRows(*sheet).size();
    // With no issues at the start, the final check for fewer rows could never pass.
    ASSERT_GT(before, 0);

    {
        // Signals emitted while blocked are lost, not queued, so the sheet hears nothing of this
        // edit even after the blocker goes out of scope.
        const QSignalBlocker quiet(h.bridge);
        h.store.updateField(h.id("name"), "Jane Doe");
    }
    EXPECT_EQ(FlowsHarness::issueRows(*sheet).size(), before) << "the store is not listened to";

    // Emitted by hand in place of the lost signal; the sheet then has to read the form as it is
    // now, with the name filled in.
    emit h.bridge.changed(FormWorkspaceChange::issues, {});
    EXPECT_LT(FlowsHarness::issueRows(*sheet).size(), before);
}

} // namespace
} // namespace orvane::app
