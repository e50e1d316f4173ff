/*
 * Checks how lines and boxes drawn in a page's content become form fields. Most tests write PDF
 * operators into a one-page document, read its paths back, and hand them to the detector with
 * hand-made text observations, so path reading and detection are tested together. Lines lead to a
 * field on top of the line and boxes to a field filling the box or the room under its name. A
 * field here needs a name, so the last test covers which texts may serve as one. Coordinates are
 * PDF points with y growing upwards.
 */
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "VisualFieldsTestSupport.h"
#include "core/pdf/PdfContentPaths.h"
#include "core/pdf/PdfDocument.h"
#include "core/visualfields/VisualFormEngine.h"
#include "core/visualfields/detail/FieldGeometry.h"
#include "support/PdfFixtureBuilder.h"

namespace orvane {
namespace {

using namespace VisualFormEngine;
using test::letterPage;
using test::observation;
using test::PdfFixtureBuilder;

// Goes through a real document so that the operators are parsed as they would be in a user's file.
// The document is gone when this returns, so the paths must not refer back to it.
PdfContentPaths pathsOf(const std::string& operators)
{
    PdfFixtureBuilder builder;
    builder.page().content(operators);
    const auto document = PdfDocument::fromBytes(builder.build());
    return PdfContentPaths::read(document, 0);
}

TEST(VisualFormEngineVectors, LabelledLinesBecomeFields)
{
    // The label ends at x 110, 10 points left of the usual line that starts at 120 and on the same
    // height.
    const std::vector<VisualTextObservation> nameLabel = {observation("Name:", {72, 700, 38, 12})};
    // The operators are PDF content syntax: m moves, l draws a line, h closes the path, re adds a
    // rectangle, S strokes, f fills, cm changes the matrix, and q and Q save and restore it. An
    // empty expected list means that the drawing must give no field.
    struct Case {
        std::string_view name;
        std::string operators;
        std::vector<VisualTextObservation> text;
        std::vector<Rect> expected;
    };
    // A field sits on its line and is 14 points high unless a label above decides its height: a
    // label at y 730 leaves 30 points over the line, which is cut to 22. Limits are tested from
    // both sides: 24 points is long enough and 23.9 is not, and ends may differ by 0.8 in y but
    // not by 0.81. Matrix cases are chosen to land on the same line from 120 to 400 at y 700; the
    // quarter turn maps (x, y) to (-y, x), so x 700 to 720 becomes the height and y -400 to -120
    // the width.
    const std::vector<Case> cases = {
        {"a line beside a label", "120 700 m 400 700 l S", nameLabel, {{120, 700, 280, 14}}},
        {"drawn twice",
         "120 700 m 400 700 l S 120 700 m 400 700 l S",
         nameLabel,
         {{120, 700, 280, 14}}},
        {"line and box bottom",
         "120 700 m 400 700 l S 120 700 280 20 re S",
         nameLabel,
         {{120, 720, 280, 14}, {120, 700, 280, 14}}},
        {"23.9 points long", "120 700 m 143.9 700 l S", nameLabel, {}},
        {"24 points long widens to 48", "120 700 m 144 700 l S", nameLabel, {{120, 700, 48, 14}}},
        {"ends 0.8 apart in y", "120 700 m 400 700.8 l S", nameLabel, {{120, 700, 280, 14}}},
        {"ends 0.81 apart in y", "120 700 m 400 700.81 l S", nameLabel, {}},
        {"closed path draws back to its start",
         "400 700 m 120 700 l 120 690 l h S",
         nameLabel,
         {{120, 700, 280, 14}}},
        {"line before any move starts at the origin", "400 700 l S", nameLabel, {}},
        {"three crossing verticals are a table",
         "120 700 m 400 700 l S 150 690 m 150 720 l S 250 690 m 250 720 l S "
         "350 690 m 350 720 l S",
         nameLabel,
         {}},
        {"two crossing verticals are a box",
         "120 700 m 400 700 l S 120 690 m 120 720 l S 400 690 m 400 720 l S",
         nameLabel,
         {{120, 700, 280, 14}}},
        {"label too far to the left", "291 700 m 500 700 l S", nameLabel, {}},
        // A drawn line needs no colon or keyword from the text that names it, but a sentence
        // instructs rather than names.
        {"a sentence names no line",
         "120 700 m 400 700 l S",
         {observation("Enter the total of these lines.", {12, 700, 100, 12})},
         {}},
        {"no text at all", "120 700 m 400 700 l S", {}, {}},
        {"value already written",
         "120 700 m 400 700 l S",
         {observation("Name:", {72, 700, 38, 12}), observation("John Smith", {130, 702, 70, 12})},
         {}},
        {"check box", "120 700 10 10 re S", nameLabel, {}},
        {"inside the side margin",
         "2 700 m 30 700 l S",
         {observation("Name:", {0, 700, 1.5, 12})},
         {}},
        {"inside the top margin",
         "120 780 m 400 780 l S",
         {observation("Name:", {72, 780, 38, 12})},
         {}},
        {"the matrix in effect moves the line",
         "q 1 0 0 1 50 50 cm 70 650 m 350 650 l S Q",
         nameLabel,
         {{120, 700, 280, 14}}},
        {"scaled line",
         "q 2 0 0 2 0 0 cm 60 350 m 200 350 l S Q",
         nameLabel,
         {{120, 700, 280, 14}}},
        {"y flipped as cairo draws",
         "1 0 0 -1 0 792 cm 120 92 m 400 92 l S",
         nameLabel,
         {{120, 700, 280, 14}}},
        {"moved box",
         "1 0 0 1 100 200 cm 20 500 280 20 re S",
         nameLabel,
         {{120, 720, 280, 14}, {120, 700, 280, 14}}},
        {"box turned a quarter: its sides become the edges to write on",
         "0 1 -1 0 0 0 cm 700 -400 20 280 re S",
         nameLabel,
         {{120, 720, 280, 14}, {120, 700, 280, 14}}},
        {"a line at a slant is none",
         "0.8 0.6 -0.6 0.8 0 0 cm 120 700 m 400 700 l S",
         nameLabel,
         {}},
        {"the matrix restored before the line",
         "q 1 0 0 1 0 -300 cm Q 120 700 m 400 700 l S",
         nameLabel,
         {{120, 700, 280, 14}}},
        {"missing and non-numeric operands are ignored",
         "700 m 120 (x) m 400 700 l S 120 700 m 400 700 l S",
         nameLabel,
         {{120, 700, 280, 14}}},
        // A label just above the line.
        {"label 16 points above the line's left end",
         "120 700 m 400 700 l S",
         {observation("Name", {122, 716, 30, 8})},
         {{120, 700, 280, 14}}},
        {"more room gives a taller field, at most 22",
         "120 700 m 400 700 l S",
         {observation("Name", {122, 730, 30, 8})},
         {{120, 700, 280, 22}}},
        {"no room to write under the label",
         "120 700 m 400 700 l S",
         {observation("Name", {122, 705, 30, 8})},
         {}},
        {"too far above", "120 700 m 400 700 l S", {observation("Name", {122, 740, 30, 8})}, {}},
        {"above the middle of the line, not its start",
         "120 700 m 400 700 l S",
         {observation("Name", {250, 716, 30, 8})},
         {}},
        {"the next row's label under the line is no written value",
         "120 700 m 400 700 l S",
         {observation("Name", {122, 716, 30, 8}), observation("City", {122, 690, 30, 8})},
         {{120, 700, 280, 14}}},
        {"a box under its label: its bottom edge, not the top under the label",
         "120 700 280 20 re S",
         {observation("Name", {122, 724, 30, 8})},
         {{120, 700, 280, 22}}},
        {"text written on the line is a value",
         "120 700 m 400 700 l S",
         {observation("Name", {122, 716, 30, 8}), observation("Jane Doe", {200, 701, 60, 12})},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fields = VisualFormEngine::detail::detectVectorFields(pathsOf(c.operators),
                                                                         letterPage, 0, c.text);
        // The count must match first, since the loop below indexes the expected rectangles by
        // field.
        ASSERT_EQ(fields.size(), c.expected.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            test::expectRectNear(fields[i].bounds, c.expected[i]);
            EXPECT_EQ(fields[i].source, VisualFormFieldSource::pdfText);
            // The colon of "Name:" is dropped, so labels with and without one give the same name.
            EXPECT_EQ(fields[i].label, "Name");
            // The detector leaves confidence at 0; the quality gate sets it later from the score.
            EXPECT_EQ(fields[i].confidence, 0);
        }
    }
}

TEST(VisualFormEngineVectors, BrokenContentKeepsTheLinesBeforeIt)
{
    const std::vector<VisualTextObservation> text = {observation("Name:", {72, 700, 38, 12}),
                                                     observation("City:", {72, 500, 30, 12})};
    // The stray closing bracket breaks the syntax between two lines that both have a label. Only
    // the line before it is promised; the test leaves open whether the second one is found.
    const auto paths = pathsOf("120 700 m 400 700 l S ) 110 500 m 400 500 l S");
    const auto fields = VisualFormEngine::detail::detectVectorFields(paths, letterPage, 0, text);
    ASSERT_FALSE(fields.empty());
    test::expectRectNear(fields[0].bounds, {120, 700, 280, 14});
}

TEST(VisualFormEngineVectors, LabelWithTheLowestGapAndOffsetWins)
{
    const Rect band{120, 700, 280, 14};
    // Address ends at x 70, 50 points from the band, while Name and Phone both end at 110, 10
    // points away. Phone lies 40 points higher, so Name wins on both measures together. Name
    // stands second, so taking the first text would fail.
    const std::vector<VisualTextObservation> text = {
        observation("Address:", {20, 700, 50, 12}),
        observation("Name:", {72, 700, 38, 12}),
        observation("Phone:", {72, 740, 38, 12}),
    };
    const auto label = VisualFormEngine::detail::labelForVectorLine(band, text);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->label, "Name");
    // The result points into the caller's vector instead of holding a copy, so the observations
    // must outlive the label.
    EXPECT_EQ(label->observation, &text[1]);
}

// A certificate that prints each blank's caption under its line: the text over a line is the
// caption of the line before, so each line takes the caption under it, and the first line
// (nothing over it) as well. A form with captions over its lines keeps reading them there.
TEST(VisualFormEngineVectors, CaptionsUnderTheirLinesNameTheLineOverThem)
{
    // The lines are 40 points apart. A caption at y 690 is therefore just under the line at 700
    // but also 30 points over the line at 660, a distance at which a label above is still
    // accepted. One line alone cannot settle which it belongs to; the captions and lines have to
    // be looked at together.
    const std::vector<std::pair<Point, Point>> segments = {
        {{72, 700}, {400, 700}}, {{72, 660}, {400, 660}}, {{72, 620}, {400, 620}}};
    const auto lines = VisualFormEngine::detail::linesFromSegments(segments, letterPage);
    struct Case {
        std::string_view name;
        std::vector<VisualTextObservation> text;
        std::vector<std::pair<std::string, double>> expected;
    };
    // Both cases use the same three lines and differ only in where the captions stand: 10 points
    // below each line's height or 16 above it. Reading the first case from above would shift the
    // names down by one line and leave the top line without a name.
    const std::vector<Case> cases = {
        {"captions under the lines",
         {observation("nom", {72, 690, 20, 8}), observation("prénom", {72, 650, 32, 8}),
          observation("adresse", {72, 610, 36, 8})},
         {{"nom", 700}, {"prénom", 660}, {"adresse", 620}}},
        {"captions over the lines",
         {observation("Name", {72, 716, 26, 8}), observation("Given name", {72, 676, 50, 8}),
          observation("Address", {72, 636, 36, 8})},
         {{"Name", 700}, {"Given name", 660}, {"Address", 620}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fields =
            VisualFormEngine::detail::detectVectorFields(lines, letterPage, 0, c.text);
        std::vector<std::pair<std::string, double>> found;
        for (const auto& f : fields) {
            // Rounding lets the heights be compared exactly with whole numbers, inside one
            // comparison that also covers names and order.
            found.emplace_back(f.label, std::round(f.bounds.minY()));
        }
        EXPECT_EQ(found, c.expected);
    }
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

using test::letterPage;
using test::observation;

// One drawing with the text printed near it and the fields it must give. The expected list may
// hold the same name twice, since two groups of cells can share a caption.
struct DrawnCase {
    std::string_view name;
    std::string operators;
    std::vector<VisualTextObservation> text;
    // Expected fields in reading order: label and rectangle (within a point).
    std::vector<std::pair<std::string, Rect>> expected;
};

// What real forms draw for their blanks: boxes in an amount column, combs for identification
// numbers, table cells closed on four sides, names written inside a box's top.
TEST(VisualFormEngineBoxes, DrawnBoxesBecomeFieldsNamedByTheirText)
{
    // A comb's inner ticks do not split it: three cells of 14 points give one field 42 wide and
    // the next two give 28, with the 15 point gap keeping the groups apart. A table row is split
    // at its verticals instead, because each cell has its own name. A name inside the box takes
    // its space away: with the box bottom at 460 and the name's at 487, the field is 26 high, just
    // short of the name. Thin filled rectangles count as lines along their middle, so edges at
    // 72.25 and 271.75 leave a width of 199.5.
    const std::vector<DrawnCase> cases = {
        {"an amount column: a box at the right edge named across dot leaders",
         "468 496 108 14 re S",
         {observation("Wages, salaries, tips . . . . . . . . . . . 1a", {72, 498, 300, 9})},
         {{"Wages, salaries, tips", {468, 496, 108, 14}}}},
        {"a comb: digit cells side by side are one box per group, named from above",
         // Three cells of 14 points, a gap, then two: the bottom and top rules of each group and
         // a tick at every cell boundary.
         "418 396 m 460 396 l S 418 420 m 460 420 l S "
         "418 396 m 418 420 l S 432 396 m 432 420 l S 446 396 m 446 420 l S "
         "460 396 m 460 420 l S "
         "475 396 m 503 396 l S 475 420 m 503 420 l S "
         "475 396 m 475 420 l S 489 396 m 489 420 l S 503 396 m 503 420 l S",
         {observation("Social security number", {420, 424, 78, 7})},
         {{"Social security number", {418, 396, 42, 24}},
          {"Social security number", {475, 396, 28, 24}}}},
        {"a table row closed on four sides: one field per cell",
         "72 600 m 540 600 l S 72 620 m 540 620 l S 72 600 m 72 620 l S "
         "228 600 m 228 620 l S 384 600 m 384 620 l S 540 600 m 540 620 l S",
         {observation("First name", {74, 624, 40, 7}), observation("Last name", {230, 624, 40, 7}),
          observation("Relationship", {386, 624, 50, 7})},
         {{"First name", {72, 600, 156, 20}},
          {"Last name", {228, 600, 156, 20}},
          {"Relationship", {384, 600, 156, 20}}}},
        {"a name written inside the box's top: the room under it",
         "72 460 300 36 re S",
         {observation("5 Address (number, street, and apt. or suite no.)", {76, 487, 200, 6})},
         {{"5 Address (number, street, and apt. or suite no.)", {72, 460, 300, 26}}}},
        {"a check box is no text box", "72 700 8 8 re S 90 650 10 10 re S", {}, {}},
        {"a box with printed text in it is no blank",
         "72 700 200 14 re S",
         {observation("Department of the Treasury", {76, 702, 120, 9})},
         {}},
        {"a large free-text area named right over it: the whole box",
         "72 300 450 140 re S",
         {observation("Additional Information", {72, 443, 90, 9})},
         {{"Additional Information", {72, 300, 450, 140}}}},
        {"a free-text area named inside its top: the room under the name",
         "72 300 450 140 re S",
         {observation("Describe the incident", {76, 430, 80, 7})},
         {{"Describe the incident", {72, 300, 450, 129}}}},
        {"a tall panel holding print is a section, no blank",
         "72 300 450 140 re S",
         {observation("Section 2. Employer Review", {76, 430, 120, 9}),
          observation("Complete this section within three business days of hire.",
                      {76, 380, 300, 9})},
         {}},
        {"a tall panel cut into rows holds blanks, not one",
         "72 300 450 140 re S 72 370 m 522 370 l S",
         {observation("Remarks", {72, 443, 40, 9})},
         {}},
        {"an unnamed tall frame asks for nothing", "72 300 450 140 re S", {}, {}},
        {"a tall table cell whose top holds a two-line item is no free-text area",
         "216 66 186 102 re S",
         {observation("Receipt for a replacement of a lost, stolen, or", {222, 154, 159, 9}),
          observation("damaged List B document.", {222, 144.4, 95, 9})},
         {}},
        {"a rule drawn as a thin filled rectangle closes a cell",
         "72 600 200 0.5 re f 72 620 200 0.5 re f 72 600 0.5 20.5 re f 271.5 600 0.5 20.5 re f",
         {observation("Date", {74, 624, 20, 7})},
         {{"Date", {72.25, 600, 199.5, 20}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Detection works on cleaned line data, not on the raw paths, so this step has to come
        // first. It also turns thin filled rectangles into lines, which the last case needs.
        const auto lines =
            VisualFormEngine::detail::collectVectorLines(pathsOf(c.operators), letterPage);
        auto fields = VisualFormEngine::detail::detectBoxFields(lines, letterPage, 0, c.text);
        // The expected fields are listed from the top down and left to right, so the result is
        // sorted before it is compared by index.
        VisualFormEngine::detail::sortFieldsInReadingOrder(fields);
        ASSERT_EQ(fields.size(), c.expected.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(fields[i].label, c.expected[i].first);
            test::expectRectNear(fields[i].bounds, c.expected[i].second, 1);
            EXPECT_EQ(fields[i].source, VisualFormFieldSource::pdfText);
        }
    }
}

// A questionnaire: full-width lines under numbered questions, one of them wrapped onto a second
// line, each the answer to the question over it.
TEST(VisualFormEngineVectors, AnswerLinesUnderQuestionsBecomeTheirFields)
{
    // Each line lies 18 points below the last row of its question. For the second question that
    // row is the continuation "who helped you there?" at 638, yet the field must be named by the
    // question's opening row at 648.
    const std::vector<VisualTextObservation> text = {
        observation("1. What is the main reason you are applying for this program today?",
                    {72, 698, 301, 9}),
        observation("2. Which of our offices did you visit before, and who was the person",
                    {72, 648, 299, 9}),
        observation("who helped you there?", {84, 638, 90, 9}),
        observation("3. How did you hear about us?", {72, 578, 136, 9}),
    };
    const auto lines = VisualFormEngine::detail::collectVectorLines(
        pathsOf("72 680 m 540 680 l S 72 620 m 540 620 l S 72 560 m 540 560 l S"), letterPage);
    auto fields =
        VisualFormEngine::detail::detectVectorFields(lines, letterPage, 0, text, nullptr, {});
    VisualFormEngine::detail::sortFieldsInReadingOrder(fields);
    ASSERT_EQ(fields.size(), 3u);
    // A long question is cut after a whole word and given an ellipsis. This one keeps 52
    // characters, as the next word would bring it to 60; the second keeps 53, where the next word
    // would make 57.
    EXPECT_EQ(fields[0].label, "1. What is the main reason you are applying for this\u2026");
    EXPECT_EQ(fields[1].label, "2. Which of our offices did you visit before, and who\u2026");
    EXPECT_EQ(fields[2].label, "3. How did you hear about us?");
    // The first pair spells out its type so that the braces after it can be read as pairs of the
    // same type.
    for (const auto& [field, y] :
         {std::pair{fields[0], 680.0}, {fields[1], 620.0}, {fields[2], 560.0}}) {
        EXPECT_NEAR(field.bounds.minY(), y, 0.5);
        // The answer takes the whole length of its line, 540 - 72 = 468, even though the question
        // above is shorter.
        EXPECT_NEAR(field.bounds.width, 468, 0.5);
    }
}

TEST(VisualFormEngineBoxes, SentencesAndCheckBoxOptionsNameNoBlank)
{
    using VisualFormEngine::detail::namingLabel;
    // A name is returned without what surrounds it: a leading bar, dot leaders with the line
    // number behind them, or a sentence that follows it. Brackets and a leading item number stay.
    EXPECT_EQ(namingLabel("Exempt payee code (if any)"), "Exempt payee code (if any)");
    EXPECT_EQ(namingLabel("| Social security number"), "Social security number");
    EXPECT_EQ(namingLabel("Total tax . . . . . . . 24"), "Total tax");
    EXPECT_EQ(namingLabel("5 Address (number, street, and apt. or suite no.). See instructions."),
              "5 Address (number, street, and apt. or suite no.)");
    // Ending in a colon is not enough to make a name when the words form a sentence.
    EXPECT_EQ(namingLabel("Under penalties of perjury, I certify that:"), std::nullopt);
    EXPECT_EQ(namingLabel("Enter your TIN in the appropriate box."), std::nullopt);
    EXPECT_EQ(namingLabel("12"), std::nullopt) << "a line number names nothing";
    // Section headings are refused with or without a numeral that was read correctly.
    EXPECT_EQ(namingLabel("SECTION 3: REQUEST"), std::nullopt);
    EXPECT_EQ(namingLabel("SECTION Ill: GENERAL ELECTION"), std::nullopt)
        << "a roman three read with small Ls is still a heading";
    EXPECT_EQ(namingLabel("Step 2:"), std::nullopt) << "a step's heading names nothing";
    EXPECT_EQ(namingLabel("FROM THE ARMED FORCES OF THE UNITED STATES"), std::nullopt);
    // Capitals alone do not make a heading, so this name is kept although the phrase before it is
    // refused.
    EXPECT_EQ(namingLabel("SOCIAL SECURITY NUMBER"), "SOCIAL SECURITY NUMBER");
    // A question names its answer, an item's number and all; a long one by its opening words.
    EXPECT_EQ(namingLabel("3. How did you hear about us?"), "3. How did you hear about us?");
    EXPECT_EQ(namingLabel("1. What is the main reason you are applying for this program today?"),
              "1. What is the main reason you are applying for this\u2026");
    EXPECT_EQ(namingLabel("2. Describe any previous experience that is relevant to this job."),
              std::nullopt)
        << "an instruction is no question";

    // The label pass: a sentence ending in a colon, a check box's option (its box read as
    // brackets or as a cent sign), a sentence carried on from the line above and one that runs
    // on into the next line give no field; a label read with a bar beside it keeps its words.
    const std::vector<VisualTextObservation> page = {
        observation("Under penalties of perjury, I certify that:", {36, 700, 160, 8}),
        observation("[_] Trust/estate", {36, 600, 60, 8}),
        observation("\u00A2 Trust/estate", {36, 400, 60, 8}),
        observation("employees in the United States,", {36, 300, 120, 8}),
        observation("Does your name match the", {36, 250, 100, 8}),
        observation("U.S. State-issued non-driver identity card; or", {36, 200, 170, 8}),
        observation("| Account number:", {36, 500, 70, 8}),
    };
    // This form of the call takes observations and page bounds directly, without a document, so no
    // drawn line can supply a blank and the text alone decides.
    const auto fields = VisualFormEngine::detectFields(page, {{0, letterPage}});
    // Exactly one field proves that the six other texts gave none; checking only for the expected
    // label would let extras pass.
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].label, "Account number");
}

} // namespace
} // namespace orvane
