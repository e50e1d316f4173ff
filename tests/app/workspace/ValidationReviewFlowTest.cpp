/*
 * Runs the review step against a store holding generated PDFs and checks what the user is told. A
 * form with fields is validated, which yields a result message and a navigation request for the
 * sidebar; a document without fields instead raises an error text that depends on the visual
 * fields in the store. The flow takes its state from that store, so a test changes the store and
 * then runs the review again.
 */
#include "app/workspace/ValidationReviewFlow.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "FlowFixture.h"

namespace orvane::app {
namespace {

using orvane::test::PdfFixtureBuilder;
using test::WorkspaceHarness;

// `count` required text fields, all empty.
PdfFixtureBuilder requiredFields(int count)
{
    PdfFixtureBuilder b;
    b.page();
    for (int i = 0; i < count; ++i) {
        // Fields are 20 high and start 30 apart, which leaves 10 between them: field 0 spans 700
        // to 720, field 1 spans 670 to 690.
        const double y = 700 - 30 * i;
        b.textField({.name = "field" + std::to_string(i),
                     .rect = {72, y, 300, y + 20},
                     .tooltip = "Field " + std::to_string(i),
                     .flags = PdfFixtureBuilder::required});
    }
    return b;
}

TEST(ValidationReviewFlow, CleanFormReportsNoIssuesAndStillMovesTheSidebar)
{
    WorkspaceHarness w;
    w.open(test::taxLikeForm());
    ValidationReviewFlow flow(*w.store);
    QSignalSpy navigation(&flow, &ValidationReviewFlow::reviewNavigationRequested);

    flow.runReviewFromWorkflow();
    // The second run repeats the first with the same outcome, yet the navigation ID rises to 2 and
    // a second signal goes out, so a listener that compares IDs sees a new request.
    flow.runReviewFromWorkflow();

    EXPECT_TRUE(flow.isShowingValidationResult());
    EXPECT_EQ(flow.validationResultMessage(),
              QStringLiteral("Validation complete. No issues found."));
    EXPECT_EQ(w.store->statusMessage(), "Validation complete. No issues found.");
    EXPECT_EQ(flow.reviewNavigationID(), 2);
    ASSERT_EQ(navigation.count(), 2);
    EXPECT_EQ(navigation.at(1).at(0).toInt(), 2);
}

// The message is a count line, an empty line, up to five issue lines and, past five, a closing
// line with the rest. Six fields give 2 + 5 + 1 = 8 lines ending in "And 1 more.", five give 7
// lines without it.
TEST(ValidationReviewFlow, MessageListsAtMostFiveIssuesAndCountsTheRest)
{
    struct Case {
        int fields;
        bool hasMoreLine;
    };
    for (const Case c : {Case{1, false}, Case{5, false}, Case{6, true}}) {
        SCOPED_TRACE(c.fields);
        WorkspaceHarness w;
        w.open(requiredFields(c.fields));
        ValidationReviewFlow flow(*w.store);
        flow.runReviewFromWorkflow();

        const auto issueCount = static_cast<int>(w.store->validationIssues().size());
        // There is one issue per empty required field; the line counts below build on it, so a
        // mismatch stops the test here.
        ASSERT_EQ(issueCount, c.fields);
        const QStringList lines = flow.validationResultMessage().split(QLatin1Char('\n'));
        EXPECT_EQ(lines[0], QStringLiteral("%1 errors, 0 warnings.").arg(c.fields));
        EXPECT_EQ(lines[1], QString());
        const int listed = std::min(c.fields, 5);
        for (int i = 0; i < listed; ++i) {
            EXPECT_TRUE(lines[2 + i].startsWith(QStringLiteral("- ")))
                << lines[2 + i].toStdString();
        }
        if (c.hasMoreLine) {
            ASSERT_EQ(lines.size(), 2 + listed + 1);
            EXPECT_EQ(lines.last(), QStringLiteral("And 1 more."));
        } else {
            EXPECT_EQ(lines.size(), 2 + listed);
        }
    }
}

TEST(ValidationReviewFlow, WithoutFieldsExplainsTheVisualFieldsStep)
{
    WorkspaceHarness w;
    ValidationReviewFlow flow(*w.store);
    QSignalSpy errors(&flow, &ValidationReviewFlow::errorRaised);

    flow.runReviewFromWorkflow();
    EXPECT_EQ(errors.count(), 0) << "nothing at all without a document";

    PdfFixtureBuilder flat;
    flat.page();
    flat.text(72, 700, "Name:");
    w.open(flat, "flat.pdf");
    flow.runReviewFromWorkflow();
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(),
              QStringLiteral("No interactive fields were found. Use step 2 Visual Fields to add "
                             "overlay fields before export."));

    // The value goes into the id too, so that Jane and Doe give two distinct fields.
    auto visual = [](std::string value) {
        VisualFormField field;
        field.id = "v" + value;
        field.label = "Name";
        field.value = value;
        field.isConfirmed = true;
        field.bounds = {72, 700, 200, 20};
        return field;
    };
    w.store->replaceVisualFields({visual("")}, std::nullopt, false);
    flow.runReviewFromWorkflow();
    // The spy keeps earlier errors, so the run just made is found at the next index.
    EXPECT_EQ(errors.at(1).at(0).toString(),
              QStringLiteral("Visual Fields are confirmed, but no values are filled yet. Open "
                             "Visual Fields, enter values, then export."));
    w.store->replaceVisualFields({visual("Jane")}, std::nullopt, false);
    flow.runReviewFromWorkflow();
    EXPECT_EQ(errors.at(2).at(0).toString(),
              QStringLiteral("Visual Fields are ready. Export Flattened PDF will draw 1 value onto "
                             "the PDF."));
    w.store->replaceVisualFields({visual("Jane"), visual("Doe")}, std::nullopt, false);
    flow.runReviewFromWorkflow();
    EXPECT_EQ(errors.at(3).at(0).toString(),
              QStringLiteral("Visual Fields are ready. Export Flattened PDF will draw 2 values "
                             "onto the PDF."));
    // None of these runs counts as a validation: no result is shown and the navigation ID stays at
    // 0.
    EXPECT_FALSE(flow.isShowingValidationResult());
    EXPECT_EQ(flow.reviewNavigationID(), 0);
}

} // namespace
} // namespace orvane::app
