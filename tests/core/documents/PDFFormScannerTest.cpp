/*
 * Turns PDF widgets into field records and checks each part of a record: kind, value, flags,
 * options, bounds, id and display name. Tests of the raw records go through makeField, one widget
 * at a time; the others call scan, which also makes raw names readable and binds curated names
 * from a catalogue. The binding tests write a small JSON catalogue to a temporary directory, load
 * it, scan one fixed form with it and compare the outcome with two expected tables, one for a
 * template that fits and one for none. Those tables depend on the order in which the form's
 * widgets are added.
 */
#include "core/documents/PDFFormScanner.h"

#include "core/documents/detail/CatalogueBinding.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfWidget.h"
#include "core/semantics/CuratedFormSemanticsStore.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace orvane {
namespace {

using B = test::PdfFixtureBuilder;
using Kind = PDFFormField::Kind;

// The per-widget records of a document, before catalogue binding and display-name enhancement.
std::vector<PDFFormField> madeFields(const std::string& pdf)
{
    // The document is destroyed when this returns, so the records must hold their own data rather
    // than point into it.
    const auto document = PdfDocument::fromBytes(pdf);
    std::vector<PDFFormField> fields;
    for (const auto& widget : PdfWidget::readAll(document)) {
        fields.push_back(PDFFormScanner::makeField(widget, widget.annotation.pageIndex));
    }
    return fields;
}

PDFFormField onlyField(const std::string& pdf)
{
    auto fields = madeFields(pdf);
    // An EXPECT is used because ASSERT macros can only stand in functions that return void. After
    // a wrong count the caller still gets a record, an empty one if there was none, so the test
    // fails without reading past the end.
    EXPECT_EQ(fields.size(), 1U);
    return fields.empty() ? PDFFormField{} : fields.front();
}

// A merged field and widget with raw field entries.
std::string oneWidget(std::optional<std::string> name, std::string entries,
                      B::Rect rect = {72, 700, 272, 720})
{
    // A missing name and an empty name are different inputs here: the first stands for a field
    // that has no name entry, the second for one whose name is an empty string.
    B b;
    b.page();
    b.field({.name = std::move(name),
             .entries = std::move(entries),
             .widget = B::Widget{.rect = rect}});
    return b.build();
}

TEST(PDFFormScanner, ThreeRadioButtonsGiveThreeRecordsWithOneOn)
{
    B b;
    b.page();
    // Each button has its own on-state, yet the records do not show it: the selected button reads
    // "Yes" and the others "Off". All three share the field name, so only the origin in the id
    // tells them apart, as in 0_choice_92_620 for the one that is on.
    b.radioGroup({.name = "choice",
                  .buttons = {{.rect = {72, 620, 84, 632}, .onState = "A"},
                              {.rect = {92, 620, 104, 632}, .onState = "B"},
                              {.rect = {112, 620, 124, 632}, .onState = "C"}},
                  .selected = "B"});
    const auto document = PdfDocument::fromBytes(b.build());
    const auto fields = PDFFormScanner::scan(document, test::shippedCatalogue());

    ASSERT_EQ(fields.size(), 3U);
    const std::vector<std::string> ids = {"0_choice_72_620", "0_choice_92_620", "0_choice_112_620"};
    const std::vector<std::string> values = {"Off", "Yes", "Off"};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fields[i].kind, Kind::radio("choice"));
        EXPECT_EQ(fields[i].fieldName, "choice");
        EXPECT_EQ(fields[i].id, ids[i]);
        EXPECT_EQ(fields[i].value, values[i]);
    }
    EXPECT_EQ(std::count_if(fields.begin(), fields.end(),
                            [](const PDFFormField& f) { return f.value == "Yes"; }),
              1);
}

TEST(PDFFormScanner, NamesAndIdsFollowTheWidgetOrigin)
{
    struct Case {
        std::string_view label;
        std::optional<std::string> name;
        B::Rect rect;
        std::size_t pageIndex;
        std::string fieldName;
        std::string id;
    };
    // An id is the page index, field name, and rounded x and y, joined by underscores. Halves go
    // to the even neighbour: 73.5 gives 74 but 10.5 gives 10. A nameless widget first gets the
    // name field_0_74_10, and its id then adds the origin again. An empty name is kept, which
    // leaves two underscores in a row, as in 0__2_4. A small negative origin keeps its sign as -0.
    const std::vector<Case> cases = {
        {"nameless, halves to even",
         std::nullopt,
         {72.4, 700.5, 172, 720},
         0,
         "field_0_72_700",
         "0_field_0_72_700_72_700"},
        {"nameless, up and down halves",
         std::nullopt,
         {73.5, 10.5, 173, 30},
         0,
         "field_0_74_10",
         "0_field_0_74_10_74_10"},
        {"nameless on the third page",
         std::nullopt,
         {10, 20, 30, 40},
         2,
         "field_2_10_20",
         "2_field_2_10_20_10_20"},
        {"named", "first", {72.4, 700.5, 172, 720}, 1, "first", "1_first_72_700"},
        {"empty name is a name", "", {2.5, 3.5, 20, 20}, 0, "", "0__2_4"},
        {"negative origin rounding to zero", "neg", {-0.4, -0.5, 20, 20}, 0, "neg", "0_neg_-0_-0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        B b;
        // All three pages exist in each case, so the page index in the id comes from where the
        // widget sits and not from the page count.
        b.pages(3);
        b.onPage(c.pageIndex);
        b.field({.name = c.name, .entries = "/FT /Tx", .widget = B::Widget{.rect = c.rect}});
        const auto document = PdfDocument::fromBytes(b.build());
        const auto widgets = PdfWidget::readAll(document);
        ASSERT_EQ(widgets.size(), 1U);
        const auto pageIndex = static_cast<std::int64_t>(c.pageIndex);

        const auto field = PDFFormScanner::makeField(widgets[0], pageIndex);
        EXPECT_EQ(field.fieldName, c.fieldName);
        EXPECT_EQ(field.id, c.id);
        EXPECT_EQ(field.pageIndex, pageIndex);
        // Both overloads, one taking the widget and one taking a name with bounds, must build the
        // same id as makeField. If one of them rounded or named differently, an id computed in one
        // place would no longer match a record made in another.
        EXPECT_EQ(PDFFormScanner::stableID(widgets[0], pageIndex), c.id);
        EXPECT_EQ(PDFFormScanner::stableID(field.fieldName, field.bounds, pageIndex), c.id);

        // The full scan, which may change display names, must leave the id alone.
        const auto scanned = PDFFormScanner::scan(document, test::shippedCatalogue());
        ASSERT_EQ(scanned.size(), 1U);
        EXPECT_EQ(scanned[0].id, c.id);
    }
}

TEST(PDFFormScanner, StableIdRoundsLikePrintf)
{
    struct Case {
        double x;
        double y;
        std::string id;
    };
    // Ids use whole numbers without an exponent, so 1e6 is written 1000000. 0.5 goes down to 0 and
    // 1.5 up to 2, both even, while 99.49 and 99.51 go to the nearest number. Changing the
    // rounding would change the ids of existing fields.
    const std::vector<Case> cases = {
        {0.5, 1.5, "3_f_0_2"},         {2.5, 3.5, "3_f_2_4"},        {-0.4, -1.5, "3_f_-0_-2"},
        {1e6, 612, "3_f_1000000_612"}, {99.49, 99.51, "3_f_99_100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(PDFFormScanner::stableID("f", Rect{c.x, c.y, 10, 10}, 3), c.id);
    }
}

TEST(PDFFormScanner, DisplayNameComesFromTooltipOrNameLeaf)
{
    struct Case {
        std::string_view label;
        std::optional<std::string> name;
        std::string entries;
        std::string displayName;
    };
    // A tool tip wins if it is a non-empty string, and is taken with its spaces. Otherwise the
    // name is used without a trailing index, so "a.b.c[2]" gives "a.b.c", while an index inside
    // the name stays. If removing the index leaves nothing, as with "[3]", the whole name is kept.
    // An empty name falls back to "Field" and the page index, and a nameless widget shows its
    // generated name.
    const std::vector<Case> cases = {
        {"tool tip verbatim", "a.b.c[2]", "/FT /Tx /TU ( Your name )", " Your name "},
        {"own partial name without index, full stops kept", "a.b.c[2]", "/FT /Tx", "a.b.c"},
        {"leaf without dots", "plain[0]", "/FT /Tx", "plain"},
        {"index only inside", "x.a[1]b", "/FT /Tx", "x.a[1]b"},
        {"empty tool tip is ignored", "a.b", "/FT /Tx /TU ()", "a.b"},
        {"tool tip that is not a string", "b", "/FT /Tx /TU 5", "b"},
        {"only an index leaves the whole name", "[3]", "/FT /Tx", "[3]"},
        {"empty name", "", "/FT /Tx", "Field 0"},
        {"empty name with tool tip", "", "/FT /Tx /TU (Tip)", "Tip"},
        {"nameless widget", std::nullopt, "/FT /Tx", "field_0_72_700"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(onlyField(oneWidget(c.name, c.entries)).displayName, c.displayName);
    }
}

// The leaf is the widget's own partial name, which may hold full stops of its own; a plain leaf
// still reads as a raw name to the enhancer.
TEST(PDFFormScanner, DisplayNameIsTheOwnPartialNameDownAHierarchy)
{
    B b;
    b.page();
    // The full name joins the three levels with dots. Splitting it at the last dot would cut the
    // passport name inside "U.S.", leaving " passport card number", so the display name has to
    // come from the widget's own level.
    b.field(
        {.name = "topmostSubform[0]",
         .entries = "/FT /Tx",
         .kids = {
             {.name = "Page1[0]",
              .kids = {{.name = "Most recent U.S. passport card number[0]", .widget = B::Widget{}},
                       {.name = "City[0]", .widget = B::Widget{.rect = {72, 600, 272, 620}}}}}}});
    const auto fields =
        PDFFormScanner::scan(PdfDocument::fromBytes(b.build()), test::shippedCatalogue());
    ASSERT_EQ(fields.size(), 2U);
    EXPECT_EQ(fields[0].fieldName,
              "topmostSubform[0].Page1[0].Most recent U.S. passport card number[0]");
    EXPECT_EQ(fields[0].displayName, "Most recent U.S. passport card number");
    // The scan goes on to enhance names: the bare word "City" becomes "Field City", while the
    // passport text already reads as a label and is left as it is.
    EXPECT_EQ(fields[1].displayName, "Field City");
}

TEST(PDFFormScanner, NameEndingInADotIsShownWhole)
{
    // Parent "a", child "b", grandchild "" gives "a.b.": the last part is empty.
    B b;
    b.page();
    b.field({.name = "a",
             .entries = "/FT /Tx",
             .kids = {{.name = "b", .kids = {{.name = "", .widget = B::Widget{}}}}}});
    const auto field = onlyField(b.build());
    EXPECT_EQ(field.fieldName, "a.b.");
    // An empty last part falls back to the whole field name. The "Field 0" form is for names that
    // are empty altogether.
    EXPECT_EQ(field.displayName, "a.b.");
}

TEST(PDFFormScanner, EmptyNameOnALaterPageShowsThatPageIndex)
{
    B b;
    b.pages(2);
    b.onPage(1);
    b.field({.name = "", .entries = "/FT /Tx", .widget = B::Widget{}});
    const auto field = onlyField(b.build());
    // The number is the page index counted from zero, so a field on the second page shows 1.
    EXPECT_EQ(field.displayName, "Field 1");
}

TEST(PDFFormScanner, FlagsAndMaximumLength)
{
    struct Case {
        std::string_view label;
        std::string entries;
        bool isReadOnly;
        bool isRequired;
        bool isMultiline;
        std::optional<std::int64_t> maxLength;
    };
    // 4099 is 4096 + 2 + 1, so it sets multi-line, required and read-only together. Numbers count
    // only if they are whole, in integer or real form: 4099.0 works like 4099, but 4099.5 is
    // ignored rather than rounded down, and so is a string. An ignored flag value leaves all three
    // flags false, and an ignored maximum length leaves the optional empty, not zero.
    const std::vector<Case> cases = {
        {"all three flags", "/Ff 4099", true, true, true, std::nullopt},
        {"read-only only", "/Ff 1", true, false, false, std::nullopt},
        {"required only", "/Ff 2", false, true, false, std::nullopt},
        {"multi-line only", "/Ff 4096", false, false, true, std::nullopt},
        {"other bits ignored", "/Ff 8192", false, false, false, std::nullopt},
        {"a whole real counts", "/Ff 4099.0", true, true, true, std::nullopt},
        {"missing", "", false, false, false, std::nullopt},
        {"fractional", "/Ff 4099.5", false, false, false, std::nullopt},
        {"a string", "/Ff (4099)", false, false, false, std::nullopt},
        {"maximum length", "/MaxLen 20", false, false, false, 20},
        {"maximum length as a whole real", "/MaxLen 9.0", false, false, false, 9},
        {"fractional maximum length", "/MaxLen 9.5", false, false, false, std::nullopt},
        {"maximum length as a string", "/MaxLen (9)", false, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto field = onlyField(oneWidget("f", "/FT /Tx " + c.entries));
        EXPECT_EQ(field.isReadOnly, c.isReadOnly);
        EXPECT_EQ(field.isRequired, c.isRequired);
        EXPECT_EQ(field.isMultiline, c.isMultiline);
        EXPECT_EQ(field.maxLength, c.maxLength);
    }
}

TEST(PDFFormScanner, FlagsAndMaximumLengthAreInheritedFromTheParent)
{
    B b;
    b.page();
    // The kid has no entries of its own, so its type, flags and maximum length can only come from
    // the parent. Reading the widget's dictionary alone would lose all of them.
    b.field({.name = "parent",
             .entries = "/FT /Tx /Ff 4099 /MaxLen 7",
             .kids = {{.name = "kid", .widget = B::Widget{}}}});
    const auto field = onlyField(b.build());
    EXPECT_EQ(field.fieldName, "parent.kid");
    EXPECT_TRUE(field.isReadOnly);
    EXPECT_TRUE(field.isRequired);
    EXPECT_TRUE(field.isMultiline);
    EXPECT_EQ(field.maxLength, 7);
}

TEST(PDFFormScanner, ChoiceOptionsFromOpt)
{
    struct Case {
        std::string_view label;
        std::string opt;
        std::vector<std::string> options;
    };
    // A plain string is an option itself, and an inner array gives its last element, which is the
    // label in an export value and label pair. If that last element is not a string, as in [(x)
    // 5], the entry is skipped without falling back to (x). Wrong types and empty arrays give an
    // empty list, and the field is still a choice.
    const std::vector<Case> cases = {
        {"pairs give labels", "/Opt [[(r) (Red)] [(g) (Green)]]", {"Red", "Green"}},
        {"plain strings", "/Opt [(Small) (Large)]", {"Small", "Large"}},
        {"missing", "", {}},
        {"mixed strings and pairs", "/Opt [(a) [(b) (B)]]", {"a", "B"}},
        {"empty and non-string inner arrays skipped",
         "/Opt [[] [(x) 5] [(y) (Y)] [(Z)]]",
         {"Y", "Z"}},
        {"longer inner array gives its last element", "/Opt [[(a) (b) (C)]]", {"C"}},
        {"not an array", "/Opt (Red)", {}},
        {"numbers", "/Opt [1 2]", {}},
        {"empty array", "/Opt []", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto field = onlyField(oneWidget("pick", "/FT /Ch /Ff 131072 " + c.opt));
        EXPECT_EQ(field.kind, Kind::choice(c.options));
    }
}

TEST(PDFFormScanner, ReadsEveryFieldKindAndKeepsUnknownValues)
{
    B b;
    b.page();
    // The fields are added in the same order as the expected cases below, because the two lists
    // are compared by position. The rectangles keep the widgets apart on the page.
    b.textField({.name = "name", .value = "Jane Doe"});
    b.textField({.name = "empty", .rect = {300, 700, 400, 720}});
    b.checkBox({.name = "agree", .onState = "On", .checked = true});
    b.checkBox({.name = "other", .rect = {100, 650, 114, 664}});
    b.choiceField({.name = "color", .options = {{"r", "Red"}, {"g", "Green"}}, .value = "g"});
    b.pushButton({.name = "reset"});
    b.signatureField({.name = "sig", .isSigned = true});
    b.field({.name = "mystery",
             .entries = "/V (kept)",
             .widget = B::Widget{.rect = {300, 300, 400, 320}}});
    b.field({.name = "odd",
             .entries = "/FT /Xx /V (also kept)",
             .widget = B::Widget{.rect = {300, 250, 400, 270}}});
    const auto fields = madeFields(b.build());

    struct Case {
        std::string fieldName;
        Kind kind;
        std::string value;
    };
    // A checked box reads "Yes" even though its on-state is "On". A choice keeps the export value
    // "g" while its options list the labels. Push buttons and signatures have an empty value, even
    // a signed signature. A field with a missing or unrecognised type becomes unknown but keeps
    // its value.
    const std::vector<Case> cases = {
        {"name", Kind::text(), "Jane Doe"},
        {"empty", Kind::text(), ""},
        {"agree", Kind::checkbox(), "Yes"},
        {"other", Kind::checkbox(), "Off"},
        {"color", Kind::choice({"Red", "Green"}), "g"},
        {"reset", Kind::button(), ""},
        {"sig", Kind::signature(), ""},
        {"mystery", Kind::unknown(), "kept"},
        {"odd", Kind::unknown(), "also kept"},
    };
    ASSERT_EQ(fields.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].fieldName);
        EXPECT_EQ(fields[i].fieldName, cases[i].fieldName);
        EXPECT_EQ(fields[i].kind, cases[i].kind);
        EXPECT_EQ(fields[i].value, cases[i].value);
        // These records come straight from makeField, which sees no catalogue, so the curated
        // members must still be unset.
        EXPECT_FALSE(fields[i].semanticProfileFieldID);
        EXPECT_FALSE(fields[i].semanticKind);
        EXPECT_FALSE(fields[i].hasVerifiedCuratedSemantics);
    }
}

TEST(PDFFormScanner, BoundsAreTheWidgetRectangle)
{
    // The input gives two corners and the result an origin with a size: from x 300.25 and 100 come
    // origin 100 and width 200.25, and from y 20 and 60.5 come origin 20 and height 40.5. The id
    // uses the normalised origin, not the first corner as written.
    const auto field = onlyField(oneWidget("f", "/FT /Tx", {300.25, 20, 100, 60.5}));
    // The rectangle is normalised by the PDF layer: corners in any order.
    EXPECT_EQ(field.bounds, (Rect{100, 20, 200.25, 40.5}));
    EXPECT_EQ(field.id, "0_f_100_20");
}

TEST(PDFFormScanner, EveryWidgetIsOneRecordInPageAndAnnotationOrder)
{
    B b;
    b.pages(2);
    // The second page is filled first on purpose, so that records in page order cannot come from
    // the order of creation.
    b.onPage(1);
    b.textField({.name = "second"});
    b.onPage(0);
    b.textField({.name = "first", .rect = {72, 400, 172, 420}});
    // One field drawn on both pages, and two widgets whose origins round alike.
    b.field({.name = "shared",
             .entries = "/FT /Tx /V (same)",
             .kids = {{.widget = B::Widget{.rect = {10, 10, 50, 20}, .page = 0}},
                      {.widget = B::Widget{.rect = {10, 10, 50, 20}, .page = 1}},
                      {.widget = B::Widget{.rect = {10.2, 9.8, 50, 20}, .page = 1}}}});
    // The third page holds only a link annotation, which is not a widget and must add no record.
    b.page({.extra = "/Annots [<< /Type /Annot /Subtype /Link /Rect [10 10 50 20] >>]"});
    const auto document = PdfDocument::fromBytes(b.build());
    const auto fields = PDFFormScanner::scan(document, test::shippedCatalogue());

    std::vector<std::string> ids;
    for (const auto& f : fields) {
        ids.push_back(f.id);
    }
    // The widget at 10.2, 9.8 rounds to 10, 10 and so gets the same id as its neighbour on that
    // page. Both records are kept: ids may repeat, and code that looks fields up by id has to
    // allow for that.
    EXPECT_EQ(ids, (std::vector<std::string>{"0_first_72_400", "0_shared_10_10", "1_second_72_700",
                                             "1_shared_10_10", "1_shared_10_10"}));
    EXPECT_TRUE(PDFFormScanner::hasAcroForm(document));
}

TEST(PDFFormScanner, DocumentsWithoutWidgetsGiveNoFields)
{
    struct Case {
        std::string_view label;
        std::string pdf;
    };
    B noPages;
    B linkOnly;
    linkOnly.page({.extra = "/Annots [<< /Type /Annot /Subtype /Link /Rect [1 1 5 5] >>]"});
    B textOnly;
    textOnly.page().text(72, 700, "Just text");
    B locked;
    // This document does contain a text field, but it cannot be read without the user password. It
    // must act like a form without fields, and hasAcroForm has to answer false as well.
    locked.page().textField({.name = "name"});
    locked.encryptWithUserPassword("user");
    const std::vector<Case> cases = {
        {"no pages", noPages.build()},
        {"link annotation only", linkOnly.build()},
        {"text only", textOnly.build()},
        {"locked", locked.build()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto document = PdfDocument::fromBytes(c.pdf);
        EXPECT_TRUE(PDFFormScanner::scan(document, test::shippedCatalogue()).empty());
        EXPECT_TRUE(PDFFormScanner::scan(document, "w9", test::shippedCatalogue()).empty());
        EXPECT_FALSE(PDFFormScanner::hasAcroForm(document));
    }
}

TEST(PDFFormScanner, OwnerRestrictedDocumentsAreScanned)
{
    B b;
    b.page().textField({.name = "name", .value = "Jane"});
    // With owner encryption alone the document opens without a password, so its fields and values
    // are read as usual, unlike the locked case above.
    b.encryptOwnerOnly();
    const auto document = PdfDocument::fromBytes(b.build());
    const auto fields = PDFFormScanner::scan(document, test::shippedCatalogue());
    ASSERT_EQ(fields.size(), 1U);
    EXPECT_EQ(fields[0].value, "Jane");
    EXPECT_TRUE(PDFFormScanner::hasAcroForm(document));
}

// A catalogue with one template of the given form id and identity entries (raw JSON members).
std::string catalogue(const std::string& formID, const std::string& identity)
{
    // The identity text is pasted between two JSON members, so it must be empty or end with a
    // comma; otherwise the catalogue does not parse and every case using it would see an empty
    // catalogue. The mappings cover a profile field, a name listed twice, a semantic kind alone, a
    // kind together with a profile field, and a display name that still looks raw.
    return R"({"format": "orvane-curated-form-semantics", "generatedBy": "test",
               "minimumPrecisionScore": 0, "version": 1, "templates": [{
               "formID": ")" +
           formID + R"(", "sourceName": "test form", )" + identity + R"(
               "mappings": [
                 {"fieldName": "name", "displayName": "Full name",
                  "profileFieldID": "person.fullName", "confidence": 1, "source": "test"},
                 {"fieldName": "dup", "displayName": "First", "confidence": 1, "source": "test"},
                 {"fieldName": "dup", "displayName": "Second", "confidence": 1, "source": "test"},
                 {"fieldName": "amount", "displayName": "Amount owed", "semanticKind": "amount",
                  "confidence": 1, "source": "test"},
                 {"fieldName": "choice", "displayName": "Filing status",
                  "semanticKind": "checkboxGroup", "profileFieldID": "tax.filingStatus",
                  "confidence": 1, "source": "test"},
                 {"fieldName": "raw", "displayName": "f1_09", "confidence": 1, "source": "test"}
               ]}]})";
}

// Builds one page with seven widgets under six field names, since the radio group has two. The
// expected tables below follow this order, so a widget added here needs a row in both of them and
// a new field count. A title is set only when a test wants the form recognised by it.
std::string catalogueForm(std::optional<std::string> title = std::nullopt)
{
    B b;
    if (title) {
        b.info({{"Title", *title}});
    }
    b.page();
    b.textField({.name = "name"});
    b.textField({.name = "dup", .rect = {72, 660, 172, 680}});
    b.textField({.name = "amount", .rect = {72, 620, 172, 640}});
    b.textField({.name = "raw", .rect = {72, 580, 172, 600}});
    b.textField(
        {.name = "unlisted", .rect = {300, 580, 400, 600}, .tooltip = "Not in the catalogue"});
    b.radioGroup({.name = "choice",
                  .buttons = {{.rect = {72, 540, 84, 552}, .onState = "A"},
                              {.rect = {92, 540, 104, 552}, .onState = "B"}},
                  .selected = "A"});
    return b.build();
}

// Holds just the four members that binding may change, so a whole scan can be compared with a
// table in one expectation without repeating ids, bounds and values.
struct Binding {
    std::string displayName;
    std::optional<std::string> profileFieldID;
    std::optional<CuratedFormSemanticKind> kind;
    bool verified = false;

    bool operator==(const Binding&) const = default;
};

// GoogleTest finds this function through the argument's namespace and uses it to print a readable
// row when a comparison fails. A dash stands for an unset optional.
void PrintTo(const Binding& b, std::ostream* os)
{
    *os << "{" << b.displayName << ", " << b.profileFieldID.value_or("-") << ", "
        << (b.kind ? CuratedFormSemanticKinds::rawValue(*b.kind) : "-") << ", " << b.verified
        << "}";
}

std::vector<Binding> bindings(const std::vector<PDFFormField>& fields)
{
    std::vector<Binding> result;
    for (const auto& f : fields) {
        result.push_back({f.displayName, f.semanticProfileFieldID, f.semanticKind,
                          f.hasVerifiedCuratedSemantics});
    }
    return result;
}

// Without a template the raw names are only made readable, and the tool tip is shown as written.
// The last two rows are the two radio widgets.
const std::vector<Binding> unbound = {
    {"Field name", std::nullopt, std::nullopt, false},
    {"Field dup", std::nullopt, std::nullopt, false},
    {"Field amount", std::nullopt, std::nullopt, false},
    {"Field raw", std::nullopt, std::nullopt, false},
    {"Not in the catalogue", std::nullopt, std::nullopt, false},
    {"Field choice", std::nullopt, std::nullopt, false},
    {"Field choice", std::nullopt, std::nullopt, false},
};

// The name field's mapping gives a profile field but no semantic kind, and the kind comes out as
// profile. The raw field has neither, yet it counts as verified because its mapping was applied.
const std::vector<Binding> bound = {
    {"Full name", "person.fullName", CuratedFormSemanticKind::profile, true},
    // Listed twice: ambiguous, so not bound.
    {"Field dup", std::nullopt, std::nullopt, false},
    {"Amount owed", std::nullopt, CuratedFormSemanticKind::amount, true},
    // A curated name that looks raw is still made readable.
    {"Field raw", std::nullopt, std::nullopt, true},
    {"Not in the catalogue", std::nullopt, std::nullopt, false},
    // Every widget of a listed name is bound on its own.
    {"Filing status", "tax.filingStatus", CuratedFormSemanticKind::checkboxGroup, true},
    {"Filing status", "tax.filingStatus", CuratedFormSemanticKind::checkboxGroup, true},
};

TEST(PDFFormScanner, BindsTheCuratedTemplateThatFits)
{
    test::TempDir dir;
    const auto document = PdfDocument::fromBytes(catalogueForm());
    struct Case {
        std::string_view label;
        std::string catalogueText;
        std::optional<std::string> formID;
        std::vector<Binding> expected;
    };
    // The field count is the number of widgets, 7, and not the number of distinct names, 6, which
    // is why 6 serves as the wrong count below.
    const std::string fits = R"("pageCount": 1, "fieldCount": 7,)";
    const std::string otherPageCount = R"("pageCount": 2,)";
    const std::vector<std::string> names = {"name", "dup", "amount", "raw", "unlisted", "choice"};
    // The fingerprint takes each field name once, so "choice" appears a single time although it
    // has two widgets. The names must stay in step with catalogueForm, or the field set cases
    // would stop matching.
    const std::string fieldSet =
        R"("fieldSetSHA256": ")" + CuratedFormSemanticsStore::fieldSetFingerprint(names) + R"(",)";
    // A template binds if the given form id matches and its page and field counts fit, where a
    // missing count fits anything. A matching field set is stronger: it binds with no form id, and
    // even against a different one. Matching counts alone do not identify a form, so they bind
    // nothing without an id.
    const std::vector<Case> cases = {
        {"identity fits", catalogue("w9", fits), "w9", bound},
        {"no identity fields fit every document", catalogue("w9", ""), "w9", bound},
        {"identity does not fit", catalogue("w9", otherPageCount), "w9", unbound},
        {"wrong widget count", catalogue("w9", R"("fieldCount": 6,)"), "w9", unbound},
        {"another form id", catalogue("w9", ""), "w4", unbound},
        {"no form id", catalogue("w9", ""), std::nullopt, unbound},
        // The field set names the form whatever its text said.
        {"field set of another form id", catalogue("i140", fieldSet), "scheduleA", bound},
        {"field set without a form id", catalogue("i140", fieldSet), std::nullopt, bound},
        {"page count alone names no form", catalogue("i140", fits), std::nullopt, unbound},
        {"unreadable catalogue", "{not json", "w9", unbound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case overwrites the same file, so it has to be loaded again before the scan. An
        // unreadable catalogue loads as nothing and is replaced by an empty one, which leaves the
        // scan working but unbound.
        const auto file = dir.write("catalogue.json", c.catalogueText);
        const auto fields = documents::detail::scanWithCatalogue(
            document, c.formID,
            CuratedFormSemanticsStore::load(file).value_or(CuratedFormSemanticsCatalog{}));
        EXPECT_EQ(bindings(fields), c.expected);
    }
}

TEST(PDFFormScanner, BindingUsesTheTemplatesFormCorrections)
{
    // On form "i9" a field outside the fixed table loses its profile binding.
    test::TempDir dir;
    const auto file = dir.write("catalogue.json", catalogue("i9", ""));
    const auto document = PdfDocument::fromBytes(catalogueForm());
    const auto fields = documents::detail::scanWithCatalogue(
        document, "i9",
        CuratedFormSemanticsStore::load(file).value_or(CuratedFormSemanticsCatalog{}));
    ASSERT_EQ(fields.size(), 7U);
    // The curated display name and the verified flag stay; only the profile field and the kind
    // that came with it are gone. Under "w9" the same mapping gives person.fullName.
    EXPECT_EQ(bindings({fields[0]}),
              (std::vector<Binding>{{"Full name", std::nullopt, std::nullopt, true}}));
}

TEST(PDFFormScanner, ScanIdentifiesTheFormAndNeedsAFittingTemplate)
{
    test::TempDir dir;
    // Writes and loads a catalogue in one step. The same file is reused, which works because each
    // catalogue is loaded into memory before the next is written.
    const auto read = [&](const std::string& text) {
        return CuratedFormSemanticsStore::load(dir.write("catalogue.json", text))
            .value_or(CuratedFormSemanticsCatalog{});
    };
    // The template asks for two pages and the form has one, so all three ways of calling scan must
    // refuse it.
    const auto twoPages = read(catalogue("w9", R"("pageCount": 2,)"));

    const auto fitsNot = PdfDocument::fromBytes(catalogueForm());
    // No template fits: nothing binds, with the caller's form id neither, since another
    // revision's names would be wrong.
    EXPECT_EQ(bindings(PDFFormScanner::scan(fitsNot, twoPages)), unbound);
    EXPECT_EQ(bindings(PDFFormScanner::scan(fitsNot, "w9", twoPages)), unbound);
    EXPECT_EQ(bindings(PDFFormScanner::scan(fitsNot, std::nullopt, twoPages)), unbound);

    const auto onePage = read(catalogue("w9", R"("pageCount": 1,)"));
    // Recognised from its title, the form's fitting template binds.
    EXPECT_EQ(
        bindings(PDFFormScanner::scan(PdfDocument::fromBytes(catalogueForm("Form W-9")), onePage)),
        bound);
    // Without anything naming the form, nothing binds.
    EXPECT_EQ(bindings(PDFFormScanner::scan(fitsNot, onePage)), unbound);
}

TEST(PDFFormScanner, MissingCatalogueBindsNothing)
{
    const auto document = PdfDocument::fromBytes(catalogueForm());
    const auto missing = CuratedFormSemanticsStore::load("/nonexistent/catalogue.json");
    EXPECT_FALSE(missing);
    // A catalogue that could not be loaded is replaced by an empty one. The scan still returns all
    // seven fields with readable names, so a missing file costs only the curated names and not the
    // form itself.
    const auto fields = documents::detail::scanWithCatalogue(
        document, "w9", missing.value_or(CuratedFormSemanticsCatalog{}));
    EXPECT_EQ(bindings(fields), unbound);
}

} // namespace
} // namespace orvane
