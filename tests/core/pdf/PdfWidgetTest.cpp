/*
 * Builds small PDFs in memory, opens them with PdfDocument::fromBytes and compares what PdfWidget
 * and PdfAnnotation read back against tables of expected rows. One fixture with many kinds of
 * field serves two tests: the first checks widgets joined with their field attributes, the second
 * the plain annotations underneath them. Further tests cover names and inheritance along a field
 * tree, the shapes a choice list can take, and a document that is still locked. The tables are
 * matched by position, so the order in which fields are added to a fixture is part of what is
 * tested.
 */
#include "core/pdf/PdfWidget.h"

#include "core/pdf/PdfAnnotation.h"
#include "core/pdf/PdfDocument.h"
#include "support/PdfFixtureBuilder.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using B = test::PdfFixtureBuilder;
using Control = PdfWidgetControlType;
using Type = PdfFieldType;

// These two entries are there to shift the widgets: the link is an annotation but no widget, and
// the null is no annotation at all, yet both take up a position in the array.
constexpr std::string_view linkAnnotation =
    "/Annots [<< /Type /Annot /Subtype /Link /Rect [10 10 50 20] >> null]";

// Two tests share this file and address its widgets by fixed positions, such as 9 and 10 for the
// signatures and the last one for the hidden field. A field added, removed or moved here changes
// the expected rows, those positions and the annotation count of 13.
std::string everyKindOfWidget()
{
    B b;
    b.page({.extra = std::string(linkAnnotation)});
    b.textField({.name = "name",
                 .tooltip = "Your name",
                 .value = "Jane Doe",
                 .maxLen = 20,
                 .flags = B::required | B::multiline});
    b.checkBox({.name = "agree", .checked = true});
    // An on state other than "Yes" shows that the name is read from the file and not assumed.
    b.checkBox({.name = "other", .rect = {100, 650, 114, 664}, .onState = "On"});
    // One field with three widgets: each becomes a row of its own with the same name, tooltip and
    // value, and only the button whose on state equals the selected "B" is on.
    b.radioGroup({.name = "choice",
                  .tooltip = "Pick one",
                  .buttons = {{.rect = {72, 620, 84, 632}, .onState = "A"},
                              {.rect = {92, 620, 104, 632}, .onState = "B"},
                              {.rect = {112, 620, 124, 632}, .onState = "C"}},
                  .selected = "B"});
    b.choiceField(
        {.name = "color", .options = {{"r", "Red"}, {"g", "Green"}, {"b", "Blue"}}, .value = "g"});
    // These options have no export value, so they are stored differently from the pairs of the
    // field above.
    b.choiceField({.name = "size",
                   .rect = {300, 600, 400, 660},
                   .isCombo = false,
                   .options = {{std::nullopt, "Small"}, {std::nullopt, "Large"}},
                   .value = "Large"});
    b.pushButton({.name = "reset"});
    b.signatureField({.name = "sig"});
    b.signatureField({.name = "signed", .rect = {300, 500, 500, 540}, .isSigned = true});
    // The empty /RV matters to the annotation test, which has to tell an entry holding an empty
    // string from an absent one.
    b.textField({.name = "hidden",
                 .rect = {300, 700, 500, 720},
                 .annotationFlags = 6,
                 .hasAppearance = false,
                 .extra = "/RV ()"});
    return b.build();
}

TEST(PdfWidget, EnumeratesEveryWidgetWithItsFieldAttributes)
{
    const auto document = PdfDocument::fromBytes(everyKindOfWidget());
    const auto widgets = PdfWidget::readAll(document);

    struct Case {
        std::string_view name;
        Type type;
        Control control;
        std::optional<std::string> tooltip;
        // These are the field's own flags; annotationFlags below are those of the widget
        // annotation, a separate number.
        long long flags;
        std::optional<long long> maxLength;
        std::optional<std::string> value;
        bool isOn;
        std::optional<std::string> onState;
        long long annotationFlags;
        bool hasAppearance;
        // Expected as x, y, width and height, while the fixture gives two corners: {300, 600, 400,
        // 660} for "size" becomes {300, 600, 100, 60}.
        PdfRect rect;
    };
    // One row per widget in the order the fixture adds them, so the radio field takes three rows:
    // 12 rows from 10 fields. An optional left at nullopt means the entry is missing, which
    // differs from an empty string or zero.
    const std::vector<Case> cases = {
        {"name",
         Type::text,
         Control::unknown,
         "Your name",
         4098,
         20,
         "Jane Doe",
         false,
         std::nullopt,
         4,
         true,
         {72, 700, 200, 20}},
        {"agree",
         Type::button,
         Control::checkBox,
         std::nullopt,
         0,
         std::nullopt,
         "Yes",
         true,
         "Yes",
         4,
         true,
         {72, 650, 14, 14}},
        {"other",
         Type::button,
         Control::checkBox,
         std::nullopt,
         0,
         std::nullopt,
         "Off",
         false,
         "On",
         4,
         true,
         {100, 650, 14, 14}},
        {"choice",
         Type::button,
         Control::radioButton,
         "Pick one",
         49152,
         std::nullopt,
         "B",
         false,
         "A",
         4,
         true,
         {72, 620, 12, 12}},
        {"choice",
         Type::button,
         Control::radioButton,
         "Pick one",
         49152,
         std::nullopt,
         "B",
         true,
         "B",
         4,
         true,
         {92, 620, 12, 12}},
        {"choice",
         Type::button,
         Control::radioButton,
         "Pick one",
         49152,
         std::nullopt,
         "B",
         false,
         "C",
         4,
         true,
         {112, 620, 12, 12}},
        {"color",
         Type::choice,
         Control::unknown,
         std::nullopt,
         B::combo,
         std::nullopt,
         "g",
         false,
         std::nullopt,
         4,
         true,
         {72, 600, 200, 20}},
        {"size",
         Type::choice,
         Control::unknown,
         std::nullopt,
         0,
         std::nullopt,
         "Large",
         false,
         std::nullopt,
         4,
         true,
         {300, 600, 100, 60}},
        {"reset",
         Type::button,
         Control::pushButton,
         std::nullopt,
         B::pushButtonFlag,
         std::nullopt,
         std::nullopt,
         false,
         std::nullopt,
         4,
         true,
         {72, 550, 100, 20}},
        {"sig",
         Type::signature,
         Control::unknown,
         std::nullopt,
         0,
         std::nullopt,
         std::nullopt,
         false,
         std::nullopt,
         4,
         false,
         {72, 500, 200, 40}},
        {"signed",
         Type::signature,
         Control::unknown,
         std::nullopt,
         0,
         std::nullopt,
         std::nullopt,
         false,
         std::nullopt,
         4,
         false,
         {300, 500, 200, 40}},
        {"hidden",
         Type::text,
         Control::unknown,
         std::nullopt,
         0,
         std::nullopt,
         std::nullopt,
         false,
         std::nullopt,
         6,
         false,
         {300, 700, 200, 20}},
    };
    // Stops the test here when the counts differ, since the loop below indexes both vectors with
    // the same i.
    ASSERT_EQ(widgets.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const auto& w = widgets[i];
        // The position is part of the trace because three rows share the name "choice".
        SCOPED_TRACE(std::string(c.name) + " #" + std::to_string(i));
        EXPECT_EQ(w.fieldName, std::string(c.name));
        EXPECT_EQ(w.fieldType, c.type);
        EXPECT_EQ(w.controlType, c.control);
        EXPECT_EQ(w.alternateName.asString(), c.tooltip);
        EXPECT_EQ(w.flags(), c.flags);
        EXPECT_EQ(w.maxLength.asInteger(), c.maxLength);
        // A signature's value is no string, so "signed" expects nullopt here just as the empty
        // "sig" does; the raw value checked further down tells the two apart.
        EXPECT_EQ(w.stringValue, c.value);
        EXPECT_EQ(w.isButtonOn, c.isOn);
        EXPECT_EQ(w.onStateName, c.onState);
        EXPECT_EQ(w.annotation.flags, c.annotationFlags);
        EXPECT_EQ(w.annotation.isHidden(), c.annotationFlags == 6);
        EXPECT_EQ(w.annotation.hasAppearanceStream, c.hasAppearance);
        EXPECT_EQ(w.annotation.rect, c.rect);
        EXPECT_EQ(w.annotation.pageIndex, 0);
        // The link and the null entry come first in /Annots.
        EXPECT_EQ(w.annotation.index, static_cast<int>(i) + 2);
    }

    // Read without the appearance check, each widget is the same but for that answer.
    const auto unchecked = PdfWidget::readPage(document, 0, PdfAppearanceCheck::skip);
    // Guards the indexing below, as skipping the check must not drop or add a widget.
    ASSERT_EQ(unchecked.size(), widgets.size());
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        EXPECT_EQ(unchecked[i].annotation.hasAppearanceStream, std::nullopt);
        // Clearing the one answer that may differ lets whole widgets be compared, so a difference
        // in any compared member fails too. Here nullopt means not looked at, whereas false means
        // looked at and not found.
        PdfWidget checked = widgets[i];
        checked.annotation.hasAppearanceStream.reset();
        EXPECT_EQ(unchecked[i], checked);
    }

    // The signed field's /V is a dictionary, the empty one has none.
    EXPECT_EQ(widgets[9].value.type, PdfValue::Type::none);
    EXPECT_EQ(widgets[10].value.type, PdfValue::Type::dictionary);
    EXPECT_TRUE(widgets[10].value.hasKey("ByteRange"));
    // Pairs survive as raw arrays, which qpdf's own choice list drops.
    EXPECT_EQ(choiceOptions(widgets[6].options),
              (std::vector<PdfChoiceOption>{{"r", "Red"}, {"g", "Green"}, {"b", "Blue"}}));
    // An option that is a bare string serves as both export value and label.
    EXPECT_EQ(choiceOptions(widgets[7].options),
              (std::vector<PdfChoiceOption>{{"Small", "Small"}, {"Large", "Large"}}));
}

// Reads the same fixture one level lower, where links count as well and entries are looked up by
// key in the annotation itself.
TEST(PdfWidget, AnnotationsKeepPageOrderAndRawEntries)
{
    const auto document = PdfDocument::fromBytes(everyKindOfWidget());
    const auto annotations = PdfAnnotation::readPage(document, 0);
    // The link and 12 widgets make 13; the null is left out.
    ASSERT_EQ(annotations.size(), 13U);
    EXPECT_EQ(annotations[0].subtype, "Link");
    EXPECT_EQ(annotations[0].index, 0);
    EXPECT_FALSE(annotations[0].isWidget());
    // The index is the position in /Annots, not in the returned list: the null at 1 is skipped,
    // yet the first widget keeps 2. Code that uses it to find the annotation again relies on that.
    EXPECT_EQ(annotations[1].index, 2);
    EXPECT_TRUE(annotations[1].isWidget());

    // The hidden text field was added last, so it closes the list.
    const auto hidden = annotations.back();
    EXPECT_EQ(hidden.value(document, "/F").asInteger(), 6);
    // An empty /RV is still an entry.
    EXPECT_EQ(hidden.value(document, "/RV"), PdfValue::makeString(""));
    // The key is accepted with or without its leading slash.
    EXPECT_EQ(hidden.value(document, "RV"), PdfValue::makeString(""));
    EXPECT_TRUE(annotations[1].value(document, "/RV").isNone());
    EXPECT_EQ(annotations[1].value(document, "/Subtype"), PdfValue::makeName("Widget"));
    // The raw entry keeps its two corners, 72 700 272 720, where the widget's parsed rect for the
    // same field is 72, 700, 200, 20.
    EXPECT_EQ(annotations[1].value(document, "/Rect"),
              PdfValue::makeArray({PdfValue::makeNumber(72), PdfValue::makeNumber(700),
                                   PdfValue::makeNumber(272), PdfValue::makeNumber(720)}));

    // The fixture has one page, so 1 is just past the end; an index out of range on either side
    // gives an empty list and no error.
    EXPECT_TRUE(PdfAnnotation::readPage(document, 1).empty());
    EXPECT_TRUE(PdfAnnotation::readPage(document, -1).empty());
}

TEST(PdfWidget, TellsMissingNamesFromEmptyOnesAndInheritsFromParents)
{
    B b;
    b.pages(2);
    b.onPage(0);
    // No name is given here, while the next field has an empty one: the first must read as
    // nullopt, the second as "".
    b.field({.entries = "/FT /Tx /V (nameless)", .widget = B::Widget{.rect = {72, 700, 200, 720}}});
    b.field({.name = "", .entries = "/FT /Tx", .widget = B::Widget{.rect = {72, 660, 200, 680}}});
    // Three levels deep, to show what passes down. Type, flags and /MaxLen set on the middle node
    // reach the text field, and the check box overrides the first two but still gets the 9. The
    // /TU at the top must not reach either, while the /DA beside it can be asked for.
    b.field(
        {.name = "topmostSubform[0]",
         .entries = "/TU (Not inherited) /DA (/Helv 9 Tf 0 g)",
         .kids = {{.name = "Page1[0]",
                   .entries = "/FT /Tx /Ff 4096 /MaxLen 9",
                   .kids = {{.name = "f1_01[0]", .widget = B::Widget{.rect = {72, 620, 200, 640}}},
                            {.name = "c1_1[5]",
                             .entries = "/FT /Btn /Ff 0 /V /Yes",
                             .widget = B::Widget{.rect = {72, 580, 86, 594},
                                                 .appearances = {{"Yes", ""}, {"Off", ""}}}}}}}});
    // The kids have no name of their own, so both are widgets of the one field "shared" and take
    // its tooltip and value, unlike the named kids above, which are fields themselves.
    b.field({.name = "shared",
             .entries = "/FT /Tx /V (same) /TU (Shared tip)",
             .kids = {{.widget = B::Widget{.rect = {72, 540, 200, 560}, .page = 0}},
                      {.widget = B::Widget{.rect = {72, 540, 200, 560}, .page = 1}}}});
    // An empty name still counts as a part of the full name: "parent", a dot and nothing give
    // "parent.".
    b.field({.name = "parent",
             .kids = {{.name = "",
                       .entries = "/FT /Tx",
                       .widget = B::Widget{.rect = {72, 500, 200, 520}}}}});
    // Text in two encodings: \351 is an octal escape for the single byte of é, and the hexadecimal
    // string starts with the mark FEFF of big-endian UTF-16, followed by 00E9 for é and 004A for
    // J.
    b.field({.name = "Zoë 東京",
             .entries = "/FT /Tx /TU (Caf\\351) /V <FEFF00E9004A>",
             .widget = B::Widget{.rect = {72, 460, 200, 480}}});
    const auto document = PdfDocument::fromBytes(b.build());
    const auto widgets = PdfWidget::readAll(document);

    struct Case {
        std::string_view label;
        std::optional<std::string> name;
        Type type;
        Control control;
        long long flags;
        std::optional<long long> maxLength;
        std::optional<std::string> tooltip;
        std::optional<std::string> value;
        bool isOn;
        int page;
    };
    // Rows go page by page and not field by field: the second widget of "shared" comes last, after
    // fields added later, because it sits on page 1. The check box has no /AS, so its being on
    // follows from the value /Yes matching its on state.
    const std::vector<Case> cases = {
        {"nameless", std::nullopt, Type::text, Control::unknown, 0, std::nullopt, std::nullopt,
         "nameless", false, 0},
        {"empty name", "", Type::text, Control::unknown, 0, std::nullopt, std::nullopt,
         std::nullopt, false, 0},
        {"dotted text", "topmostSubform[0].Page1[0].f1_01[0]", Type::text, Control::unknown, 4096,
         9, std::nullopt, std::nullopt, false, 0},
        {"indexed check box without /AS", "topmostSubform[0].Page1[0].c1_1[5]", Type::button,
         Control::checkBox, 0, 9, std::nullopt, "Yes", true, 0},
        {"shared, first page", "shared", Type::text, Control::unknown, 0, std::nullopt,
         "Shared tip", "same", false, 0},
        {"empty kid name", "parent.", Type::text, Control::unknown, 0, std::nullopt, std::nullopt,
         std::nullopt, false, 0},
        {"unicode", "Zoë 東京", Type::text, Control::unknown, 0, std::nullopt, "Café", "éJ", false,
         0},
        {"shared, second page", "shared", Type::text, Control::unknown, 0, std::nullopt,
         "Shared tip", "same", false, 1},
    };
    ASSERT_EQ(widgets.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const auto& w = widgets[i];
        SCOPED_TRACE(c.label);
        EXPECT_EQ(w.fieldName, c.name);
        EXPECT_EQ(w.fieldType, c.type);
        EXPECT_EQ(w.controlType, c.control);
        EXPECT_EQ(w.flags(), c.flags);
        EXPECT_EQ(w.maxLength.asInteger(), c.maxLength);
        EXPECT_EQ(w.alternateName.asString(), c.tooltip);
        EXPECT_EQ(w.stringValue, c.value);
        EXPECT_EQ(w.isButtonOn, c.isOn);
        EXPECT_EQ(w.annotation.pageIndex, c.page);
    }
    // The /DA sits two levels above this widget, so the lookup has to climb past Page1[0], which
    // has none.
    EXPECT_EQ(widgets[2].inheritedValue(document, "/DA"), PdfValue::makeString("/Helv 9 Tf 0 g"));
    EXPECT_TRUE(widgets[0].inheritedValue(document, "/DA").isNone());
    EXPECT_EQ(PdfWidget::readPage(document, 1).size(), 1U);
}

// Calls choiceOptions on values made by hand, without a document, which allows malformed lists the
// fixture does not offer.
TEST(PdfWidget, ReadsChoiceOptionsOfEveryShape)
{
    auto s = [](std::string text) { return PdfValue::makeString(std::move(text)); };
    auto a = [](std::vector<PdfValue> items) { return PdfValue::makeArray(std::move(items)); };
    struct Case {
        std::string_view name;
        PdfValue opt;
        std::vector<PdfChoiceOption> options;
    };
    // A pair gives export value and label, a bare string gives both, and one list may mix them.
    // The malformed row holds an empty array, an array of one, a pair whose label is a number, and
    // a bare number: each is skipped without an error, which leaves no options. A value that is
    // missing or not an array gives none either.
    const std::vector<Case> cases = {
        {"none", PdfValue{}, {}},
        {"pairs",
         a({a({s("r"), s("Red")}), a({s("g"), s("Green")})}),
         {{"r", "Red"}, {"g", "Green"}}},
        {"strings", a({s("A"), s("B")}), {{"A", "A"}, {"B", "B"}}},
        {"mixed", a({a({s("r"), s("Red")}), s("B")}), {{"r", "Red"}, {"B", "B"}}},
        {"malformed elements skipped",
         a({a({}), a({s("x")}), a({s("y"), PdfValue::makeNumber(1)}), PdfValue::makeNumber(3)}),
         {}},
        {"not an array", s("A"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(choiceOptions(c.opt), c.options);
    }
}

// Opening without the password still yields a document object. The page and its text field exist
// in the file, so the empty results come from the lock, and callers get an empty list where they
// might expect an exception.
TEST(PdfWidget, LockedDocumentHasNoWidgets)
{
    B b;
    b.page();
    b.textField({.name = "name"});
    const auto document = PdfDocument::fromBytes(b.encryptWithUserPassword("user").build());
    EXPECT_TRUE(PdfWidget::readAll(document).empty());
    EXPECT_TRUE(PdfAnnotation::readPage(document, 0).empty());
}

} // namespace
} // namespace orvane
