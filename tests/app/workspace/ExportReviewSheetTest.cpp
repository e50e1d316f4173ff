/*
 * Clicks the buttons and the issue row of an export review sheet built from one validation error,
 * and checks which signal each action raises. The content is set first and the spies are attached
 * after it, so they hear just what the clicks and reject() cause. Children are found by object
 * name, which makes those names part of what the test relies on.
 */
#include "app/workspace/ExportReviewSheet.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

namespace orvane::app {
namespace {

TEST(ExportReviewSheet, ButtonsAndIssueRowsForwardTheirActions)
{
    const std::vector<ValidationIssue> issues{
        ValidationIssue("field-7", ValidationIssue::Severity::error, "Enter a value.")};
    // The warning and the issue are separate inputs and end up as separate rows, each with a label
    // named rowText.
    const auto content = ExportReviewContent::make(
        {{FormExportReviewWarningKind::validationErrors, ValidationIssue::Severity::error,
          "1 validation error must be fixed."}},
        issues, {}, QStringLiteral("Flattened PDF"));
    ExportReviewSheet sheet;
    sheet.setContent(content);
    QSignalSpy cancel(&sheet, &ExportReviewSheet::cancelRequested);
    QSignalSpy proceed(&sheet, &ExportReviewSheet::continueRequested);
    QSignalSpy selected(&sheet, &ExportReviewSheet::fieldSelected);

    auto* continueButton = sheet.findChild<QPushButton*>(QStringLiteral("exportReviewContinue"));
    ASSERT_NE(continueButton, nullptr);
    EXPECT_EQ(continueButton->text(), QStringLiteral("Continue Flattened PDF"));
    EXPECT_TRUE(continueButton->isEnabled()) << "nothing in the sheet blocks the export";
    continueButton->click();
    sheet.findChild<QPushButton*>(QStringLiteral("exportReviewCancel"))->click();
    // reject() takes the path of the Escape key. Together with the Cancel click before it,
    // cancelRequested is raised twice.
    sheet.reject();
    const auto rows = sheet.findChildren<QPushButton*>(QStringLiteral("issueRow"));
    ASSERT_EQ(rows.size(), 1);
    // The issue's message keeps the text colour; only its symbol takes the severity's.
    const auto* issueText = rows[0]->findChild<QLabel*>(QStringLiteral("rowText"));
    ASSERT_NE(issueText, nullptr);
    EXPECT_TRUE(issueText->styleSheet().isEmpty());
    // This search covers the whole sheet, so it returns the issue's label as well. One label with
    // both the text and the colour is enough.
    const auto texts = sheet.findChildren<QLabel*>(QStringLiteral("rowText"));
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QLabel* label) {
        return label->text() == "1 validation error must be fixed." &&
               label->styleSheet().contains("#d93025");
    })) << "a warning row is coloured whole";
    rows[0]->click();

    EXPECT_EQ(proceed.count(), 1);
    EXPECT_EQ(cancel.count(), 2) << "Escape counts as Cancel";
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).value<std::string>(), "field-7");
}

} // namespace
} // namespace orvane::app
