#include "app/workspace/PersonalWorkspaceFlows.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include "FlowFixture.h"
#include "app/workspace/ExportReviewSheet.h"
#include "core/workspace/FormOutputWriting.h"

namespace orvane::app {
namespace {

struct FlowsHarness {
    test::WorkspaceHarness workspace;
    test::FakeWindowPanels panels;
    DirectFormOutputWriter writer;
    QWidget window;
    PersonalWorkspaceFlows flows{
        *workspace.store, workspace.profiles, {panels, writer}, &window, [](const QString&) {}};
};

using Alert = WindowPanels::Alert;

// Return in "Load profile values?" fills only the safe values; Escape fills nothing; the
// sensitive values need their own button.
TEST(PersonalWorkspaceFlows, ReturnInTheProfileAlertAppliesNothingSensitive)
{
    FlowsHarness h;
    h.workspace.open(test::taxLikeForm());
    const FormProfile profile = h.workspace.profiles.saveProfile(
        "Jane", FormProfileType::personal,
        {{"city", "City", "Springfield", false, test::fixedNow()},
         {"bank_account", "Bank Account Number", "000123456", true, test::fixedNow()}});
    const auto value = [&h](std::string_view name) {
        return h.workspace.store->field(h.workspace.id(name))->value;
    };

    h.panels.answerAlert = [](const Alert& alert) { return alert.escapeButton; };
    h.flows.profileApply().requestApplyProfile(profile);
    EXPECT_EQ(value("city"), "");

    h.panels.answerAlert = [](const Alert& alert) { return alert.defaultButton; };
    h.flows.profileApply().requestApplyProfile(profile);
    EXPECT_EQ(value("city"), "Springfield");
    EXPECT_EQ(value("account"), "");

    const auto alerts = h.panels.alertsNamed(QStringLiteral("profileApplyAlert"));
    ASSERT_EQ(alerts.size(), 2u);
    const Alert& asked = alerts.back();
    ASSERT_TRUE(asked.defaultButton);
    ASSERT_TRUE(asked.escapeButton);
    EXPECT_EQ(asked.buttons[*asked.defaultButton].title, QStringLiteral("Apply Safe Fields"));
    EXPECT_EQ(asked.buttons[*asked.escapeButton].title, QStringLiteral("Cancel"));

    h.panels.answerAlert = [](const Alert& alert) {
        return test::FakeWindowPanels::buttonTitled(alert,
                                                    QStringLiteral("Include Sensitive Fields"));
    };
    h.flows.profileApply().requestApplyProfile(profile);
    EXPECT_EQ(value("account"), "000123456");
}

// Return and Escape in "Clear all field values?" keep the values; only the button clears.
TEST(PersonalWorkspaceFlows, ReturnInTheClearAlertClearsNothing)
{
    FlowsHarness h;
    int cleared = 0;
    h.flows.confirmClearAll([&cleared] { ++cleared; });
    h.panels.answerAlert = [](const Alert& alert) { return alert.escapeButton; };
    h.flows.confirmClearAll([&cleared] { ++cleared; });
    EXPECT_EQ(cleared, 0);

    const auto alerts = h.panels.alertsNamed(QStringLiteral("clear-all-confirmation"));
    ASSERT_EQ(alerts.size(), 2u);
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
    test::WorkspaceHarness workspace;
    workspace.open(test::taxLikeForm());
    test::FakeWindowPanels panels;
    DirectFormOutputWriter writer;
    panels.chosenFile = workspace.dir / "out.pdf";
    QWidget window;
    QStringList errors;
    PersonalWorkspaceFlows flows(*workspace.store, workspace.profiles, {panels, writer}, &window,
                                 [&errors](const QString& message) { errors << message; });

    flows.exports().requestExport(ExportAction::editablePDF);

    auto* sheet = window.findChild<ExportReviewSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    sheet->findChild<QPushButton*>(QStringLiteral("exportReviewContinue"))->click();

    EXPECT_FALSE(sheet->isVisible());
    ASSERT_EQ(panels.saveRequests.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(workspace.dir / "out.pdf"));
    EXPECT_TRUE(errors.isEmpty());

    // A failure reaches the window's one error alert.
    panels.chosenFile = workspace.dir / "missing-folder" / "out.fdf";
    flows.exports().requestExport(ExportAction::fdf);
    ASSERT_EQ(errors.size(), 1);
}

TEST(PersonalWorkspaceFlows, ClickingAnIssueClosesTheSheetAndSelectsItsField)
{
    test::WorkspaceHarness workspace;
    workspace.open(test::taxLikeForm(orvane::test::PdfFixtureBuilder::required));
    test::FakeWindowPanels panels;
    DirectFormOutputWriter writer;
    QWidget window;
    PersonalWorkspaceFlows flows(*workspace.store, workspace.profiles, {panels, writer}, &window,
                                 [](const QString&) {});

    flows.exports().requestExport(ExportAction::flattenedPDF);
    auto* sheet = window.findChild<ExportReviewSheet*>();
    ASSERT_NE(sheet, nullptr);
    const auto rows = sheet->findChildren<QPushButton*>(QStringLiteral("issueRow"));
    ASSERT_FALSE(rows.isEmpty());
    rows.first()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_FALSE(flows.exports().isShowingExportReviewSheet());
    EXPECT_EQ(workspace.store->selectedFieldID(), workspace.id("name"));
    EXPECT_TRUE(panels.saveRequests.empty());
}

} // namespace
} // namespace orvane::app
