/*
 * Tests the text gathered around a form field: its names and page text, the section it lies in,
 * the label printed for it and the words before it on its row. The first tests call
 * pageTextContexts with made-up fields and a fake page reader, so limits and read counts can be
 * checked without a PDF. The later ones build a PDF in memory and open it; the layout tests then
 * scan its fields and pass both document and fields to the extractor. Results are keyed by field
 * id, so those tests find a field by name first and look up its context by id.
 */
#include "core/documents/PDFFieldContextExtractor.h"

#include "core/common/Text.h"
#include "core/documents/PDFFormScanner.h"
#include "core/documents/detail/PageTextContexts.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfTextExtractor.h"
#include "support/FormLayoutFixtures.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <unordered_set>

namespace orvane {
namespace {

using documents::detail::pageTextContexts;

// Sets just the members that the names-and-text part of a context depends on; the rest keep their
// defaults. The id is free text here and need not agree with the page or name.
PDFFormField field(std::string id, std::int64_t pageIndex, std::string displayName,
                   std::string fieldName)
{
    PDFFormField f;
    f.id = std::move(id);
    f.pageIndex = pageIndex;
    f.displayName = std::move(displayName);
    f.fieldName = std::move(fieldName);
    return f;
}

// Page texts by index, counting how often each page is read.
struct FakePages {
    std::map<std::int64_t, std::string> texts;
    // Mutable because the call operator is const, as a reader passed by const reference has to be.
    mutable std::map<std::int64_t, int> reads;

    std::optional<std::string> operator()(std::int64_t pageIndex) const
    {
        // Counted before the lookup, so a request for a page that has no text is recorded as well.
        ++reads[pageIndex];
        const auto found = texts.find(pageIndex);
        return found == texts.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
};

TEST(PDFFieldContextExtractor, ContextIsNamesThenPageText)
{
    const std::string longPage(5000, 'x');
    // "e" + combining acute is one character.
    std::string accented;
    // One more character than the limit of 4000. In UTF-8 each is three bytes, one for the letter
    // and two for the accent, so a cut by bytes or code points would stop far too early or split a
    // pair.
    for (int i = 0; i < 4001; ++i) {
        accented += "e\u0301";
    }
    struct Case {
        std::string_view label;
        std::optional<std::string> pageText;
        std::int64_t limit;
        std::string text;
    };
    // The names and the spaces after them do not count towards the limit: with limit 4000 the long
    // page gives the 11 characters of "Name f1_01 " and then 4000 of x. When there is no page text
    // the space after the field name stays.
    const std::vector<Case> cases = {
        {"whole short page", "Given name", 4000, "Name f1_01 Given name"},
        {"missing page", std::nullopt, 4000, "Name f1_01 "},
        {"cut at the limit", longPage, 4000, "Name f1_01 " + std::string(4000, 'x')},
        {"cut by user-perceived characters", accented, 4000,
         "Name f1_01 " + Text::prefixGraphemes(accented, 4000)},
        {"limit zero", "Given name", 0, "Name f1_01 "},
        {"negative limit counts as zero", "Given name", -5, "Name f1_01 "},
        {"line breaks and spacing kept", "A  B\nC", 4000, "Name f1_01 A  B\nC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FakePages pages;
        // A row without text leaves the map empty, so the reader returns an empty optional instead
        // of an empty string.
        if (c.pageText) {
            pages.texts[0] = *c.pageText;
        }
        const std::vector<PDFFormField> fields = {field("0_f1_01_72_700", 0, "Name", "f1_01")};
        // std::cref hands over a reference, which keeps the 5000-character page from being copied
        // along with the reader.
        const auto result = pageTextContexts(std::cref(pages), fields, c.limit);
        ASSERT_EQ(result.size(), 1U);
        const auto& context = result.at("0_f1_01_72_700");
        EXPECT_EQ(context.fieldID, "0_f1_01_72_700");
        EXPECT_EQ(context.pageIndex, 0);
        EXPECT_EQ(context.text, c.text);
    }
    // The expected text above comes from prefixGraphemes itself, so its length is checked
    // separately; otherwise a wrong cut there would agree with itself.
    EXPECT_EQ(Text::graphemeCount(Text::prefixGraphemes(accented, 4000)), 4000U);
}

TEST(PDFFieldContextExtractor, FieldsOfAPageShareItsTextReadOnce)
{
    FakePages pages;
    pages.texts = {{0, "First page"}, {1, "Second page"}, {2, "Never read"}};
    // Pages are asked for in the order 0, 1, 0, 1, 7: two fields share page 0, the id "b" comes
    // twice on page 1, and page 7 has no text.
    const std::vector<PDFFormField> fields = {
        field("a", 0, "A", "fa"),   field("b", 1, "B", "fb"), field("c", 0, "C", "fc"),
        field("b", 1, "B2", "fb2"), field("z", 7, "Z", "fz"),
    };
    // The reference matters here: the reads must be counted in this object, not in a copy of it,
    // for the check on them below to mean anything.
    const auto result = pageTextContexts(std::cref(pages), fields, 4000);

    // The section and printed label stay empty because this function is given no layout, just text
    // by page. The printed row is left out of the braces and is empty too.
    const std::map<std::string, PDFFieldContext> expected = {
        {"a", {"a", 0, "A fa First page", "", ""}},
        {"c", {"c", 0, "C fc First page", "", ""}},
        // The later field with a repeated id wins.
        {"b", {"b", 1, "B2 fb2 Second page", "", ""}},
        {"z", {"z", 7, "Z fz ", "", ""}},
    };
    EXPECT_EQ(result, expected);
    // Five fields cause three reads. Page 7 is asked for once although it yields nothing, and page
    // 2, which no field names, is absent.
    EXPECT_EQ(pages.reads, (std::map<std::int64_t, int>{{0, 1}, {1, 1}, {7, 1}}));
    EXPECT_TRUE(pageTextContexts(std::cref(pages), {}, 4000).empty());
}

TEST(PDFFieldContextExtractor, ContextRecordsCompareAndSerialiseEveryMember)
{
    // The six members in order are the field id, page index, text, section, printed label and
    // printed row.
    const PDFFieldContext context{"0_a_1_2", 3, "A a text", "Part", "Label", "Row"};
    EXPECT_EQ(context, (PDFFieldContext{"0_a_1_2", 3, "A a text", "Part", "Label", "Row"}));
    EXPECT_NE(context, (PDFFieldContext{"0_a_1_2", 3, "A a text", "Part", "Label", "Other"}));
    EXPECT_NE(context, (PDFFieldContext{"0_a_1_2", 4, "A a text", "Part", "Label", "Row"}));
    EXPECT_NE(context, (PDFFieldContext{"0_a_1_2", 3, "A a other", "Part", "Label", "Row"}));
    EXPECT_NE(context, (PDFFieldContext{"0_a_1_2", 3, "A a text", "Other", "Label", "Row"}));
    EXPECT_NE(context, (PDFFieldContext{"0_a_1_2", 3, "A a text", "Part", "Other", "Row"}));
    // Five entries, of which the first two are equal, leave four. The others differ from the first
    // in page index, section or printed row alone, so neither hashing nor equality may merge them.
    std::unordered_set<PDFFieldContext> set{context,
                                            context,
                                            {"0_a_1_2", 4, "A a text", "Part", "Label", "Row"},
                                            {"0_a_1_2", 3, "A a text", "", "Label", "Row"},
                                            {"0_a_1_2", 3, "A a text", "Part", "Label", ""}};
    EXPECT_EQ(set.size(), 4U);
    // Whole-object equality fixes the key names and also fails if a further key is written.
    EXPECT_EQ(Json(context), Json::parse(R"({"fieldID":"0_a_1_2","pageIndex":3,"text":"A a text",)"
                                         R"("section":"Part","printedLabel":"Label",)"
                                         R"("printedRow":"Row"})"));
}

TEST(PDFFieldContextExtractor, ReadsThePageTextOfTheDocument)
{
    // Page 1 is long enough to be cut; field values are not page text.
    auto b = test::PdfFixtureBuilder::generatedTextDocument(2, 150);
    b.onPage(0).textField({.name = "f1_01", .value = "Jane Doe"});
    const auto document = PdfDocument::fromBytes(b.build());
    const std::string firstPage = PdfTextExtractor(document).text(0);
    const std::string secondPage = PdfTextExtractor(document).text(1);
    // Without more than 4000 characters on this page nothing would be cut, and the comparisons
    // below would hold even if the limit were ignored.
    ASSERT_GT(Text::graphemeCount(secondPage), 4000U);
    ASSERT_FALSE(firstPage.empty());
    EXPECT_EQ(firstPage.find("Jane Doe"), std::string::npos);

    // Two fields share the long page, and the last one names page 5 of a two-page document, which
    // must give names alone and not an error.
    const std::vector<PDFFormField> fields = {
        field("a", 0, "Name", "f1_01"),
        field("b", 1, "B", "fb"),
        field("c", 1, "C", "fc"),
        field("z", 5, "Z", "fz"),
    };
    const auto result = PDFFieldContextExtractor::contexts(
        document, fields, PDFFieldContextExtractor::workspaceCharactersPerPage);
    // The 4000 is written out while the call uses the named constant, so changing the constant's
    // value fails this test.
    const std::string cut = Text::prefixGraphemes(secondPage, 4000);
    EXPECT_EQ(result.at("a").text, "Name f1_01 " + Text::prefixGraphemes(firstPage, 4000));
    EXPECT_EQ(result.at("b").text, "B fb " + cut);
    EXPECT_EQ(result.at("c").text, "C fc " + cut);
    EXPECT_EQ(result.at("z").text, "Z fz ");
}

TEST(PDFFieldContextExtractor, LockedDocumentGivesNamesOnly)
{
    test::PdfFixtureBuilder b;
    b.page().text(72, 700, "Given name");
    b.encryptWithUserPassword("user");
    // Opening succeeds without the password; the document is merely locked. The field is made by
    // hand, so the result does not depend on what a scan of a locked document finds.
    const auto document = PdfDocument::fromBytes(b.build());
    const std::vector<PDFFormField> fields = {field("0_x_0_0", 0, "X", "x")};
    const auto result = PDFFieldContextExtractor::contexts(document, fields, 4000);
    ASSERT_EQ(result.size(), 1U);
    EXPECT_EQ(result.at("0_x_0_0").text, "X x ");
}

// A heading set just above a block's first box, as close as a printed label, labels that box and
// heads the block: every box below it lies in its section, whatever the box's own label. A
// printed label that repeats its box's own label heads nothing, so the heading above a row of
// labelled boxes still speaks for all of them.
TEST(PDFFieldContextExtractor, AHeadingOverABlocksFirstBoxHeadsTheBlock)
{
    struct Case {
        std::string_view name;
        test::PdfFixtureBuilder form;
        std::map<std::string, std::string> sections; // by field name
    };
    const std::vector<Case> cases{
        {"heading as the first box's label",
         test::hrSheetForm(),
         {{"first", "Employee Information"},
          {"street", "Employee Information"},
          {"ec_name", "Emergency Contact"},
          {"ec_phone", "Emergency Contact"},
          {"ec_relation", "Emergency Contact"}}},
        {"labels printed over every box",
         test::passportStyleForm(),
         {{"p27", "Emergency Contact"},
          {"p30", "Emergency Contact"},
          {"p33", "Emergency Contact"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = PdfDocument::fromBytes(c.form.build());
        const auto fields = PDFFormScanner::scan(document, test::shippedCatalogue());
        const auto contexts = PDFFieldContextExtractor::contexts(
            document, fields, PDFFieldContextExtractor::workspaceCharactersPerPage);
        for (const auto& [name, section] : c.sections) {
            // The projection compares each field's name with the wanted one. The local variable
            // hides the helper function of the same name inside this loop.
            const auto field = std::ranges::find(fields, name, &PDFFormField::fieldName);
            // Must be fatal: the next line dereferences the iterator, which is invalid at the end
            // of the list.
            ASSERT_NE(field, fields.end()) << name;
            EXPECT_EQ(contexts.at(field->id).section, section) << name;
        }
    }
}

// The text on a box's row just before it, through a signature's box that stands before that:
// whose date a bare "Date" is.
TEST(PDFFieldContextExtractor, TheRowBeforeABoxReachesBackOverASignature)
{
    const auto document = PdfDocument::fromBytes(test::jointSigningForm().build());
    const auto fields = PDFFormScanner::scan(document, test::shippedCatalogue());
    const auto contexts = PDFFieldContextExtractor::contexts(
        document, fields, PDFFieldContextExtractor::workspaceCharactersPerPage);
    // A row is what stands before the box, joined from left to right: "Your signature", then
    // "Date" beyond the signature's box. Without the part before the box the three dates would all
    // read "Date".
    const std::map<std::string, std::string> rows{
        {"Date", "Your signature Date"},
        {"Date_2", "Spouse's signature Date"},
        {"Date_3", "Preparer's signature Date"},
        {"sig2", "Spouse's signature"},
        // Labels over a box are no text on its row.
        {"trade1", ""},
        {"lastName", ""},
    };
    for (const auto& [name, row] : rows) {
        const auto field = std::ranges::find(fields, name, &PDFFormField::fieldName);
        ASSERT_NE(field, fields.end()) << name;
        EXPECT_EQ(contexts.at(field->id).printedRow, row) << name;
    }
}

// A box to tick without a tooltip is named by the caption printed after it, not by the line over
// it or the caption of the box before it.
TEST(PDFFieldContextExtractor, ABoxToTickIsNamedByItsCaption)
{
    test::PdfFixtureBuilder b;
    b.page();
    b.text(40, 740, "1 Name of entity/individual. An entry is required. (For a sole", 8);
    b.text(40, 731, "proprietor, enter the owner's name on line 1.)", 8);
    // The box's top edge is at 728 and the two lines above it stand at 731 and 740. Just the
    // nearer one becomes its label, even though it is the tail of a sentence.
    b.textField({.name = "line1", .rect = {40, 712, 340, 728}, .tooltip = ""});
    // This line lies over the check boxes, at 620 against their top edge of 610, and would be the
    // first one's label if it were treated like a text box.
    b.text(40, 620, "Filing status", 8);
    b.checkBox({.name = "c1_1", .rect = {40, 600, 50, 610}, .tooltip = ""});
    // The caption begins 4 points after its own box, which ends at 50, and well before the next
    // box at 100. Seen from that next box it is the text before it, which is the wrong answer
    // there.
    b.text(54, 602, "Single", 7);
    b.checkBox({.name = "c1_2", .rect = {100, 600, 110, 610}, .tooltip = ""});
    b.text(114, 602, "Married", 7);
    // The tooltip is the one difference from the two boxes before it, and it alone changes which
    // printed text is taken.
    b.checkBox({.name = "c1_3", .rect = {160, 600, 170, 610}, .tooltip = "Head of household"});
    b.text(174, 602, "Head of household", 7);
    const auto document = PdfDocument::fromBytes(b.build());
    const auto fields = PDFFormScanner::scan(document, test::shippedCatalogue());
    const auto contexts = PDFFieldContextExtractor::contexts(
        document, fields, PDFFieldContextExtractor::workspaceCharactersPerPage);
    const std::map<std::string, std::string> labels{
        {"line1", "proprietor, enter the owner's name on line 1.)"},
        {"c1_1", "Single"},
        {"c1_2", "Married"},
        // A box with a label of its own keeps the line before it.
        {"c1_3", "Married"},
    };
    for (const auto& [name, label] : labels) {
        const auto field = std::ranges::find(fields, name, &PDFFormField::fieldName);
        ASSERT_NE(field, fields.end()) << name;
        EXPECT_EQ(contexts.at(field->id).printedLabel, label) << name;
    }
}

// Signature lines whose words are printed under the boxes: the row holds no text, and the
// signature box's own label says whose date follows it.
TEST(PDFFieldContextExtractor, ADateAfterASignatureBoxWithNothingPrintedTakesItsLabel)
{
    test::PdfFixtureBuilder b;
    b.page();
    // Each pair gives a row's lower edge and its label. The first label is printed at 290, just 4
    // points above the second row's boxes, whose top is 286, so taking the nearest line above
    // would give the second date the first taxpayer's words.
    const std::pair<double, const char*> rows[] = {
        {300, "Primary taxpayer printed name and signature"},
        {260, "Secondary taxpayer printed name and signature"}};
    int count = 0;
    for (const auto& [y, label] : rows) {
        ++count;
        b.textField({.name = "sig" + std::to_string(count),
                     .rect = {36, y, 421, y + 26},
                     .tooltip = label});
        // The date box starts 7 points after the signature box ends, at 428 against 421, and
        // shares its height, which puts the two on one row with nothing printed between them.
        b.textField({.name = "date" + std::to_string(count),
                     .rect = {428, y, 576, y + 26},
                     .tooltip = "Date"});
        b.text(36, y - 10, label, 8);
        b.text(428, y - 10, "Date", 8);
    }
    const auto document = PdfDocument::fromBytes(b.build());
    const auto fields = PDFFormScanner::scan(document, test::shippedCatalogue());
    const auto contexts = PDFFieldContextExtractor::contexts(
        document, fields, PDFFieldContextExtractor::workspaceCharactersPerPage);
    // The first signature box has neither text nor another box before it on its row, so its own
    // label must not be used as its row.
    const std::map<std::string, std::string> rowsByBox{
        {"date1", "Primary taxpayer printed name and signature"},
        {"date2", "Secondary taxpayer printed name and signature"},
        {"sig1", ""},
    };
    for (const auto& [name, row] : rowsByBox) {
        const auto field = std::ranges::find(fields, name, &PDFFormField::fieldName);
        ASSERT_NE(field, fields.end()) << name;
        EXPECT_EQ(contexts.at(field->id).printedRow, row) << name;
    }
}

} // namespace
} // namespace orvane
