#include "app/workspace/PersonalWorkspaceFlows.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "FlowFixture.h"
#include "app/workspace/ExportReviewSheet.h"
#include "core/workspace/FormOutputWriting.h"

namespace orvane::app {
namespace {

struct FlowsHarness {
    test::WorkspaceHarness workspace;
    test::FakeSavePanel save;
    test::FakeOpenPanel open;
    DirectFormOutputWriter writer;
    QWidget window;
    PersonalWorkspaceFlows flows{
        *workspace.store, workspace.profiles, {save, open, writer}, &window, [](const QString&) {}};
};

// Presses a key in the window-modal alert of that name once it shows.
void pressWhenShown(QWidget& window, const QString& alertName, Qt::Key key)
{
    QTimer::singleShot(0, &window, [&window, alertName, key] {
        auto* alert = window.findChild<QMessageBox*>(alertName);
        ASSERT_NE(alert, nullptr);
        QTest::keyClick(alert, key);
    });
}

// Return in "Load profile values?" fills only the safe values; Escape fills nothing.
TEST(PersonalWorkspaceFlows, ReturnInTheProfileAlertAppliesNothingSensitive)
{
    FlowsHarness h;
    h.workspace.open(test::taxLikeForm());
    const FormProfile profile = h.workspace.profiles.saveProfile(
        "Jane", FormProfileType::personal,
        {{"city", "City", "Springfield", false, test::fixedNow()},
         {"bank_account", "Bank Account Number", "000123456", true, test::fixedNow()}});

    pressWhenShown(h.window, QStringLiteral("profileApplyAlert"), Qt::Key_Escape);
    h.flows.profileApply().requestApplyProfile(profile);
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("city"))->value, "");

    pressWhenShown(h.window, QStringLiteral("profileApplyAlert"), Qt::Key_Return);
    h.flows.profileApply().requestApplyProfile(profile);
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("city"))->value, "Springfield");
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("account"))->value, "");
}

// Return and Escape in "Clear all field values?" keep the values; only the button clears.
TEST(PersonalWorkspaceFlows, ReturnInTheClearAlertClearsNothing)
{
    FlowsHarness h;
    int cleared = 0;
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        h.flows.confirmClearAll([&cleared] { ++cleared; });
        auto* alert = h.window.findChild<QMessageBox*>(QStringLiteral("clear-all-confirmation"));
        ASSERT_NE(alert, nullptr);
        QTest::keyClick(alert, key);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(cleared, 0);

    h.flows.confirmClearAll([&cleared] { ++cleared; });
    auto* alert = h.window.findChild<QMessageBox*>(QStringLiteral("clear-all-confirmation"));
    ASSERT_NE(alert, nullptr);
    for (QAbstractButton* button : alert->buttons()) {
        if (button->text() == QStringLiteral("Clear Fields")) {
            button->click();
        }
    }
    EXPECT_EQ(cleared, 1);
}

TEST(PersonalWorkspaceFlows, ReviewSheetOpensOverTheWindowAndForwardsContinue)
{
    test::WorkspaceHarness workspace;
    workspace.open(test::taxLikeForm());
    test::FakeSavePanel save;
    test::FakeOpenPanel open;
    DirectFormOutputWriter writer;
    save.answer = workspace.dir / "out.pdf";
    QWidget window;
    QStringList errors;
    PersonalWorkspaceFlows flows(*workspace.store, workspace.profiles, {save, open, writer},
                                 &window, [&errors](const QString& message) { errors << message; });

    flows.exports().requestExport(ExportAction::editablePDF);

    auto* sheet = window.findChild<ExportReviewSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    sheet->findChild<QPushButton*>(QStringLiteral("exportReviewContinue"))->click();

    EXPECT_FALSE(sheet->isVisible());
    ASSERT_EQ(save.requests.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(workspace.dir / "out.pdf"));
    EXPECT_TRUE(errors.isEmpty());

    // A failure reaches the window's one error alert.
    save.answer = workspace.dir / "missing-folder" / "out.fdf";
    flows.exports().requestExport(ExportAction::fdf);
    ASSERT_EQ(errors.size(), 1);
}

TEST(PersonalWorkspaceFlows, ClickingAnIssueClosesTheSheetAndSelectsItsField)
{
    test::WorkspaceHarness workspace;
    workspace.open(test::taxLikeForm(orvane::test::PdfFixtureBuilder::required));
    test::FakeSavePanel save;
    test::FakeOpenPanel open;
    DirectFormOutputWriter writer;
    QWidget window;
    PersonalWorkspaceFlows flows(*workspace.store, workspace.profiles, {save, open, writer},
                                 &window, [](const QString&) {});

    flows.exports().requestExport(ExportAction::flattenedPDF);
    auto* sheet = window.findChild<ExportReviewSheet*>();
    ASSERT_NE(sheet, nullptr);
    const auto rows = sheet->findChildren<QPushButton*>(QStringLiteral("issueRow"));
    ASSERT_FALSE(rows.isEmpty());
    rows.first()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_FALSE(flows.exports().isShowingExportReviewSheet());
    EXPECT_EQ(workspace.store->selectedFieldID(), workspace.id("name"));
    EXPECT_TRUE(save.requests.empty());
}

} // namespace
} // namespace orvane::app
