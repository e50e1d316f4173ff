/*
 * Checks how form fields get readable names in place of machine names such as f1_01. The
 * table-driven tests pair a hand-made field and a form ID with one expected name, and run sends
 * each pair through enhancedName to enhanceDisplayNames. Other tests set field members directly,
 * or build a PDF with amendedReturnLikeForm, read its widgets and turn them into fields with
 * PDFFormScanner::makeField. The last test uses the public entries, where the form is recognised
 * from the document instead of being passed in. The expected names depend on the field's path,
 * current name, horizontal centre, verified flag and form ID.
 */
#include "core/documents/PDFFormDisplayNameEnhancer.h"

#include "core/documents/PDFFormScanner.h"
#include "core/documents/detail/DisplayNameRules.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfWidget.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvane {
namespace {

using B = test::PdfFixtureBuilder;
using documents::detail::enhanceDisplayNames;

// With this ID f1_01 becomes "Calendar year", while with otherForm the same field gets only the
// cleaned name "Field 01".
const std::optional<std::string> f1040x = "1040x";
const std::optional<std::string> otherForm = "w9";

// A field whose horizontal centre is `centreX`.
PDFFormField field(std::string fieldName, std::string displayName, double centreX = 100,
                   bool verified = false)
{
    PDFFormField f;
    // The id is built first because the next line moves fieldName away and leaves its content
    // unspecified.
    f.id = "0_" + fieldName;
    f.fieldName = std::move(fieldName);
    f.displayName = std::move(displayName);
    // A width of 40 puts the centre 20 to the right of x: centreX 480 gives x = 460, and 460 + 40
    // / 2 = 480. The column cases rely on this sum.
    f.bounds = Rect{centreX - 20, 100, 40, 12};
    f.hasVerifiedCuratedSemantics = verified;
    return f;
}

// If the result doesn't hold exactly one field, this returns a marker that matches no expected
// name, so a dropped or doubled field shows up as an ordinary mismatch instead of an out-of-range
// read.
std::string enhancedName(const PDFFormField& f, const std::optional<std::string>& formID)
{
    const auto result = enhanceDisplayNames({f}, formID);
    return result.size() == 1 ? result[0].displayName : "<lost>";
}

struct Case {
    // Views a string literal. A label built at run time would have to outlive the case.
    std::string_view label;
    std::optional<std::string> formID;
    PDFFormField field;
    std::string displayName;
};

// EXPECT_EQ isn't fatal, so one wrong name doesn't stop the cases after it, and the trace puts the
// case's label into the failure message.
void run(const std::vector<Case>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(enhancedName(c.field, c.formID), c.displayName);
    }
}

// An explicit label is found by the last path segment, with or without its index. The index
// matters for c1_3[2], whose siblings stand for other filing statuses, while f1_01[0] is found as
// f1_01. Such a label replaces a tool tip and wins over an enclosing Line1[0]. The lookup is
// case-sensitive: F1_01 gets no label and is named from its leaf, keeping the F1 that a lower-case
// f1_ prefix would lose.
TEST(PDFFormDisplayNameEnhancer, ExplicitLabelsOnTheAmendedReturn)
{
    const std::string page = "topmostSubform[0].Page1[0].";
    run({
        {"through the leaf without index", f1040x, field(page + "f1_01[0]", "f1_01"),
         "Calendar year"},
        {"through the raw leaf", f1040x, field(page + "c1_3[2]", "c1_3"),
         "Filing status - Married filing separately"},
        {"a tool tip is replaced too", f1040x,
         field(page + "f1_76[0]", "Enter your account number"), "Account number"},
        {"case matters", f1040x, field(page + "F1_01[0]", "F1_01"), "Field F1 01"},
        {"explicit label before line label", f1040x, field(page + "Line1[0].c1_4[0]", "c1_4", 400),
         "Line 1 - Adjusted gross income changed"},
        {"other forms get no explicit labels", otherForm, field(page + "f1_01[0]", "f1_01"),
         "Field 01"},
        {"no form id gets no explicit labels", std::nullopt,
         field(page + "c1_3[2]", "Filing status"), "Filing status"},
    });
}

TEST(PDFFormDisplayNameEnhancer, LineLabelsAndAmountColumns)
{
    const std::string page = "topmostSubform[0].Page1[0].";
    run({
        {"column B", f1040x, field(page + "Line4a[0].f1_40[0]", "f1_40", 480),
         "Line 4a - Qualified business income deduction (Column B, net change)"},
        {"no column right of the table", f1040x, field(page + "Line4a[0].f1_40[0]", "f1_40", 600),
         "Line 4a - Qualified business income deduction"},
        {"line without description", f1040x, field(page + "Line30[0].f1_90[0]", "Tip", 400),
         "Line 30 (Column A, original amount)"},
        {"590 is column C", f1040x, field(page + "Line5[0].f1_50[0]", "x", 590),
         "Line 5 - Tax (Column C, correct amount)"},
        {"446 is column B", f1040x, field(page + "Line5[0].f1_49[0]", "x", 446),
         "Line 5 - Tax (Column B, net change)"},
        {"511 is column C", f1040x, field(page + "Line5[0].f1_48[0]", "x", 511),
         "Line 5 - Tax (Column C, correct amount)"},
        {"370 is column A", f1040x, field(page + "Line5[0].f1_47[0]", "x", 370),
         "Line 5 - Tax (Column A, original amount)"},
        {"369.9 is no column", f1040x, field(page + "Line5[0].f1_46[0]", "x", 369.9),
         "Line 5 - Tax"},
        {"590.1 is no column", f1040x, field(page + "Line5[0].f1_45[0]", "x", 590.1),
         "Line 5 - Tax"},
        {"a line needs its bracket", f1040x, field(page + "Line5.f1_44[0]", "Tip", 400), "Tip"},
    });
}

// The Row segment gives the number without leading zeros, so Row02 becomes 2, and the centre picks
// the column. The ranges differ from those of the amount columns: 400 is the social security
// number here but column A on a line. Within a row a nested Line7 is ignored; without a row the
// line label applies. Row99999999999999999999 exceeds 64 bits, so that cell is named from its
// leaf, f2_07 giving "Field 07".
TEST(PDFFormDisplayNameEnhancer, NamesDependentTableCellsByRowAndColumn)
{
    const std::string table = "topmostSubform[0].Page2[0].Table_Dependents[0].";
    run({
        {"first name", f1040x, field(table + "Row02[0].f2_01[0]", "f2_01", 100),
         "Dependent 2 - First name"},
        {"last name", f1040x, field(table + "Row02[0].f2_02[0]", "f2_02", 300),
         "Dependent 2 - Last name"},
        {"social security number", f1040x, field(table + "Row10[0].f2_03[0]", "f2_03", 400),
         "Dependent 10 - Social security number"},
        {"relationship", f1040x, field(table + "Row02[0].f2_04[0]", "f2_04", 500),
         "Dependent 2 - Relationship"},
        {"252 is last name", f1040x, field(table + "Row1[0].f2_05[0]", "f2_05", 252),
         "Dependent 1 - Last name"},
        {"a line inside the table gives no line label", f1040x,
         field(table + "Row03[0].Line7[0].f2_06[0]", "f2_06", 100), "Dependent 3 - First name"},
        {"a row too large for 64 bits", f1040x,
         field(table + "Row99999999999999999999[0].f2_07[0]", "f2_07", 100), "Field 07"},
        {"a table without a row", f1040x, field(table + "Line7[0].f2_08[0]", "f2_08", 100),
         "Line 7"},
    });
}

// A name is raw if, trimmed and without regard to case, it is empty, equals the last path segment,
// starts with field_ or has the form f1_01 as a whole. It is then replaced by "Field" and the
// cleaned leaf: index and machine prefix go, underscores become spaces and camel case is split. If
// cleaning leaves nothing, a name of spaces stays as it is and an empty one becomes "Field". A
// line label takes precedence over this cleaning.
TEST(PDFFormDisplayNameEnhancer, RawNamesOnAnyForm)
{
    run({
        {"line label with column", otherForm, field("form.Line12[0].amount[0]", "amount", 520),
         "Line 12 (Column C, correct amount)"},
        {"line label without column", otherForm, field("form.Line12[0].amount[0]", "amount", 100),
         "Line 12"},
        {"machine name", otherForm, field("form.f1_07[0]", "f1_07"), "Field 07"},
        {"camel case", otherForm, field("FirstName", "FirstName"), "Field First Name"},
        {"raw leaf with index", otherForm, field("a.b_c[3]", "B_C[3]"), "Field b c"},
        {"blank display name, leaf cleans to nothing", otherForm, field("a.f1_[0]", "   "), "   "},
        {"empty display name, leaf cleans to nothing", otherForm, field("a.[0]", ""), "Field"},
        {"empty display name", otherForm, field("a.street_name", ""), "Field street name"},
        {"scanner fallback name", otherForm, field("field_0_72_700", "field_0_72_700"),
         "Field field 0 72 700"},
        {"field_ prefix in any case", otherForm, field("x", "FIELD_x"), "Field x"},
        {"machine pattern needs the whole name", otherForm, field("a.b", "f1_01 tax"), "f1_01 tax"},
        {"machine pattern", otherForm, field("a.b", "C2_15"), "Field b"},
        {"a tool tip stays", otherForm, field("form.f1_07[0]", "Your street address"),
         "Your street address"},
        {"white space around a raw leaf", otherForm, field("a.zip", "  ZIP \n"), "Field zip"},
    });
}

// The flag protects "Tax year" from the explicit label "Calendar year". A raw or empty name is
// still replaced, but without the wording specific to the amended return: f1_01 gives "Field 01",
// and Line4a gets its number and column but no description.
TEST(PDFFormDisplayNameEnhancer, VerifiedFieldsKeepCuratedNamesUnlessRaw)
{
    const std::string page = "topmostSubform[0].Page1[0].";
    run({
        {"curated name kept", f1040x, field(page + "f1_01[0]", "Tax year", 100, true), "Tax year"},
        {"raw curated name replaced without 1040-X labels", f1040x,
         field(page + "f1_01[0]", "f1_01", 100, true), "Field 01"},
        {"raw curated name on a line", f1040x, field(page + "Line4a[0].f1_40[0]", "", 480, true),
         "Line 4a (Column B, net change)"},
    });
}

TEST(PDFFormDisplayNameEnhancer, OnlyDisplayNamesChangeAndOrderIsKept)
{
    auto first = field("form.f1_07[0]", "f1_07");
    // These members are filled so that the checks below can tell a field passed through from one
    // built anew.
    first.value = "kept";
    first.semanticProfileFieldID = "person.lastName";
    first.semanticKind = CuratedFormSemanticKind::profile;
    const auto second = field("form.Given", "Given name");
    const auto result = enhanceDisplayNames({first, second}, otherForm);
    // Fatal on purpose, since the reads below index two elements.
    ASSERT_EQ(result.size(), 2U);
    EXPECT_EQ(result[0].id, first.id);
    EXPECT_EQ(result[0].displayName, "Field 07");
    EXPECT_EQ(result[0].value, "kept");
    EXPECT_EQ(result[0].semanticProfileFieldID, first.semanticProfileFieldID);
    EXPECT_EQ(result[0].semanticKind, first.semanticKind);
    EXPECT_EQ(result[1].displayName, "Given name");
    EXPECT_TRUE(enhanceDisplayNames({}, f1040x).empty());
}

TEST(PDFFormDisplayNameEnhancer, NonNumericCentreHasNoColumn)
{
    auto f = field("Line5[0].f1_50[0]", "x");
    // A NaN x makes the centre NaN. Comparisons with NaN are false, so the centre lies in no
    // amount range and the label ends after the description.
    f.bounds.x = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(enhancedName(f, f1040x), "Line 5 - Tax");
    auto dependent = field("Table_Dependents[0].Row4[0].f2_01[0]", "f2_01");
    // A table cell gets a column even so: the NaN centre ends up in the last one, Relationship,
    // whereas the untouched field has its centre at 100 and would be a first name.
    dependent.bounds.width = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(enhancedName(dependent, f1040x), "Dependent 4 - Relationship");
}

// A generated form laid out like the amended return: header fields, filing status buttons, amount
// lines with three columns and the dependents table, all with machine names.
// Nested as real amended returns are (topmostSubform[0] > Page1[0] > f1_01[0]), so each widget's
// own partial name is the short machine name.
std::string amendedReturnLikeForm(const std::string& heading = "Form 1040-X Amended Return")
{
    // Rectangles here are two corners, unlike the x, y, width and height of PDFFormField::bounds:
    // {380, 600, 440, 612} has its centre at 410.
    const auto text = [](std::string name, B::Rect rect, std::string entries = "") {
        return B::FieldNode{.name = std::move(name),
                            .entries = "/FT /Tx " + entries,
                            .widget = B::Widget{.rect = rect}};
    };
    B b;
    b.page();
    b.text(72, 760, heading);
    B::FieldNode page1{.name = "Page1[0]"};
    page1.kids.push_back(text("f1_01[0]", {72, 720, 172, 732}));
    page1.kids.push_back(text("f1_04[0]", {200, 720, 300, 732}, "/TU (Last)"));
    for (int k = 0; k < 3; ++k) {
        const double x = 72 + 80 * k;
        // The middle button is the one switched on. The same state goes into /V and /AS and names
        // one of the two appearances, so the field's value and its drawn state agree.
        const std::string state = k == 1 ? "/Yes" : "/Off";
        page1.kids.push_back({.name = "c1_3[" + std::to_string(k) + "]",
                              .entries = "/FT /Btn /V " + state,
                              .widget = B::Widget{.rect = {x, 690, x + 8, 698},
                                                  .entries = "/AS " + state,
                                                  .appearances = {{"Yes", "0 g"}, {"Off", ""}}}});
    }
    B::FieldNode line4a{.name = "Line4a[0]"};
    // At a width of 60 the centres are 410, 480 and 550, one in each of the columns A, B and C.
    const double columns[] = {380, 450, 520};
    for (int c = 0; c < 3; ++c) {
        line4a.kids.push_back(
            text("f1_4" + std::to_string(c) + "[0]", {columns[c], 600, columns[c] + 60, 612}));
    }
    page1.kids.push_back(std::move(line4a));
    b.page();
    B::FieldNode row{.name = "Row1[0]"};
    // The cells are 40 wide, so their centres are 120, 280, 390 and 500, one for each column of
    // the dependents table.
    const double tableColumns[] = {100, 260, 370, 480};
    for (int c = 0; c < 4; ++c) {
        auto cell = text("f2_0" + std::to_string(c + 1) + "[0]",
                         {tableColumns[c], 500, tableColumns[c] + 40, 512});
        // Page indexes count from zero, so this puts the cell on the second page, in line with its
        // Page2[0] path.
        cell.widget->page = 1;
        row.kids.push_back(std::move(cell));
    }
    B::FieldNode page2{.name = "Page2[0]",
                       .kids = {B::FieldNode{.name = "Table_Dependents[0]", .kids = {row}}}};
    b.field({.name = "topmostSubform[0]", .kids = {std::move(page1), std::move(page2)}});
    return b.build();
}

// The form ID is passed in, so this covers the way from PDF bytes to names without depending on
// the heading being recognised. Comparing the whole vector also fixes the order, which follows the
// widgets.
TEST(PDFFormDisplayNameEnhancer, LabelsAGeneratedAmendedReturn)
{
    const auto document = PdfDocument::fromBytes(amendedReturnLikeForm());
    std::vector<PDFFormField> fields;
    for (const auto& widget : PdfWidget::readAll(document)) {
        fields.push_back(PDFFormScanner::makeField(widget, widget.annotation.pageIndex));
    }
    const auto result = enhanceDisplayNames(fields, f1040x);
    std::vector<std::string> names;
    for (const auto& f : result) {
        names.push_back(f.displayName);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "Calendar year",
                  "Your last name",
                  "Filing status - Single",
                  "Filing status - Married filing jointly",
                  "Filing status - Married filing separately",
                  "Line 4a - Qualified business income deduction (Column A, original amount)",
                  "Line 4a - Qualified business income deduction (Column B, net change)",
                  "Line 4a - Qualified business income deduction (Column C, correct amount)",
                  "Dependent 1 - First name",
                  "Dependent 1 - Last name",
                  "Dependent 1 - Social security number",
                  "Dependent 1 - Relationship",
              }));
}

TEST(PDFFormDisplayNameEnhancer, RecognisesTheAmendedReturnFromItsPageText)
{
    // Through the public entries, which identify the document themselves.
    struct HeadingCase {
        std::string_view label;
        std::string heading;
        std::vector<std::string> firstNames;
    };
    // Both documents have the same fields and differ only in the heading, so any difference in
    // names comes from the page text. Unrecognised, the second field keeps its tool tip "Last" and
    // c1_3[0] is cleaned to "Field 3".
    const std::vector<HeadingCase> cases = {
        {"amended return",
         "Form 1040-X Amended Return",
         {"Calendar year", "Your last name", "Filing status - Single"}},
        {"another form", "Household budget", {"Field 01", "Last", "Field 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto document = PdfDocument::fromBytes(amendedReturnLikeForm(c.heading));
        std::vector<PDFFormField> made;
        for (const auto& widget : PdfWidget::readAll(document)) {
            made.push_back(PDFFormScanner::makeField(widget, widget.annotation.pageIndex));
        }
        // Both entries must give the same names: enhance receives fields already made, while scan
        // makes its own from the document.
        for (const auto& fields : {PDFFormDisplayNameEnhancer::enhance(made, document),
                                   PDFFormScanner::scan(document, test::shippedCatalogue())}) {
            // Only the leading names are compared, so further fields are fine, but fewer would
            // send the indexing below past the end. A failure here leaves the whole test,
            // including any remaining case.
            ASSERT_GE(fields.size(), c.firstNames.size());
            for (std::size_t i = 0; i < c.firstNames.size(); ++i) {
                EXPECT_EQ(fields[i].displayName, c.firstNames[i]);
            }
        }
    }
}

} // namespace
} // namespace orvane
