/*
 * Checks which text lines on a page count as labels of blanks, and where the blank guessed for a
 * label lies. The tests hand text lines with their boxes, or one built PDF, to detectFields or
 * straight to detail::labelFields, then compare label strings or rectangles. Calling labelFields
 * directly lets a test state what kind of page it is and which rules are drawn on it. Boxes are x,
 * y, width and height in points with y growing upwards, so a blank under its label has the smaller
 * y. Results are compared by index, so the order of the fields is part of what is checked.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VisualFieldsTestSupport.h"
#include "core/pdf/PdfDocument.h"
#include "core/visualfields/VisualFormEngine.h"
#include "core/visualfields/detail/FieldGeometry.h"
#include "support/FlatFormFixtures.h"

namespace orvane {
namespace {

using namespace VisualFormEngine;
using test::letterPage;
using test::observation;

// Joins label and page index into one string, so a single vector comparison checks names, pages,
// count and order, and a failure prints readable text. A field labelled Name on page 0 becomes
// "Name@0".
std::vector<std::string> labels(const std::vector<VisualFormField>& fields)
{
    std::vector<std::string> out;
    for (const auto& f : fields) {
        out.push_back(f.label + "@" + std::to_string(f.pageIndex));
    }
    return out;
}

// Works in both directions: lines that resemble labels through a word or a colon must be dropped,
// and the real labels around them must survive. Loosening or tightening a rule in the engine
// therefore tends to break one row while fixing another.
TEST(VisualFormEngineLabelRules, HeadingsTitlesFootersAndProseNameNoBlank)
{
    struct Case {
        std::string_view name;
        std::vector<VisualTextObservation> lines;
        std::vector<std::string> labels;
    };
    // Several rows oppose each other. A title repeated on both pages is dropped, yet Name and Date
    // repeated at the same spots are kept, so repetition alone cannot decide. A closing colon does
    // not save the section heading, whose box is 16 high over labels of 10. Long tax labels stay
    // although they are stacked 16 points apart, much like the instruction lines that are 14 apart
    // and name nothing.
    const std::vector<Case> cases = {
        {"an agency's name centred at the top of two pages",
         {observation("U.S. Department of State", {236, 740, 140, 12}, 0),
          observation("Name:", {72, 600, 38, 10}, 0),
          observation("U.S. Department of State", {236, 740, 140, 12}, 1),
          observation("Email:", {72, 600, 38, 10}, 1)},
         {"Name@0", "Email@1"}},
        {"a title at the top of two pages, its labels far under it",
         {observation("Address Change Information", {72, 720, 200, 12}, 0),
          observation("City:", {72, 600, 30, 10}, 0), observation("Phone:", {300, 600, 34, 10}, 0),
          observation("Address Change Information", {72, 720, 200, 12}, 1),
          observation("Name:", {72, 600, 38, 10}, 1), observation("Email:", {300, 600, 34, 10}, 1)},
         {"City@0", "Phone@0", "Name@1", "Email@1"}},
        {"a centred heading alone on its line",
         {observation("Address Change Information", {226, 700, 160, 12}),
          observation("Name:", {72, 640, 38, 10})},
         {"Name@0"}},
        {"a section heading alone in larger type",
         {observation("Textfields with left label:", {72, 700, 190, 16}),
          observation("Name:", {72, 660, 38, 10}), observation("Email:", {72, 630, 36, 10}),
          observation("City:", {72, 600, 30, 10})},
         {"Name@0", "Email@0", "City@0"}},
        {"footer lines of a generator",
         {observation("Name:", {72, 660, 38, 10}),
          observation("Source: https://forms.example.org/contact", {72, 60, 200, 8}),
          observation("Created with FormWriter 4.2.1", {72, 48, 150, 8}),
          observation("Page 1 of 2", {280, 30, 50, 8})},
         {"Name@0"}},
        {"an instruction page: its paragraphs and its answered line name nothing, its label does",
         {observation("Please read these instructions before you complete the form and",
                      {72, 700, 460, 10}),
          observation("Lists your full name, birthdate and place of birth as they",
                      {72, 686, 440, 10}),
          observation("appear on your identity document. Use black ink and write",
                      {72, 672, 450, 10}),
          observation("Issued by the city, county, or state of birth. It must list",
                      {72, 640, 430, 10}),
          observation("your full name, date of birth and the full names of your",
                      {72, 626, 440, 10}),
          observation("parents, and it must bear the seal of the issuing authority.",
                      {72, 612, 450, 10}),
          observation("Signature:", {72, 580, 60, 10}),
          observation("Date of the application: see the notes on the other page",
                      {72, 560, 440, 10})},
         {"Signature@0"}},
        {"the same label-only page printed twice",
         {observation("Full name:", {72, 700, 60, 10}, 0),
          observation("Email:", {72, 660, 36, 10}, 0),
          observation("Full name:", {72, 700, 60, 10}, 1),
          observation("Email:", {72, 660, 36, 10}, 1)},
         {"Full name@0", "Email@0", "Full name@1", "Email@1"}},
        {"two pages sharing only their name and date labels",
         {observation("Name:", {72, 700, 38, 10}, 0), observation("Date:", {330, 700, 30, 10}, 0),
          observation("Employer:", {72, 660, 54, 10}, 0),
          observation("Name:", {72, 700, 38, 10}, 1), observation("Date:", {330, 700, 30, 10}, 1),
          observation("Reason for leaving:", {72, 660, 100, 10}, 1)},
         {"Name@0", "Date@0", "Employer@0", "Name@1", "Date@1", "Reason for leaving@1"}},
        {"wordy labels of a tax form, one to a row, are no prose",
         {observation("Apellidos y nombre o razón social del declarante:", {72, 700, 250, 10}),
          observation("Número de identificación fiscal del representante legal:",
                      {72, 684, 270, 10}),
          observation("Domicilio fiscal a efectos de las notificaciones:", {72, 668, 240, 10})},
         {"Apellidos y nombre o razón social del declarante@0",
          "Número de identificación fiscal del representante legal@0",
          "Domicilio fiscal a efectos de las notificaciones@0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both pages are in the map for every case, even where all the text is on page 0. The
        // exact comparison then also proves that a page without text adds no field.
        EXPECT_EQ(labels(detectFields(c.lines, {{0, letterPage}, {1, letterPage}})), c.labels);
    }
}

// A form page that draws blanks and prints its instructions beside them keeps the labels of its
// blanks; only the lines wrapped into an instruction's paragraph name nothing.
TEST(VisualFormEngineLabelRules, AFormPageWithInstructionsKeepsItsLabels)
{
    // The first four lines form a paragraph, 11 points from one to the next. Its last line is
    // short and speaks of a city and a state, so taken alone it could pass for a label; only its
    // place right under the other lines gives it away. Street address starts 47 points lower and
    // is judged on its own.
    const std::vector<VisualTextObservation> lines = {
        observation("Complete this part if you moved since you last wrote to us. We use the",
                    {72, 740, 470, 9}),
        observation("address you give here to send you the decision and any money due.",
                    {72, 729, 460, 9}),
        observation("Please write your new address in full and check it again before",
                    {72, 718, 450, 9}),
        observation("Issued by the city, county, or state", {72, 707, 220, 9}),
        observation("Street address:", {72, 660, 80, 9}),
        observation("City:", {72, 620, 30, 9}),
        observation("Phone number:", {330, 620, 76, 9}),
        observation("If you live abroad, give the name of the country and the postal code",
                    {72, 580, 460, 9}),
        observation("as the post office of that country writes them, and the province or",
                    {72, 569, 455, 9}),
        observation("region when there is one. We cannot send money to an address we cannot",
                    {72, 558, 470, 9}),
    };
    // Page 0 goes into the second list of the options, which marks it as a page that draws its
    // blanks. The second call below leaves the options out and must reach the same labels.
    const std::vector<std::int64_t> formPages{0};
    EXPECT_EQ(labels(detail::labelFields(lines, {{0, letterPage}}, {}, {{}, formPages})),
              (std::vector<std::string>{"Street address@0", "City@0", "Phone number@0"}));
    // On a page that draws no blank the paragraphs are judged alone too: the labels between
    // them keep their blanks.
    EXPECT_EQ(labels(detail::labelFields(lines, {{0, letterPage}}, {})),
              (std::vector<std::string>{"Street address@0", "City@0", "Phone number@0"}));
}

// Covers pages known to print labels but no blanks, where the position must be guessed from how
// the labels are laid out. Plain words such as Occupation name a blank here, which the last check
// shows they do not do on an ordinary page.
TEST(VisualFormEngineLabelRules, LabelOnlyPagesFindBlanksBesideUnderAndLeftOfTheirLabels)
{
    struct Case {
        std::string_view name;
        std::vector<VisualTextObservation> lines;
        std::vector<Rect> fields;
    };
    // Beside: Occupation ends at 72 + 60 = 132, so its blank starts 10 further at 142, 2 below the
    // label's y and 260 wide. Under: a label at y 700 gets a blank from 676 to 696, leaving 4
    // points between them. Over: a label at 632 with height 8 ends at 640, and its blank starts at
    // 644. Rows 52 apart have room for a blank between them, but rows 34 apart under a heading do
    // not, so those labels fall back to blanks beside them.
    const std::vector<Case> cases = {
        {"short names beside their blanks, rows a blank apart",
         {observation("Occupation", {72, 700, 60, 10}), observation("Website", {72, 676, 44, 10})},
         {{142, 698, 260, 18}, {126, 674, 260, 18}}},
        {"top labels with the blank under them",
         {observation("Occupation", {72, 700, 60, 10}), observation("Employer", {72, 648, 52, 10}),
          observation("Job title", {330, 700, 50, 10}), observation("Country", {330, 648, 46, 10})},
         {{72, 676, 220, 20}, {330, 676, 220, 20}}},
        {"bottom labels with the blank over them, the last with nothing under it",
         {observation("Contact details", {72, 700, 150, 14}),
          observation("Occupation", {72, 632, 60, 8}), observation("Employer", {72, 576, 52, 8}),
          observation("Country", {72, 520, 46, 8})},
         {{72, 644, 220, 20}, {72, 588, 220, 20}, {72, 532, 220, 20}}},
        {"wordy labels over their blanks, with and without a colon",
         {observation("Apellidos y nombre o razón social del declarante:", {72, 700, 220, 10.5}),
          observation("Nom et prénom du représentant légal de la société", {72, 654, 210, 10.5}),
          observation("Domicilio fiscal a efectos de las notificaciones:", {72, 608, 215, 10.5})},
         {{72, 676, 220, 20}, {72, 630, 220, 20}, {72, 584, 220, 20}}},
        {"a second column of top labels, nothing under its last one",
         {observation("Contact details", {72, 700, 150, 14}),
          observation("Occupation", {330, 660, 60, 8}), observation("Employer", {330, 608, 52, 8})},
         {{330, 636, 220, 20}, {330, 584, 220, 20}}},
        {"left labels under a heading, rows closer than a blank's room",
         {observation("Contact details", {72, 700, 150, 14}),
          observation("Occupation", {72, 661, 60, 8}), observation("Employer", {72, 627, 52, 8}),
          observation("Country", {72, 593, 46, 8})},
         {{142, 659, 260, 18}, {134, 625, 260, 18}}},
        {"a right-to-left label with its blank on its left",
         {observation("\u0627\u0644\u0627\u0633\u0645 \u0627\u0644\u0623\u0648\u0644:",
                      {480, 700, 60, 12})},
         {{210, 698, 260, 20}}},
    };
    // Goes into the first list of the options, which marks page 0 as label-only. Without it the
    // words that have no colon would yield nothing.
    const std::vector<std::int64_t> labelOnly{0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Called directly because the page kind is given here as an input; the test is about
        // placement, not about how a page comes to be classed as label-only.
        const auto found = detail::labelFields(c.lines, {{0, letterPage}}, {}, {labelOnly, {}});
        std::vector<Rect> firstFields;
        for (std::size_t i = 0; i < std::min(found.size(), c.fields.size()); ++i) {
            firstFields.push_back(found[i].bounds);
        }
        // Some rows list only the leading fields: the top label row names two blanks for four
        // labels. More results are therefore accepted, but fewer would make the indexing below run
        // past the end, so this check is fatal and stops the test.
        ASSERT_GE(found.size(), c.fields.size());
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            // Half a point of tolerance absorbs rounding in the layout arithmetic while still
            // telling the 4 point gap and the 10 point gap apart.
            test::expectRectNear(found[i].bounds, c.fields[i], 0.5);
        }
    }
    // Where the page draws its blanks, a word without a colon or a keyword names none.
    EXPECT_TRUE(
        detectFields(std::vector{observation("Occupation", {72, 700, 60, 10})}, {{0, letterPage}})
            .empty());
}

// Mirrors the placement rules for text written from right to left: a blank beside the label lies
// on its left, and a blank under it lines up with the label's right edge instead of its left one.
TEST(VisualFormEngineLabelRules, ARightToLeftLabelsBlankLiesTheWayItIsWritten)
{
    // Arabic names set flush right at x 540; the text extracted from a PDF may come in the order
    // it is shown, the colon first.
    const std::string nationality = "\u0627\u0644\u062c\u0646\u0633\u064a\u0629";
    const std::string occupation = "\u0627\u0644\u0645\u0647\u0646\u0629";
    const std::string name = "\u0627\u0644\u0627\u0633\u0645";
    struct Case {
        std::string_view name;
        std::vector<VisualTextObservation> lines;
        std::vector<Rect> fields;
    };
    // Beside: the label starts at 480, so the blank ends 10 before it at 470. With nothing in the
    // way it is 260 wide and starts at 210; with text ending at 72 + 150 = 222 it starts 6 past
    // that, at 228, and is 242 wide. Under: the label ends at 490 + 50 = 540, and the blank from
    // 320 to 540 ends there too. In the last row only the colons differ in kind from the row
    // before, and they move the blanks from under the labels to beside them.
    const std::vector<Case> cases = {
        {"beside, up to the text on its left",
         {observation(name + ":", {480, 700, 60, 12}),
          observation("Reference 12", {72, 700, 150, 12})},
         {{228, 698, 242, 20}}},
        {"beside, the colon shown first",
         {observation(":" + name, {480, 700, 60, 12})},
         {{210, 698, 260, 20}}},
        {"top labels: under each, ending at its right edge",
         {observation(nationality, {490, 700, 50, 10}),
          observation(occupation, {500, 648, 40, 10})},
         {{320, 676, 220, 20}, {320, 624, 220, 20}}},
        {"top labels with colons shown first stay beside",
         {observation(":" + nationality, {490, 700, 50, 10}),
          observation(":" + occupation, {500, 648, 40, 10})},
         {{220, 698, 260, 18}, {230, 646, 260, 18}}},
    };
    const std::vector<std::int64_t> labelOnly{0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = detail::labelFields(c.lines, {{0, letterPage}}, {}, {labelOnly, {}});
        // Unlike the test above, every expected blank is listed here, so an extra one is a failure
        // as well.
        ASSERT_EQ(found.size(), c.fields.size());
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            test::expectRectNear(found[i].bounds, c.fields[i], 0.5);
        }
    }
}

TEST(VisualFormEngineLabelRules, AGuessedBlankStaysInItsLabelsColumn)
{
    // A label in a narrow column has no room beside it, so its blank goes under it, where the
    // page's margin would pull it left across the column's divider, under the instructions.
    const auto result =
        detectFields(PdfDocument::fromBytes(test::exemptionsColumnPage().build()), 8, nullptr);
    // Found by the start of its label, so the test does not depend on the rest of the wording or
    // on the field's place in the result.
    const auto exemption =
        std::find_if(result.fields.begin(), result.fields.end(),
                     [](const VisualFormField& f) { return f.label.starts_with("Exemption"); });
    // Must be fatal, because the iterator is dereferenced after the loop.
    ASSERT_NE(exemption, result.fields.end());
    for (const auto& field : result.fields) {
        SCOPED_TRACE(field.label);
        // Standardized first, so that the edges compared below are the true left and right even if
        // a box had a negative size.
        const Rect b = detail::standardized(field.bounds);
        // The divider stands at x 452. Each field must lie wholly on one side of it; touching it
        // is allowed, crossing it is not. The edges are printed because a bare false would not
        // show how far a field strayed.
        EXPECT_TRUE(b.maxX() <= 452 || b.minX() >= 452) << b.minX() << " to " << b.maxX();
    }
    // The loop would also accept this blank wholly in the left column, so its side is checked
    // separately. The width check below rules out escaping the divider by shrinking to a sliver:
    // 48 is also the least width that clampedFieldBounds gives on a normal page.
    EXPECT_GE(exemption->bounds.minX(), 452);
    EXPECT_GE(exemption->bounds.width, 48);
}

// Vertical rules through the guessed blank act as cell walls: the blank is cut to a single cell
// instead of running across several.
TEST(VisualFormEngineLabelRules, AGuessedBlankKeepsToOneCellOfTheRulesDrawnThroughIt)
{
    struct Case {
        std::string_view name;
        std::vector<Rect> rules;
        std::vector<Rect> expected;
    };
    // A label in a table's first cell; its blank is guessed from just past its end.
    const auto label = observation("Expiration Date (if any):", {38, 293, 70, 7});
    // The label ends at 38 + 70 = 108, so the uncut blank runs from 118 to 378. A rule at 125, 2
    // wide, moves the start to 127, and the next one at 263 ends it there, 136 wide. With the
    // second rule at 160 the cell between would be only 33 wide, so the blank starts after that
    // rule at 162 and keeps its end at 378, 216 wide. A rule from y 320 up misses the blank, which
    // spans 291 to 309, and changes nothing.
    const std::vector<Case> cases = {
        {"no rules", {}, {{118, 291, 260, 18}}},
        {"the next cell, opened by a rule just past the label, closed by the next",
         {{125, 280, 2, 30}, {263, 280, 2, 30}},
         {{127, 291, 136, 18}}},
        {"a rule over the row only is no side of a cell",
         {{200, 320, 2, 30}},
         {{118, 291, 260, 18}}},
        {"past a cell too narrow to write in",
         {{125, 280, 2, 30}, {160, 280, 2, 30}},
         {{162, 291, 216, 18}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Keyed by page index, like the page map. The options take its address, so it is a named
        // variable that lives until the call returns.
        const std::map<std::int64_t, std::vector<Rect>> rules{{0, c.rules}};
        const std::vector<std::int64_t> formPages{0};
        const auto found =
            detail::labelFields(std::vector{label}, {{0, letterPage}}, {}, {{}, formPages, &rules});
        ASSERT_EQ(found.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            test::expectRectNear(found[i].bounds, c.expected[i], 0.5);
        }
    }
}

} // namespace
} // namespace orvane
