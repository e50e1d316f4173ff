#include "core/documents/PDFFormWidgetIndex.h"

#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfWidget.h"
#include "support/PdfFixtureBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvane {
namespace {

using test::PdfFixtureBuilder;

// name (text), agree (check box) and a radio group "choice" of buttons A, B and C.
PdfDocument radioForm()
{
    PdfFixtureBuilder b;
    b.page();
    b.textField({.name = "name", .rect = {72, 700, 272, 720}});
    b.checkBox({.name = "agree", .rect = {72, 670, 86, 684}});
    b.radioGroup({.name = "choice",
                  .buttons = {{.rect = {72, 640, 86, 654}, .onState = "A"},
                              {.rect = {100, 640, 114, 654}, .onState = "B"},
                              {.rect = {128, 640, 142, 654}, .onState = "C"}},
                  .selected = "A"});
    return PdfDocument::fromBytes(b.build());
}

std::size_t indexOf(const std::vector<PDFFormField>& fields, std::string_view name, int nth = 0)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].fieldName == name && nth-- == 0) {
            return i;
        }
    }
    throw std::out_of_range("no such field");
}

TEST(PDFFormWidgetIndex, TheScanIndexesEveryWidgetItReads)
{
    const PdfDocument document = radioForm();
    const PDFFormScan scan = PDFFormScanner::scanWithWidgets(document);
    const auto widgets = PdfWidget::readAll(document);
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
    PDFFormScan scan = PDFFormScanner::scanWithWidgets(document);
    auto& fields = scan.fields;
    const std::size_t a = indexOf(fields, "choice", 0);
    const std::size_t b = indexOf(fields, "choice", 1);
    const std::size_t c = indexOf(fields, "choice", 2);
    const std::size_t name = indexOf(fields, "name");
    fields[b].value = "Yes";
    fields[name].value = "Ada";

    const std::vector<std::size_t> changed{b, name};
    const auto writes = scan.widgets.writes(fields, changed);
    EXPECT_EQ(fields[a].value, "Off");
    EXPECT_EQ(fields[c].value, "Off");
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
    PDFFormScan scan = PDFFormScanner::scanWithWidgets(document);
    auto& fields = scan.fields;
    const std::size_t a = indexOf(fields, "choice", 0);
    const std::size_t c = indexOf(fields, "choice", 2);
    fields[a].value = "Yes";
    fields[c].value = "Yes";

    const std::vector<std::size_t> changed{a, c};
    const auto writes = scan.widgets.writes(fields, changed);
    EXPECT_EQ(fields[a].value, "Off");
    EXPECT_EQ(fields[c].value, "Yes");
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back().value, "Yes");
    EXPECT_EQ(std::count_if(writes.begin(), writes.end(),
                            [](const PdfWidgetValue& w) { return w.value == "Yes"; }),
              1);
}

} // namespace
} // namespace orvane
