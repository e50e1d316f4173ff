/*
 * Builds one-page PDFs with check boxes and radio buttons in memory and checks that reading,
 * writing and flattening give the same answer on which button is on. The first test runs a table
 * of ways to store the state, compares the three results through viewsOf, then flips the first
 * button of the case and compares them again. The second test checks which names a write accepts
 * for a button. Documents are serialized and parsed again after a write, so the checks see what
 * was saved and not just what is in memory.
 */
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfFlattening.h"
#include "core/pdf/PdfWidget.h"
#include "support/PdfFixtureBuilder.h"
#include "support/PdfOutputInspector.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {
namespace {

using B = test::PdfFixtureBuilder;

// The two rectangles are 14 by 14, the same size as the square drawn by the on-state, and stand 26
// units apart so that ink from one button isn't counted for the other.
constexpr B::Rect firstRect{100, 600, 114, 614};
constexpr B::Rect secondRect{140, 600, 154, 614};
// A filled square for an on-state; the off state draws nothing.
const std::string filled = "0 0 14 14 re f";
// The flag bits are joined into one /Ff number, ready to be pasted into a field's entries.
const std::string radioFlags = "/Ff " + std::to_string(B::radio | B::noToggleToOff);

// With the default empty list the widget gets no appearance states, which the cases without /AP
// depend on.
B::Widget widget(const B::Rect& rect, std::string entries,
                 std::vector<B::Appearance> appearances = {})
{
    return B::Widget{.rect = rect, .entries = std::move(entries), .appearances = appearances};
}

// Gives a button two states, for example "Ja" with the square and "Off" with no drawing, so ink on
// the page shows that the on-state was chosen.
std::vector<B::Appearance> states(const std::string& onState)
{
    return {{onState, filled}, {"Off", ""}};
}

// The three views of one button: the reading records, the writer's idea of the current state
// (writing the state it already has changes nothing) and the ink of a flattened copy.
struct Views {
    bool scanned = false;
    bool writerAgrees = false;
    bool inked = false;
};

// Collects the three results without changing the document passed in, so a caller can call it for
// several buttons in turn and still write to the document afterwards.
Views viewsOf(const PdfDocument& document, int annotationIndex, const B::Rect& rect)
{
    Views views;
    // Annotation indexes are matched on page 0, the one page these fixtures have. Without a match,
    // scanned stays false.
    for (const auto& w : PdfWidget::readPage(document, 0)) {
        if (w.annotation.index == annotationIndex) {
            views.scanned = w.isButtonOn;
        }
    }
    // The trial write goes to a reparsed copy, because a writer that disagreed would change the
    // state that the flattening below has to show.
    auto copy = PdfDocument::fromBytes(document.serialize());
    // An on button is written as "Yes" whatever its own state is called, so a box whose on-state
    // is Ja is also asked for "Yes".
    const std::string current = views.scanned ? "Yes" : "Off";
    views.writerAgrees = PdfFieldWriter::writeValue(copy, {0, annotationIndex, current}) ==
                         PdfFieldWriteResult::unchanged;
    const auto flat = PdfFlattening::flatten(document);
    EXPECT_TRUE(flat.has_value());
    const auto area = PdfRect::fromCorners(rect.llx, rect.lly, rect.urx, rect.ury);
    // Testing flat first avoids reading an empty optional, since the EXPECT above records a
    // failure but doesn't stop. More than 20 inked pixels count as on, so a few stray ones don't.
    views.inked = flat && test::inkedPixels(*flat, 0, area) > 20;
    return views;
}

TEST(PdfButtonState, ScannerWriterAndFlatteningAgreeOnEveryKindOfButton)
{
    struct Checked {
        int annotationIndex;
        B::Rect rect;
        bool isOn;
    };
    // The first entry of buttons is the one the test later flips, so its position matters.
    struct Case {
        std::string_view name;
        B::FieldNode field;
        std::vector<Checked> buttons;
    };
    // The expected values follow a few rules. /AS decides when present, even against /V. Without
    // /AS, /V turns a button on if it names that button's on-state, so /V /Yes leaves a box with
    // on-state Ja off. A check box with neither /AS nor /AP is on when /V is set. For kids, /V is
    // taken from the parent field.
    const std::vector<Case> cases = {
        {"check box on by /AS",
         {.name = "box",
          .entries = "/FT /Btn /V /Yes",
          .widget = widget(firstRect, "/AS /Yes", states("Yes"))},
         {{0, firstRect, true}}},
        {"check box off by /AS although /V is set",
         {.name = "box",
          .entries = "/FT /Btn /V /Yes",
          .widget = widget(firstRect, "/AS /Off", states("Yes"))},
         {{0, firstRect, false}}},
        {"check box without /AS whose /V names its state",
         {.name = "box",
          .entries = "/FT /Btn /V /Yes",
          .widget = widget(firstRect, "", states("Yes"))},
         {{0, firstRect, true}}},
        {"check box without /AS or /AP, /V set",
         {.name = "box", .entries = "/FT /Btn /V /Yes", .widget = widget(firstRect, "")},
         {{0, firstRect, true}}},
        {"check box without /AS, /AP or /V",
         {.name = "box", .entries = "/FT /Btn", .widget = widget(firstRect, "")},
         {{0, firstRect, false}}},
        {"check box whose on-state is Ja, /V names another state",
         {.name = "box",
          .entries = "/FT /Btn /V /Yes",
          .widget = widget(firstRect, "", states("Ja"))},
         {{0, firstRect, false}}},
        {"check box whose on-state is Ja, on by /AS",
         {.name = "box",
          .entries = "/FT /Btn /V /Ja",
          .widget = widget(firstRect, "/AS /Ja", states("Ja"))},
         {{0, firstRect, true}}},
        {"check box kid with /V on the parent",
         {.name = "box",
          .entries = "/FT /Btn /V /Yes",
          .kids = {{.widget = widget(firstRect, "", states("Yes"))}}},
         {{0, firstRect, true}}},
        {"radio buttons with /AP, /V on the parent, no /AS",
         {.name = "choice",
          .entries = "/FT /Btn " + radioFlags + " /V /B",
          .kids = {{.widget = widget(firstRect, "", states("A"))},
                   {.widget = widget(secondRect, "", states("B"))}}},
         {{0, firstRect, false}, {1, secondRect, true}}},
        {"radio buttons with /AS and no /AP",
         {.name = "choice",
          .entries = "/FT /Btn " + radioFlags + " /V /A",
          .kids = {{.widget = widget(firstRect, "/AS /A")},
                   {.widget = widget(secondRect, "/AS /Off")}}},
         {{0, firstRect, true}, {1, secondRect, false}}},
        // No appearance names either button's state, so the group's value selects neither.
        {"radio buttons without /AS or /AP",
         {.name = "choice",
          .entries = "/FT /Btn " + radioFlags + " /V /A",
          .kids = {{.widget = widget(firstRect, "")}, {.widget = widget(secondRect, "")}}},
         {{0, firstRect, false}, {1, secondRect, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        B b;
        b.page();
        b.field(c.field);
        auto document = PdfDocument::fromBytes(b.build());
        for (const auto& button : c.buttons) {
            SCOPED_TRACE("annotation " + std::to_string(button.annotationIndex));
            const Views views = viewsOf(document, button.annotationIndex, button.rect);
            EXPECT_EQ(views.scanned, button.isOn);
            EXPECT_TRUE(views.writerAgrees);
            EXPECT_EQ(views.inked, button.isOn);
        }

        // Writing the other state into the first button: all three views follow it, and a radio
        // button turned on turns its siblings off.
        const Checked& target = c.buttons.front();
        const bool turnedOn = !target.isOn;
        // The state is flipped, so the result must be written and not unchanged. A failed ASSERT
        // ends the whole test, including the cases still to come.
        ASSERT_EQ(PdfFieldWriter::writeValue(document,
                                             {0, target.annotationIndex, turnedOn ? "Yes" : "Off"}),
                  PdfFieldWriteResult::written);
        // Replaces the document with its saved form, so the checks below also prove that the new
        // state survives serialization.
        document = PdfDocument::fromBytes(document.serialize());
        for (const auto& button : c.buttons) {
            SCOPED_TRACE("after writing, annotation " + std::to_string(button.annotationIndex));
            // Comparing addresses works because target refers into the same vector. With /V /B the
            // first radio button is off and gets turned on: it expects true, and the second
            // expects true && !true, so false. If the target is turned off instead, its siblings
            // keep their state.
            const bool expected = &button == &target ? turnedOn : button.isOn && !turnedOn;
            const Views views = viewsOf(document, button.annotationIndex, button.rect);
            EXPECT_EQ(views.scanned, expected);
            EXPECT_TRUE(views.writerAgrees);
            EXPECT_EQ(views.inked, expected);
        }
    }
}

// A button also takes the name other tools give it, its on-state or its entry of the field's /Opt,
// as "Yes"; any other name turns it off.
TEST(PdfButtonState, AButtonTakesItsOwnNamesAsWellAsYes)
{
    constexpr B::Rect thirdRect{180, 600, 194, 614};
    B b;
    b.page();
    // The on-states are 0, 1 and 2 while /Opt holds M, F and X, so a button's state name and its
    // option differ and each can be tested separately.
    b.field({.name = "Gender",
             .entries = "/FT /Btn " + radioFlags + " /V /Off /Opt [(M) (F) (X)]",
             .kids = {{.widget = widget(firstRect, "/AS /Off", states("0"))},
                      {.widget = widget(secondRect, "/AS /Off", states("1"))},
                      {.widget = widget(thirdRect, "/AS /Off", states("2"))}}});
    const auto form = b.build();
    std::vector<std::optional<std::string>> options;
    for (const auto& w : PdfWidget::readPage(PdfDocument::fromBytes(form), 0)) {
        options.push_back(w.buttonOption);
    }
    // Options are paired with buttons by position among the kids: the second button gets F.
    EXPECT_EQ(options, (std::vector<std::optional<std::string>>{"M", "F", "X"}));

    struct Case {
        std::string_view value;
        int annotationIndex;
        std::vector<bool> on;
    };
    // "F" is the option of button 1 and "2" is the on-state of button 2, so both turn their button
    // on. "X" belongs to button 2, so writing it to button 0 leaves the whole group off.
    const std::vector<Case> cases = {
        {"Yes", 0, {true, false, false}},  {"F", 1, {false, true, false}},
        {"2", 2, {false, false, true}},    {"X", 0, {false, false, false}},
        {"Off", 1, {false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Parsing the original bytes again for each case starts the group with all three buttons
        // off, so no case inherits an earlier write.
        auto document = PdfDocument::fromBytes(form);
        PdfFieldWriter::writeValue(document, {0, c.annotationIndex, std::string(c.value)});
        std::vector<bool> on;
        for (const auto& w : PdfWidget::readPage(PdfDocument::fromBytes(document.serialize()), 0)) {
            on.push_back(w.isButtonOn);
        }
        EXPECT_EQ(on, c.on);
    }
}

} // namespace
} // namespace orvane
