/*
 * Checks that a form scan's field records stay in step with the widgets they came from. A PDF is
 * built in memory and scanned, which yields the records and a widget index in the same order, so a
 * position in one is also a position in the other. The editing tests then change record values
 * directly and hand the changed positions to syncRecordsAndCollectWrites, which corrects the other
 * records of the field in place and returns the values to write. The caller has to set the values
 * before that call.
 */
#include "core/documents/PDFFormWidgetIndex.h"

#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfWidget.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace orvane {
namespace {

using test::PdfFixtureBuilder;

// name (text), agree (check box) and a radio group "choice" of buttons A, B and C.
PdfDocument radioForm()
{
    PdfFixtureBuilder b;
    b.page();
    // The rectangles do not overlap. Button A starts selected, so turning on another button leaves
    // a sibling that has to go off.
    b.textField({.name = "name", .rect = {72, 700, 272, 720}});
    b.checkBox({.name = "agree", .rect = {72, 670, 86, 684}});
    b.radioGroup({.name = "choice",
                  .buttons = {{.rect = {72, 640, 86, 654}, .onState = "A"},
                              {.rect = {100, 640, 114, 654}, .onState = "B"},
                              {.rect = {128, 640, 142, 654}, .onState = "C"}},
                  .selected = "A"});
    return PdfDocument::fromBytes(b.build());
}

// Finds the record of the nth widget with this name, counting from 0, because a field with several
// widgets has several records under one name. A missing record throws, so a wrong name fails the
// test instead of giving an index out of range.
std::size_t indexOf(const std::vector<PDFFormField>& fields, std::string_view name, int nth = 0)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The name is compared first, so nth only drops on a match. With nth 2 the first two
        // matches lower it to 0 and the third is returned.
        if (fields[i].fieldName == name && nth-- == 0) {
            return i;
        }
    }
    throw std::out_of_range("no such field");
}

TEST(PDFFormWidgetIndex, TheScanIndexesEveryWidgetItReads)
{
    const PdfDocument document = radioForm();
    const PDFFormScan scan = PDFFormScanner::scanWithWidgets(document, test::shippedCatalogue());
    const auto widgets = PdfWidget::readAll(document);
    // The loop below uses one index for all three lists, so their sizes have to agree before it
    // starts.
    ASSERT_EQ(scan.widgets.widgets().size(), widgets.size());
    ASSERT_EQ(scan.fields.size(), widgets.size());
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        SCOPED_TRACE(scan.fields[i].fieldName);
        const auto& indexed = scan.widgets.widgets()[i];
        EXPECT_EQ(indexed.fieldID, scan.fields[i].id);
        EXPECT_EQ(indexed.address.pageIndex, widgets[i].annotation.pageIndex);
        EXPECT_EQ(indexed.address.annotationIndex, widgets[i].annotation.index);
        EXPECT_EQ(indexed.bounds, scan.fields[i].bounds);
    }
}

TEST(PDFFormWidgetIndex, ARadioTurnedOnTurnsItsSiblingsOffAndTheOffWritesComeFirst)
{
    const PdfDocument document = radioForm();
    PDFFormScan scan = PDFFormScanner::scanWithWidgets(document, test::shippedCatalogue());
    auto& fields = scan.fields;
    // The three buttons share the name choice and are told apart only by their order in the scan.
    const std::size_t a = indexOf(fields, "choice", 0);
    const std::size_t b = indexOf(fields, "choice", 1);
    const std::size_t c = indexOf(fields, "choice", 2);
    const std::size_t name = indexOf(fields, "name");
    // A record holds "Yes" for a button that is on, although the button's own state in the PDF is
    // called "B".
    fields[b].value = "Yes";
    fields[name].value = "Ada";

    // Only the records edited here are listed. The changes to A and C have to come from the sync.
    const std::vector<std::size_t> changed{b, name};
    const auto writes = scan.widgets.syncRecordsAndCollectWrites(fields, changed);
    EXPECT_EQ(fields[a].value, "Off");
    EXPECT_EQ(fields[c].value, "Off");
    // Two off-writes for A and C, one on-write for B and one text make four. C gets its write
    // although A was the button selected before.
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0].value, "Off");
    EXPECT_EQ(writes[1].value, "Off");
    // The on-write and the text follow, each widget once.
    EXPECT_EQ(writes[2].value, "Yes");
    EXPECT_EQ(writes[3].value, "Ada");
}

TEST(PDFFormWidgetIndex, OfTwoButtonsTurnedOnTheLaterStaysOn)
{
    const PdfDocument document = radioForm();
    PDFFormScan scan = PDFFormScanner::scanWithWidgets(document, test::shippedCatalogue());
    auto& fields = scan.fields;
    const std::size_t a = indexOf(fields, "choice", 0);
    const std::size_t c = indexOf(fields, "choice", 2);
    fields[a].value = "Yes";
    fields[c].value = "Yes";

    // The order of this list decides the winner: C comes after A, so A goes back to "Off" although
    // it was set to "Yes" as well.
    const std::vector<std::size_t> changed{a, c};
    const auto writes = scan.widgets.syncRecordsAndCollectWrites(fields, changed);
    EXPECT_EQ(fields[a].value, "Off");
    EXPECT_EQ(fields[c].value, "Yes");
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back().value, "Yes");
    EXPECT_EQ(std::count_if(writes.begin(), writes.end(),
                            [](const PdfWidgetValue& w) { return w.value == "Yes"; }),
              1);
}

TEST(PDFFormWidgetIndex, EveryRecordOfAFieldTakesWhatItsWidgetsShow)
{
    // "shared" (text) and "pair" (check box, both widgets "Yes") on two widgets each; "sides" a
    // check box whose widgets are "Left" and "Right", Right on.
    PdfFixtureBuilder b;
    b.page();
    // Builds a field with one child widget for each pair, which holds the widget's on-state and
    // its extra entries. The children have no name of their own, so their records carry the
    // parent's name.
    const auto node = [](std::string name, std::string entries,
                         std::vector<std::pair<std::string, std::string>> widgets) {
        PdfFixtureBuilder::FieldNode field{std::move(name), std::move(entries), std::nullopt, {}};
        // Widgets are 100 wide and start 150 apart, at 72 and then 222, so they stay clear of each
        // other.
        double x = 72;
        for (auto& [state, on] : widgets) {
            PdfFixtureBuilder::Widget widget{
                {x, 600, x + 100, 616}, std::nullopt, PdfFixtureBuilder::printAnnotation, on, {}};
            // An empty state marks a text widget, which gets no appearances. A button gets one for
            // its on-state and one for "Off".
            if (!state.empty()) {
                widget.appearances = {{state, "0 g 2 2 8 8 re f"}, {"Off", ""}};
            }
            field.kids.push_back({std::nullopt, "", std::move(widget), {}});
            x += 150;
        }
        return field;
    };
    b.field(node("shared", "/FT /Tx /DA (/Helv 10 Tf 0 g) /V (Old)", {{"", ""}, {"", ""}}));
    b.field(node("pair", "/FT /Btn /V /Off", {{"Yes", "/AS /Off"}, {"Yes", "/AS /Off"}}));
    b.field(node("sides", "/FT /Btn /V /Right", {{"Left", "/AS /Off"}, {"Right", "/AS /Right"}}));
    const PdfDocument document = PdfDocument::fromBytes(b.build());

    struct Case {
        std::string_view step;
        std::string name;
        // Values given to the records in this order (record, value), listed as changed.
        std::vector<std::pair<int, std::string>> given;
        // The values expected in the field's first and second record after the sync.
        std::vector<std::string> expected;
    };
    // Widgets that share a state show the same thing, so turning on one of "pair" gives "Yes"
    // twice. In "sides" the states differ: turning on Left gives "Yes" and "Off", since Right,
    // which started on, has to go off.
    const Case cases[] = {
        {"text on the first widget", "shared", {{0, "New"}}, {"New", "New"}},
        {"text on the second widget", "shared", {{1, "New"}}, {"New", "New"}},
        {"both listed, the later wins",
         "shared",
         {{0, "First"}, {1, "Second"}},
         {"Second", "Second"}},
        {"a check box's widgets of one state", "pair", {{1, "Yes"}}, {"Yes", "Yes"}},
        {"another state turned on", "sides", {{0, "Yes"}}, {"Yes", "Off"}},
        {"the on widget turned off", "sides", {{1, "Off"}}, {"Off", "Off"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        // The sync changes records in place, so every case starts from a new scan of the unchanged
        // document.
        PDFFormScan scan = PDFFormScanner::scanWithWidgets(document, test::shippedCatalogue());
        auto& fields = scan.fields;
        std::vector<std::size_t> changed;
        for (const auto& [record, value] : c.given) {
            changed.push_back(indexOf(fields, c.name, record));
            fields[changed.back()].value = value;
        }
        (void)scan.widgets.syncRecordsAndCollectWrites(fields, changed);
        // The extra parentheses keep the commas of the braced list from being read as separate
        // macro arguments.
        EXPECT_EQ((std::vector<std::string>{fields[indexOf(fields, c.name, 0)].value,
                                            fields[indexOf(fields, c.name, 1)].value}),
                  c.expected);
    }
}

} // namespace
} // namespace orvane
