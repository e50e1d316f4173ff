/*
 * Checks the smaller steps behind label detection: cleaning a label's text, placing its field,
 * keeping the field inside the page, estimating a page's size and sorting text into reading order.
 * Helpers in detail are called directly, while placement and page order go through detectFields as
 * a caller would use it. The expected rectangles record the spacing rules as numbers, so changing
 * a gap or margin in the engine means working them out again here.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VisualFieldsTestSupport.h"
#include "core/visualfields/VisualFormEngine.h"
#include "core/visualfields/detail/FieldGeometry.h"

namespace orvane {
namespace {

using namespace VisualFormEngine;
using test::letterPage;
using test::observation;

// A candidate passes when it ends in a colon or holds a keyword that starts at a word boundary. A
// result of nullopt means the line names no blank.
TEST(VisualFormEngineLabels, LabelTextIsTrimmedAndMustAnnounceABlank)
{
    struct Case {
        std::string_view name;
        std::string text;
        std::optional<std::string> label;
    };
    // A keyword counts only where a word begins: "state" after the slash passes, the same letters
    // closing "estate" do not, and "Statement" passes because it opens with them. Length is
    // measured after the marker is cut off, so 60 letters plus a colon pass although the raw text
    // has 61 characters, while "A:" leaves one letter and fails.
    const std::vector<Case> cases = {
        {"colon", "Name:", "Name"},
        {"white space runs", "  Date \t of\nbirth: ", "Date of birth"},
        {"underscores", "Date of birth ____", "Date of birth"},
        {"keyword inside a word", "Time being", std::nullopt},
        {"keyword ending a word", "Trust/estate", std::nullopt},
        {"keyword after a slash", "Trust/state", "Trust/state"},
        {"keyword opening a word", "Statement", "Statement"},
        {"no marker", "Comments", std::nullopt},
        {"colon keeps any text", "Your comments:", "Your comments"},
        {"one character left", "A:", std::nullopt},
        {"sixty characters", std::string(60, 'x') + ":", std::string(60, 'x')},
        {"over sixty characters", std::string(61, 'x') + ":", std::nullopt},
        {"keyword case", "EMAIL", "EMAIL"},
        {"only punctuation", "-:_.", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detail::normalizedLabelCandidate(c.text), c.label);
    }
}

// Tries the places for a field in turn: beside the label, then below it, and no field at all when
// neither works.
TEST(VisualFormEngineLabels, FieldsAreBesideBelowOrInsideTheLabelLine)
{
    struct Case {
        std::string_view name;
        std::vector<VisualTextObservation> lines;
        std::vector<Rect> expected;
    };
    // Name ends at 110, so its field starts at 120. Smith at 300 stops it 6 short, at 294, giving
    // a width of 174; Smith at 150 would leave only 24, so the field drops to 674, its top 6 under
    // the label. Phone would start at 540 with 36 left before the right limit of 576, so its field
    // goes below and is pulled left to 576 - 260 = 316. With text ending at 452 beside it, the
    // pull stops at 458.
    const std::vector<Case> cases = {
        {"beside a lone label", {observation("Name:", {72, 700, 38, 12})}, {{120, 698, 260, 20}}},
        {"up to the next text on the row",
         {observation("Name:", {72, 700, 38, 12}), observation("Smith", {300, 700, 40, 12})},
         {{120, 698, 174, 20}}},
        {"text too close moves the field down",
         {observation("Name:", {72, 700, 38, 12}), observation("Smith", {150, 700, 40, 12})},
         {{120, 674, 260, 20}}},
        {"blank drawn in the line",
         {observation("Date of birth ____", {72, 600, 200, 12})},
         {{176, 598, 96, 20}}},
        {"below when the right is full, pulled into the margin",
         {observation("Phone:", {470, 400, 60, 12})},
         {{316, 372, 260, 22}}},
        {"pulled into the margin no farther than the column of text beside it",
         {observation("Phone:", {470, 400, 60, 12}),
          observation("Keep a copy of this page for your records", {72, 396, 380, 8})},
         {{458, 372, 118, 22}}},
        {"a second label on the same blank gets nothing",
         {observation("Name:", {72, 700, 38, 12}), observation("Email:", {72, 704, 40, 12})},
         {{120, 698, 260, 20}}},
        {"no label", {observation("Comments", {72, 700, 60, 12})}, {}},
        {"no room beside, below or above a label at the foot: no field on the label",
         {observation("Date:", {500, 42, 24, 8}),
          observation("Keep a copy for your records", {316, 62, 200, 10})},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fields = detectFields(c.lines, {{0, letterPage}});
        // Fatal, since the loop indexes the expected list by the number of fields found; a surplus
        // field would read past its end.
        ASSERT_EQ(fields.size(), c.expected.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            test::expectRectNear(fields[i].bounds, c.expected[i]);
            EXPECT_EQ(fields[i].source, VisualFormFieldSource::ocr);
            EXPECT_FALSE(fields[i].isConfirmed);
            // Detection finds the place only: even with Smith printed to the right of the label,
            // the value stays empty.
            EXPECT_EQ(fields[i].value, "");
            EXPECT_GE(fields[i].confidence, 0.85);
            // The id can be worked out again from label, page and final bounds. It would differ
            // here if the bounds were still adjusted after the id was made.
            EXPECT_EQ(fields[i].id, stableID(fields[i].label, 0, fields[i].bounds));
        }
    }
}

// The lines are given last page first and bottom line first, so the expected order cannot come
// from the input order.
TEST(VisualFormEngineLabels, FieldsComeInReadingOrderAcrossPages)
{
    const std::vector<VisualTextObservation> lines = {
        observation("City:", {72, 500, 30, 12}, 1),
        observation("Email:", {72, 600, 36, 12}, 0),
        observation("Name:", {72, 700, 38, 12}, 0),
    };
    const auto fields = detectFields(lines, {{0, letterPage}, {1, letterPage}});
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].label, "Name");
    EXPECT_EQ(fields[1].label, "Email");
    EXPECT_EQ(fields[2].label, "City");
    EXPECT_EQ(fields[2].pageIndex, 1);
}

TEST(VisualFormEngineLabels, PageMissingFromTheMapIsEstimatedFromItsText)
{
    const std::vector<VisualTextObservation> lines = {
        observation("a", {100, 300, 10, 10}),
        observation("b", {390, 490, 10, 10}),
    };
    // The text spans x 100 to 400 and y 300 to 500. The estimate adds 260 on the left and right
    // and 120 above and below, hence -160, 180, 820 and 440. Without text there is nothing to
    // span, and the letter page is used.
    test::expectRectNear(detail::estimatedPageBounds(lines), {-160, 180, 820, 440});
    test::expectRectNear(detail::estimatedPageBounds({}), letterPage);
}

TEST(VisualFormEngineLabels, ClampingKeepsAMinimumSizeInsideTheMargins)
{
    struct Case {
        std::string_view name;
        Rect input;
        Rect page;
        Rect expected;
    };
    // Size is settled before position: a field grows to at least 48 by 14, then moves inside the
    // margins with its size kept, so 600 becomes 376 and the right edge lands on 576. A 40 by 40
    // page cannot hold margins and the minimum size, so there the field is just cut to the page,
    // or becomes the whole page when it lies outside.
    const std::vector<Case> cases = {
        {"inside stays", {100, 100, 200, 20}, letterPage, {100, 100, 200, 20}},
        {"too small grows", {100, 100, 10, 5}, letterPage, {100, 100, 48, 14}},
        {"off the right edge", {600, 100, 200, 20}, letterPage, {376, 100, 200, 20}},
        {"below the bottom margin", {100, 0, 200, 20}, letterPage, {100, 35.64, 200, 20}},
        {"negative size standardised", {300, 120, -200, -20}, letterPage, {100, 100, 200, 20}},
        {"tiny page cuts to the page", {5, 5, 100, 100}, {0, 0, 40, 40}, {5, 5, 35, 35}},
        {"tiny page outside gives the page", {100, 100, 10, 10}, {0, 0, 40, 40}, {0, 0, 40, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::expectRectNear(detail::clampedFieldBounds(c.input, c.page), c.expected);
    }
}

TEST(VisualFormEngineLabels, ReadingOrderIsStableForChainedRows)
{
    // Each line is within 8 points of the next, so the order relation is not transitive; the
    // sort must still finish and keep every line.
    std::vector<VisualTextObservation> lines;
    // Steps of 5 put neighbours on one row but lines two apart, 10 points, on different rows,
    // while x cycles through three columns.
    for (int i = 0; i < 30; ++i) {
        lines.push_back(
            observation(std::to_string(i), {100.0 + (i % 3) * 50, 700.0 - i * 5, 20, 10}));
    }
    detail::sortObservationsInReadingOrder(lines);
    EXPECT_EQ(lines.size(), 30u);

    // Pins the row limit. a and b differ by exactly 8, so they share a row and a comes first by x.
    // d lies 8.01 above a, just over the limit, so it counts as a higher row.
    std::vector<VisualTextObservation> row = {
        observation("b", {200, 700, 10, 10}), observation("a", {100, 708, 10, 10}),
        observation("c", {50, 600, 10, 10}), observation("d", {100, 708.01 + 8, 10, 10})};
    detail::sortObservationsInReadingOrder(row);
    EXPECT_EQ(row[0].text, "d");
    EXPECT_EQ(row[1].text, "a");
    EXPECT_EQ(row[2].text, "b");
    EXPECT_EQ(row[3].text, "c");
}

} // namespace
} // namespace orvane
