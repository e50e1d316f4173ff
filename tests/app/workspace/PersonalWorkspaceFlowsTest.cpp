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
