/*
 * Covers the engine from finding places in a document to writing their values back. Small helpers
 * build runs, cells and rows, load a body as a form and return the main part of its export. Most
 * tests are tables of cases that compare the exported XML as a whole, so a change to markup around
 * a place fails them as surely as a wrong value. Field ids tie the steps together: loading assigns
 * them, the anchors are kept under them, and filling finds its places by them. The last test gives
 * an export to other programs.
 */
#include "core/docx/DocxFormEngine.h"

#include <gtest/gtest.h>

#include <chrono>

#include <tuple>

#include "core/common/Error.h"
#include "core/common/Zip.h"
#include "core/documents/PDFFormField.h"
#include "core/docx/detail/DocxMarkup.h"
#include "core/semantics/FieldSemanticMapper.h"
#include "core/semantics/ProfileFieldSchema.h"
#include "support/DocxFixtureBuilder.h"
#include "support/FieldRecordBuilder.h"
#include "support/TempDir.h"
#include "support/ZipFixtureBuilder.h"

namespace orvane {
namespace {

using Kind = DocxFormFieldKind;

using test::wml::para;
using test::wml::run;
using test::wml::sdt;

// Serves as input and as expected output: an underlined blank that has been filled looks like
// this, xml:space attribute included. The text goes in as it is, so a caller must escape it.
std::string underlinedRun(std::string_view text)
{
    return R"(<w:r><w:rPr><w:u w:val="single"/></w:rPr><w:t xml:space="preserve">)" +
           std::string(text) + "</w:t></w:r>";
}

// The empty w:tcPr stands before the content, so comparisons also show that filling a cell keeps
// its properties in front.
std::string cell(std::string_view content)
{
    return "<w:tc><w:tcPr/>" + std::string(content) + "</w:tc>";
}

std::string row(std::string_view cells)
{
    return "<w:tr>" + std::string(cells) + "</w:tr>";
}

DocxFormTemplate loadBody(std::string_view body)
{
    return DocxFormEngine::load(test::docxArchive(body), "form.docx");
}

// Returns the main part as raw XML for exact comparison; the rest of the package is ignored here.
std::string filledDocument(const DocxFormTemplate& form, const std::vector<DocxFormField>& fields)
{
    const std::string bytes = DocxFormEngine::filledDocxData(form, fields);
    return DocxPackage::fromArchive(bytes).entries.at("word/document.xml").data;
}

// Follows the order of the form's fields, not of the map. An id that the form does not have is
// dropped without a word, so callers that need all their values compare the sizes.
std::vector<DocxFormField> withValues(const DocxFormTemplate& form,
                                      const std::map<std::string, std::string>& values)
{
    std::vector<DocxFormField> fields;
    for (const auto& field : form.fields) {
        const auto found = values.find(field.id);
        if (found != values.end()) {
            fields.push_back(field.withValue(found->second));
        }
    }
    return fields;
}

// What a case states about a field. The required flag and the anchor are the same demand for each
// field and are checked in the loop instead.
struct Expected {
    std::string id;
    Kind kind;
    std::string displayName;
    std::string value;
};

// Ids are made of a prefix for the kind of place, a number, and the label reduced to its
// lower-case letters and digits, as "Client Name" gives sdt-0-clientname. Both brace and bracket
// tokens draw on one counter, so brace-1 is followed by bracket-2. A table id counts 100 for each
// row and 1 for each cell from zero: row 2, cell 1 is table-201. Changing this scheme breaks
// whatever finds fields by an id kept from an earlier load.
TEST(DocxFormEngine, DetectsEveryKindOfPlaceWithStableIds)
{
    struct Case {
        std::string_view name;
        std::string body;
        std::vector<Expected> fields;
    };
    // Places that are passed over use up no number: "Too short __" has only two underscores, so
    // "City" after it is underline-1. "[x]" and "{{1st}}" are no names, a repeated token is listed
    // once, and an underlined run with words in it is no blank. In tables the row number counts
    // all the same, so the skipped row "X" leaves a gap between table-1 and table-201. A control
    // with both a checkbox and a date element is a checkbox.
    const std::vector<Case> cases = {
        {"content control with alias and tag",
         sdt(R"(<w:alias w:val="Client Name"/><w:tag w:val="client"/>)",
             para(run("Ada ") + run("Lovelace"))),
         {{"sdt-0-clientname", Kind::contentControlText, "Client Name", "Ada Lovelace"}}},
        {"content controls named by tag, then by position",
         sdt(R"(<w:tag w:val="client"/>)", para(run("x"))) + sdt("", para(run("y"))) +
             sdt("<w:date/>", para(run("z"))),
         {{"sdt-0-client", Kind::contentControlText, "client", "x"},
          {"sdt-1-contentcontrol2", Kind::contentControlText, "Content Control 2", "y"},
          {"sdt-2-contentcontrol3", Kind::contentControlDate, "Content Control 3", "z"}}},
        {"content control kinds",
         sdt(R"(<w:tag w:val="a"/><w14:checkbox><w14:checked w14:val="0"/></w14:checkbox><w:date/>)",
             "") +
             sdt(R"(<w:tag w:val="b"/><w:comboBox/>)", "") +
             sdt(R"(<w:tag w:val="c"/><w:dropDownList/>)", ""),
         {{"sdt-0-a", Kind::contentControlCheckbox, "a", ""},
          {"sdt-1-b", Kind::contentControlDropdown, "b", ""},
          {"sdt-2-c", Kind::contentControlDropdown, "c", ""}}},
        {"tokens: one field per text, shared counter, no invalid names",
         para(run("{{first_name}} {{Name}} {{Name}} {{Name}} [Ship To] [x] {{1st}}")),
         {{"brace-0-firstname", Kind::placeholder, "first name", ""},
          {"brace-1-name", Kind::placeholder, "Name", ""},
          {"bracket-2-shipto", Kind::placeholder, "Ship To", ""}}},
        {"underscore blanks",
         para(run("Date of birth: ______")) + para(run("Too short __")) + para(run("City____")),
         {{"underline-0-dateofbirth", Kind::underline, "Date of birth", ""},
          {"underline-1-city", Kind::underline, "City", ""}}},
        {"underlined empty runs",
         para(run("Signature:") + underlinedRun("   ")) + para(underlinedRun("")) +
             para(run("Note") + underlinedRun("filled in")) +
             para(run("Initials") + underlinedRun("____")),
         {{"styledUnderline-0-signature", Kind::underline, "Signature", ""},
          {"styledUnderline-1-underlinedfield", Kind::underline, "Underlined Field", ""},
          {"styledUnderline-2-initials", Kind::underline, "Initials", ""}}},
        {"table blanks by row and cell",
         "<w:tbl>" + row(cell(para(run("Name"))) + cell("<w:p/>")) +
             row(cell(para(run("X"))) + cell("<w:p/>")) +
             row(cell(para(run("Name"))) + cell(para(run("___ __")))) +
             row(cell("<w:p/>") + cell(para(run("kept")))) + "</w:tbl>",
         {{"table-1-name", Kind::tableBlank, "Name", ""},
          {"table-201-name", Kind::tableBlank, "Name", ""}}},
        {"a label without letters ends the id with a hyphen",
         "<w:tbl>" + row(cell(para(run("##"))) + cell("<w:p/>")) + "</w:tbl>",
         {{"table-1-", Kind::tableBlank, "##", ""}}},
        {"no fillable place", para(run("Just text.")), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocxFormTemplate form = loadBody(c.body);
        std::vector<Expected> found;
        for (const DocxFormField& field : form.fields) {
            found.push_back({field.id, field.kind, field.displayName, field.value});
            EXPECT_FALSE(field.isRequired);
            // The anchor tells the export where the field's place is, so a field listed without
            // one could not be filled.
            EXPECT_TRUE(form.anchors.contains(field.id)) << field.id;
        }
        // Stops the case if the counts differ, since the loop below reads both lists with one
        // index.
        ASSERT_EQ(found.size(), c.fields.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].id, c.fields[i].id);
            EXPECT_EQ(found[i].kind, c.fields[i].kind) << found[i].id;
            EXPECT_EQ(found[i].displayName, c.fields[i].displayName) << found[i].id;
            EXPECT_EQ(found[i].value, c.fields[i].value) << found[i].id;
        }
    }
}

TEST(DocxFormEngine, IdenticalBlanksAreToldApartAndKeepTheirOwnValues)
{
    // Applicant and co-applicant: the same markup twice, for every kind of blank.
    const std::string cells =
        "<w:tbl>" + row(cell(para(run("Name"))) + cell("<w:p/>")) + "</w:tbl>";
    // An underlined run holding a tab instead of spaces. Once filled it has the form that
    // underlinedRun builds, with the tab gone.
    const std::string tabRun = R"(<w:r><w:rPr><w:u w:val="single"/></w:rPr><w:tab/></w:r>)";
    struct Case {
        std::string_view name;
        std::string blank;
        std::vector<std::string> ids;
        std::string filled; // the blank with "%" for its value
    };
    // The numbers tell the twins apart where the labels cannot. Blanks and controls count one by
    // one, while the table ids go from 1 to 101, which shows that rows are counted on through the
    // document's tables and do not start again in the second one.
    const std::vector<Case> cases = {
        {"underscore blanks",
         para(run("Name: ____")),
         {"underline-0-name", "underline-1-name"},
         para(run("Name: %"))},
        {"underlined runs",
         para(run("Name:") + tabRun),
         {"styledUnderline-0-name", "styledUnderline-1-name"},
         para(run("Name:") + underlinedRun("%"))},
        {"table rows",
         cells,
         {"table-1-name", "table-101-name"},
         "<w:tbl>" +
             row(cell(para(run("Name"))) + "<w:tc><w:tcPr/><w:p><w:r><w:t "
                                           "xml:space=\"preserve\">%</w:t></w:r></w:p></w:tc>") +
             "</w:tbl>"},
        {"content controls",
         para(sdt("", "")),
         {"sdt-0-contentcontrol1", "sdt-1-contentcontrol2"},
         para(sdt("", "<w:r><w:t>%</w:t></w:r>"))},
    };
    // Puts the value in place of the first percent sign. Each pattern must hold one, because
    // replace throws when find has come back with npos.
    const auto filledWith = [](std::string blank, std::string_view value) {
        blank.replace(blank.find('%'), 1, value);
        return blank;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocxFormTemplate form =
            loadBody(para(run("Applicant")) + c.blank + para(run("Co-applicant")) + c.blank);
        // Uses EXPECT and continue where ASSERT would leave the test, so that one failing kind of
        // blank does not hide the results of the others.
        EXPECT_EQ(form.fields.size(), 2u);
        if (form.fields.size() != 2) {
            continue;
        }
        EXPECT_EQ(form.fields[0].id, c.ids[0]);
        EXPECT_EQ(form.fields[1].id, c.ids[1]);
        // Twin blanks share the label "Name", so a user could not tell them apart unless the names
        // shown for them differ.
        const auto names = DocxFormEngine::displayNamesByID(form.fields);
        EXPECT_NE(names.at(c.ids[0]), names.at(c.ids[1]));
        // Comparing the whole document catches swapped values and a value written twice, which a
        // search for "Ada" and "Grace" would miss.
        EXPECT_EQ(filledDocument(form, withValues(form, {{c.ids[0], "Ada"}, {c.ids[1], "Grace"}})),
                  test::docxDocumentXML(para(run("Applicant")) + filledWith(c.filled, "Ada") +
                                        para(run("Co-applicant")) + filledWith(c.filled, "Grace")));
    }
}

TEST(DocxFormEngine, UnderscoreBlanksKeepTheirLabelPrefix)
{
    const DocxFormTemplate form = loadBody(para(run("Name: ____")) + para(run("City ____")));
    ASSERT_EQ(form.fields.size(), 2u);
    EXPECT_EQ(form.fields[1].id, "underline-1-city");
    // The prefix is the text as it stands before the underscores, colon and space included,
    // although the field's name and id leave them out. An export that writes over the match needs
    // it to keep the label.
    EXPECT_EQ(form.anchors.at("underline-0-name").labelPrefix, "Name: ");
}

TEST(DocxFormEngine, UnderscoreLabelsReachBackOverAnyWhiteSpace)
{
    // Tabs, no-break and ideographic spaces between label and underscores belong to the match.
    const std::string gap = "\t\u00A0\u3000" + std::string(80, ' ');
    // The first paragraph's label gives no field and uses no number, so "Postcode" is underline-0.
    const DocxFormTemplate form =
        loadBody(para(run("\u6C0F\u540D ____")) + para(run("Postcode:" + gap + "_____")));
    ASSERT_EQ(form.fields.size(), 1u);
    EXPECT_EQ(form.fields[0].id, "underline-0-postcode");
    // All 83 characters of the gap must be in the prefix, byte for byte; a search that looked back
    // over a fixed short distance would lose part of it or the label itself.
    EXPECT_EQ(form.anchors.at("underline-0-postcode").labelPrefix, "Postcode:" + gap);
}

TEST(DocxFormEngine, LabelsAreShortenedToTheirLastClause)
{
    using DocxFormEngine::detail::contextualLabel;
    // At 78 characters this is over the limit of 60, so the label is cut down to what follows the
    // last comma.
    const std::string longText =
        "Please read the following conditions carefully before you sign, Your signature";
    EXPECT_EQ(contextualLabel(longText, "Fallback"), "Your signature");
    // With no separator to cut at, 70 letters are simply shortened to 60.
    const std::string noSeparator(70, 'a');
    EXPECT_EQ(contextualLabel(noSeparator, "Fallback"), std::string(60, 'a'));
    // White space alone counts as no label and gives the fallback. A lone colon does not: it is
    // trimmed away afterwards, and the result is an empty string.
    EXPECT_EQ(contextualLabel("  ", "Fallback"), "Fallback");
    EXPECT_EQ(contextualLabel("  :", "Fallback"), "");
    EXPECT_EQ(contextualLabel("Signature: ", "Fallback"), "Signature");
}

TEST(DocxFormEngine, NamesControlsInOneScanOfUnclosedTags)
{
    // Searched again from each of 10,000 unclosed alias tags, loading took seconds.
    std::string unclosed;
    for (int i = 0; i < 10'000; ++i) {
        unclosed += "<w:alias ";
    }
    // The first control has an empty alias followed by one whose value is not its first attribute;
    // the name must come from the second. The middle control has no alias and takes its tag. The
    // third puts 10,000 alias openings, 90,000 characters without a closing bracket, in front of
    // its tag.
    const DocxFormTemplate form = loadBody(
        sdt(R"(<w:alias w:val=""/><w:alias w:x="1" w:val="Name"/>)", "") +
        sdt(R"(<w:tag w:val="one"/>)", "") + sdt(unclosed + R"(<w:tag w:val="two"/>)", ""));
    ASSERT_EQ(form.fields.size(), 3U);
    EXPECT_EQ(form.fields[0].displayName, "Name");
    EXPECT_EQ(form.fields[1].displayName, "one");
    // As the pattern reads it: the alias tag runs to the first ">", past the tag element.
    EXPECT_EQ(form.fields[2].displayName, "two");
}

// Slow under the sanitizers: run by a ctest of its own (label "long"), which the sanitizer run
// leaves out.
TEST(DocxFormEngine, DISABLED_ManyBlanksAndTokensLoadAndFillInOneScan)
{
    // 10,000 underlined runs in one paragraph took seconds to label and a minute to fill (each
    // run's markup was compared at every run start); 100,000 tokens also took a minute to fill.
    std::string runs;
    // The w:rsidR number makes the markup of each run different, so runs cannot be handled as
    // copies of one text.
    for (int i = 0; i < 10'000; ++i) {
        runs += run("Item " + std::to_string(i) + ":") + "<w:r w:rsidR=\"" + std::to_string(i) +
                R"("><w:rPr><w:u w:val="single"/></w:rPr><w:tab/></w:r>)";
    }
    std::string tokens;
    // The numbers run on from paragraph to paragraph, 0 to 99 in the first and 99,900 to 99,999 in
    // the last, so no token repeats and each is a field of its own.
    for (int p = 0; p < 1'000; ++p) {
        std::string text;
        for (int t = 0; t < 100; ++t) {
            text += "{{Field " + std::to_string(p * 100 + t) + "}} ";
        }
        tokens += para(run(text));
    }
    for (const auto& [name, body, count] :
         {std::tuple{"underlined runs", para(runs), 10'000}, {"tokens", tokens, 100'000}}) {
        SCOPED_TRACE(name);
        const DocxFormTemplate form = loadBody(body);
        ASSERT_EQ(form.fields.size(), static_cast<std::size_t>(count));
        std::vector<DocxFormField> fields;
        for (const DocxFormField& field : form.fields) {
            // The angle brackets are escaped on export, so finding "&lt;Item 9999&gt;" proves that
            // a value was written; the label before the blank has no brackets.
            fields.push_back(field.withValue("<" + field.displayName + ">"));
        }
        const std::string filled = filledDocument(form, fields);
        const std::string& last = form.fields.back().displayName;
        EXPECT_EQ(last, count == 10'000 ? "Item 9999" : "Field 99999");
        EXPECT_NE(filled.find("&lt;" + last + "&gt;"), std::string::npos);
        // Neither a tab nor an opening brace pair may be left, so these two checks cover all the
        // places between the first and the last.
        EXPECT_EQ(filled.find("<w:tab/>"), std::string::npos);
        EXPECT_EQ(filled.find("{{"), std::string::npos);
    }

    // Values that repeat their blank's own markup, and 40,000 underlined runs all alike, were
    // filled one field after another over the whole text: a minute and more.
    std::string blanks;
    for (int i = 0; i < 10'000; ++i) {
        blanks += para(run("Label " + std::to_string(i) + ": ____"));
    }
    std::string alike;
    for (int i = 0; i < 40'000; ++i) {
        alike += para(run("Name " + std::to_string(i) + ":") +
                      R"(<w:r><w:rPr><w:u w:val="single"/></w:rPr><w:tab/></w:r>)");
    }
    for (const auto& [name, body, count] :
         {std::tuple{"underscore blanks given underscores", blanks, 10'000},
          {"underlined runs all alike", alike, 40'000}}) {
        SCOPED_TRACE(name);
        const DocxFormTemplate form = loadBody(body);
        ASSERT_EQ(form.fields.size(), static_cast<std::size_t>(count));
        std::vector<DocxFormField> fields;
        for (std::size_t i = 0; i < form.fields.size(); ++i) {
            // The values begin with underscores, as a blank does. An export that searched its own
            // output for the next blank would take them for places still to be filled.
            fields.push_back(form.fields[i].withValue("____" + std::to_string(i)));
        }
        const std::string filled = filledDocument(form, fields);
        // The closing bracket belongs to the tag after the text, so the number must end there:
        // "____9999<" matches the last of 10,000 values and no longer one.
        EXPECT_NE(filled.find("____0<"), std::string::npos);
        EXPECT_NE(filled.find("____" + std::to_string(count - 1) + "<"), std::string::npos);
        EXPECT_EQ(filled.find("<w:tab/>"), std::string::npos);
    }

    // 10,000 fields given one value, and one token written 10,000 times, were each found at every
    // place of the others: a hundred million positions, a gigabyte. Filled in as long as the same
    // fields given values of their own.
    std::string oneValue;
    std::string oneToken;
    for (int i = 0; i < 10'000; ++i) {
        oneValue += para(run("Answer " + std::to_string(i) + ": ____"));
        // The token "{{Name}}" stands in each paragraph but is a single field, so this body has
        // 10,001 fields and the other one 10,000.
        oneToken += para(run("{{Name}} {{Other " + std::to_string(i) + "}}"));
    }
    for (const auto& [name, body] : {std::pair{"fields of one value", oneValue},
                                     std::pair{"one token among others", oneToken}}) {
        SCOPED_TRACE(name);
        const DocxFormTemplate form = loadBody(body);
        ASSERT_GE(form.fields.size(), 10'000u);
        // Fills the form with one shared value or with a value for each field, and returns the
        // time beside the result. Making the field list is left out of the time.
        const auto timedFill = [&](bool isOneValue) {
            std::vector<DocxFormField> fields;
            for (std::size_t i = 0; i < form.fields.size(); ++i) {
                fields.push_back(
                    form.fields[i].withValue(isOneValue ? "Yes" : "Yes " + std::to_string(i)));
            }
            const auto start = std::chrono::steady_clock::now();
            auto filled = DocxFormEngine::filledDocx(form, fields);
            return std::pair{std::chrono::steady_clock::now() - start, std::move(filled)};
        };
        const auto [ownTime, own] = timedFill(false);
        const auto [time, filled] = timedFill(true);
        // The limit is relative, so it holds on slow and fast machines alike, and the fixed part
        // keeps short runs from failing on noise: if the fill with separate values takes 100 ms,
        // the other may take 600 ms.
        EXPECT_LE(time, 4 * ownTime + std::chrono::milliseconds(200));
        EXPECT_TRUE(filled.unplacedFieldIDs.empty());
        const std::string document =
            DocxPackage::fromArchive(filled.data).entries.at("word/document.xml").data;
        // No blank and no token may be left, which also shows that the single field "Name" was
        // written at all of its 10,000 places.
        EXPECT_EQ(document.find("____"), std::string::npos);
        EXPECT_EQ(document.find("{{"), std::string::npos);
    }
}

// Each case fills some fields by id and compares the complete main part. The expected body
// therefore spells out the markup the export creates: a bare run inside a paragraph, a paragraph
// with a run inside a block, and a cell's paragraph within the cell, never beside it in the row,
// where Word allows no paragraph.
TEST(DocxFormEngine, FillingRewritesEachPlace)
{
    struct Case {
        std::string_view name;
        std::string body;
        // Keyed by field id; fields not named here are not passed to the export.
        std::map<std::string, std::string> values;
        std::string expectedBody;
    };
    // A control's value goes into its first text element, and the later ones are emptied but kept,
    // so "old" in a second run becomes an empty w:t. A self-closing w:t counts as the first and is
    // opened to take the value. Control characters and U+FFFF are left out because XML 1.0 cannot
    // hold them: "A", 0x01, "B", U+FFFF comes out as "AB". In the case where "{{First}}" is given
    // "{{Second}}", that text must stand as typed, although a field of that name is filled in the
    // same export.
    const std::vector<Case> cases = {
        {"a token written three times is filled three times",
         para(run("{{Name}} and {{Name}}")) + para(run("again {{Name}}")),
         {{"brace-0-name", "Ada"}},
         para(run("Ada and Ada")) + para(run("again Ada"))},
        {"values are escaped",
         para(run("[Company]")),
         {{"bracket-0-company", R"(A&B <"x">)"}},
         para(run("A&amp;B &lt;&quot;x&quot;&gt;"))},
        {"characters XML cannot carry are left out",
         para(run("[Company]")),
         {{"bracket-0-company", "A\x01"
                                "B\xEF\xBF\xBF"}},
         para(run("AB"))},
        {"an underscore blank keeps its label",
         para(run("Date of birth: ______ end")),
         {{"underline-0-dateofbirth", "1990-01-01"}},
         para(run("Date of birth: 1990-01-01 end"))},
        {"an empty value still rewrites",
         para(run("Name: ____ {{City}}")),
         {{"underline-0-name", ""}, {"brace-0-city", ""}},
         para(run("Name:  "))},
        {"a styled underline run gets the value",
         para(run("Signature:") + underlinedRun("   ")),
         {{"styledUnderline-0-signature", "Ada"}},
         para(run("Signature:") + underlinedRun("Ada"))},
        {"an underlined run of tabs gets the value in place of its tabs",
         para(run("Name:") + R"(<w:r><w:rPr><w:u w:val="single"/></w:rPr><w:tab/><w:tab/></w:r>)"),
         {{"styledUnderline-0-name", "Ada"}},
         para(run("Name:") + underlinedRun("Ada"))},
        {"an underlined run of spaces and tabs loses its tabs",
         para(run("City:") + R"(<w:r><w:rPr><w:u/></w:rPr><w:tab/>)" +
              R"(<w:t xml:space="preserve">  </w:t><w:tab></w:tab></w:r>)"),
         {{"styledUnderline-0-city", "Paris"}},
         para(run("City:") +
              R"(<w:r><w:rPr><w:u/></w:rPr><w:t xml:space="preserve">Paris</w:t></w:r>)")},
        {"an empty cell gets a paragraph, an underscore cell its text",
         "<w:tbl>" + row(cell(para(run("Name"))) + cell("<w:p/>")) +
             row(cell(para(run("City"))) + cell(para(run("____")))) + "</w:tbl>",
         {{"table-1-name", "Ada"}, {"table-101-city", "Paris"}},
         "<w:tbl>" +
             row(cell(para(run("Name"))) + "<w:tc><w:tcPr/><w:p><w:r><w:t "
                                           "xml:space=\"preserve\">Ada</w:t></w:r></w:p></w:tc>") +
             row(cell(para(run("City"))) + cell(para(run("Paris")))) + "</w:tbl>"},
        {"identical blank cells each keep their own value",
         "<w:tbl>" + row(cell(para(run("SSN"))) + cell("<w:p/>")) +
             row(cell(para(run("Last Name"))) + cell("<w:p/>")) + "</w:tbl>",
         {{"table-1-ssn", "123-45-6789"}, {"table-101-lastname", "Lovelace"}},
         "<w:tbl>" +
             row(cell(para(run("SSN"))) +
                 "<w:tc><w:tcPr/><w:p><w:r><w:t "
                 "xml:space=\"preserve\">123-45-6789</w:t></w:r></w:p></w:tc>") +
             row(cell(para(run("Last Name"))) +
                 "<w:tc><w:tcPr/><w:p><w:r><w:t "
                 "xml:space=\"preserve\">Lovelace</w:t></w:r></w:p></w:tc>") +
             "</w:tbl>"},
        {"a block control without text gets a paragraph",
         sdt(R"(<w:tag w:val="note"/>)", ""),
         {{"sdt-0-note", "Hi"}},
         sdt(R"(<w:tag w:val="note"/>)", "<w:p><w:r><w:t>Hi</w:t></w:r></w:p>")},
        {"an inline control without text gets a run",
         para(run("Name ") + sdt(R"(<w:tag w:val="name"/>)", "")),
         {{"sdt-0-name", "Ada"}},
         para(run("Name ") + sdt(R"(<w:tag w:val="name"/>)", "<w:r><w:t>Ada</w:t></w:r>"))},
        {"a self-closing inline control content gets a run with the control's properties",
         para(run("Name ") + R"(<w:sdt><w:sdtPr><w:rPr><w:b/></w:rPr><w:tag w:val="name"/>)" +
              "</w:sdtPr><w:sdtContent/></w:sdt>"),
         {{"sdt-0-name", "Ada"}},
         para(run("Name ") + R"(<w:sdt><w:sdtPr><w:rPr><w:b/></w:rPr><w:tag w:val="name"/>)" +
              "</w:sdtPr><w:sdtContent><w:r><w:rPr><w:b/></w:rPr><w:t>Ada</w:t></w:r>" +
              "</w:sdtContent></w:sdt>")},
        {"a control around a table row without text gets its paragraph in the row's cell",
         "<w:tbl>" + sdt(R"(<w:alias w:val="Addresses"/>)", row(cell("<w:p/>"))) + "</w:tbl>",
         {{"sdt-0-addresses", "12 Rue Cler"}},
         "<w:tbl>" +
             sdt(R"(<w:alias w:val="Addresses"/>)",
                 row(cell("<w:p><w:r><w:t>12 Rue Cler</w:t></w:r></w:p>"))) +
             "</w:tbl>"},
        {"a control around a cell without text gets its paragraph in the cell",
         "<w:tbl>" +
             row(sdt(R"(<w:alias w:val="Badge"/>)", cell("<w:p/>")) + cell(para(run("Badge")))) +
             "</w:tbl>",
         {{"sdt-0-badge", "42"}},
         "<w:tbl>" +
             row(sdt(R"(<w:alias w:val="Badge"/>)", cell("<w:p><w:r><w:t>42</w:t></w:r></w:p>")) +
                 cell(para(run("Badge")))) +
             "</w:tbl>"},
        {"a self-closing block control content gets a paragraph",
         R"(<w:sdt><w:sdtPr><w:tag w:val="note"/></w:sdtPr><w:sdtContent /></w:sdt>)",
         {{"sdt-0-note", "Hi"}},
         sdt(R"(<w:tag w:val="note"/>)", "<w:p><w:r><w:t>Hi</w:t></w:r></w:p>")},
        {"a self-closing text element is the first one and takes the value",
         para(sdt(R"(<w:tag w:val="name"/>)", "<w:r><w:t/></w:r><w:r><w:t>old</w:t></w:r>")),
         {{"sdt-0-name", "Ada"}},
         para(sdt(R"(<w:tag w:val="name"/>)", "<w:r><w:t>Ada</w:t></w:r><w:r><w:t></w:t></w:r>"))},
        {"a token inside a control is a part of the control's text",
         sdt(R"(<w:tag w:val="x"/>)", para(run("A")) + para(run("{{Name}}"))),
         {{"sdt-0-x", "V"}},
         sdt(R"(<w:tag w:val="x"/>)", para(run("V")) + para(run("")))},
        {"a value is written as typed, never read as another place",
         para(run("{{First}} {{Second}} Date: ___")),
         {{"brace-0-first", "{{Second}}"},
          {"brace-1-second", "Date: ___"},
          {"underline-0-date", "___"}},
         para(run("{{Second}} Date: ___ Date: ___"))},
        {"unknown ids leave the document unchanged",
         para(run("{{Name}}")),
         {},
         para(run("{{Name}}"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocxFormTemplate form = loadBody(c.body);
        std::vector<DocxFormField> fields = withValues(form, c.values);
        // withValues skips ids it cannot find, so without this check a mistyped id in a case would
        // just leave its place unfilled.
        EXPECT_EQ(fields.size(), c.values.size());
        // Adds a field the template does not know to each case. It must be ignored and must not
        // disturb the others.
        fields.push_back({"not-in-template", Kind::placeholder, "x", "ignored", false});
        EXPECT_EQ(filledDocument(form, fields), test::docxDocumentXML(c.expectedBody));
    }
}

// Builds a box whose state is recorded twice, in w14:checked and as the glyph shown, here always
// in agreement. The extra states go after w14:checked, where a control names glyphs of its own.
std::string checkboxControl(bool ticked, std::string_view states = "")
{
    return sdt(std::string(R"(<w:tag w:val="agree"/><w14:checkbox><w14:checked w14:val=")") +
                   (ticked ? "1" : "0") + R"("/>)" + std::string(states) + "</w14:checkbox>",
               R"(<w:r><w:rPr><w:rFonts w:ascii="MS Gothic"/></w:rPr><w:t>)" +
                   std::string(ticked ? "\u2612" : "\u2610") + "</w:t></w:r>");
}

TEST(DocxFormEngine, CheckboxControlsKeepTheirStateAndShowItWithTheirOwnGlyph)
{
    // Word's own glyphs, and a control that names others (a tick and an empty circle).
    const std::string ownStates = R"(<w14:checkedState w14:val="2714" w14:font="Segoe"/>)"
                                  R"(<w14:uncheckedState w14:val="25CB" w14:font="Segoe"/>)";
    struct Case {
        std::string_view name;
        std::string control;
        // The text given to the field. The cases tick with "Yes", "On", "1" and " x ", and untick
        // with "Off", "No" or nothing.
        std::string value;
        std::string expected; // empty: written back as it was
    };
    // A value that means the state the box already has must leave the markup as it is, even in
    // other words, as " x " does for a ticked box. When the state changes, w14:checked and the
    // glyph must change together. The glyph comes from the control if it names one: w14:val holds
    // a hexadecimal code, so 25CB is shown as U+25CB. A box without w14:checked gets the element
    // added as the first child of its checkbox.
    const std::vector<Case> cases = {
        {"ticked, left alone", checkboxControl(true), "Yes", ""},
        {"unticked, left alone", checkboxControl(false), "", ""},
        {"unticked, set Off", checkboxControl(false), "Off", ""},
        {"ticked, still ticked by another truth word", checkboxControl(true), " x ", ""},
        {"ticked, unticked", checkboxControl(true), "Off", checkboxControl(false)},
        {"unticked, ticked", checkboxControl(false), "Yes", checkboxControl(true)},
        {"unticked, ticked with a word", checkboxControl(false), "On", checkboxControl(true)},
        {"own glyph when ticked", checkboxControl(false, ownStates), "1",
         sdt(R"(<w:tag w:val="agree"/><w14:checkbox><w14:checked w14:val="1"/>)" + ownStates +
                 "</w14:checkbox>",
             R"(<w:r><w:rPr><w:rFonts w:ascii="MS Gothic"/></w:rPr><w:t>)"
             "\u2714</w:t></w:r>")},
        {"own glyph when unticked", checkboxControl(true, ownStates), "No",
         sdt(R"(<w:tag w:val="agree"/><w14:checkbox><w14:checked w14:val="0"/>)" + ownStates +
                 "</w14:checkbox>",
             R"(<w:r><w:rPr><w:rFonts w:ascii="MS Gothic"/></w:rPr><w:t>)"
             "\u25CB</w:t></w:r>")},
        // The schema lets a box leave its state out, which reads as unticked; a tick given to
        // it is recorded, not only drawn.
        {"a box that records no state, ticked",
         sdt(R"(<w:tag w:val="agree"/><w14:checkbox><w14:checkedState w14:val="2612"/>)"
             "</w14:checkbox>",
             run("\u2610")),
         "Yes",
         sdt(R"(<w:tag w:val="agree"/><w14:checkbox><w14:checked w14:val="1"/>)"
             R"(<w14:checkedState w14:val="2612"/></w14:checkbox>)",
             run("\u2612"))},
        {"a box with an empty checkbox element, ticked",
         sdt(R"(<w:tag w:val="agree"/><w14:checkbox/>)", run("\u2610")), "Yes",
         sdt(R"(<w:tag w:val="agree"/><w14:checkbox><w14:checked w14:val="1"/></w14:checkbox>)",
             run("\u2612"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocxFormTemplate form = loadBody(para(c.control));
        ASSERT_EQ(form.fields.size(), 1u);
        EXPECT_EQ(form.fields[0].kind, Kind::contentControlCheckbox);
        // Read from w14:checked, never from the glyph.
        const bool ticked = c.control.find(R"(w14:checked w14:val="1")") != std::string::npos;
        // A control that records no state holds no such text, so it is expected to load as
        // unticked, with an empty value.
        EXPECT_EQ(form.fields[0].value, ticked ? "Yes" : "");
        const std::string& expected = c.expected.empty() ? c.control : c.expected;
        EXPECT_EQ(filledDocument(form, {form.fields[0].withValue(c.value)}),
                  test::docxDocumentXML(para(expected)));
    }
}

TEST(DocxFormEngine, APlaceholderIsNoValueAndGoesWhenAValueIsTyped)
{
    // The placeholder reference only names the prompt to use. It stays in the control after
    // filling, unlike w:showingPlcHdr, which says the prompt is being shown now.
    const std::string properties = R"(<w:alias w:val="Name"/><w:placeholder>)"
                                   R"(<w:docPart w:val="DefaultPlaceholder_1"/></w:placeholder>)";
    const std::string placeholderRun =
        R"(<w:r><w:rPr><w:rStyle w:val="PlaceholderText"/></w:rPr><w:t>)";
    const std::string clickHere =
        para(sdt(properties + "<w:showingPlcHdr/>",
                 placeholderRun + "Click or tap here to enter text.</w:t></w:r>"));
    // The prompt is spread over two runs, and the flag is written out with the value "true"
    // instead of being left bare.
    const std::string chooseItem =
        para(sdt(properties + R"(<w:showingPlcHdr w:val="true"/><w:dropDownList/>)",
                 placeholderRun + "Choose </w:t></w:r>" + placeholderRun + "an item.</w:t></w:r>"));
    // Here the flag is present but switched off, so "Ada" is a real value. Code that looked only
    // for the element's name would load the field as empty.
    const std::string notShowing =
        para(sdt(properties + R"(<w:showingPlcHdr w:val="0"/>)", run("Ada")));
    struct Case {
        std::string_view name;
        std::string body;
        std::string loadedValue;
        std::string value;
        std::string expected; // empty: written back as it was
    };
    // Typing removes the flag and the placeholder style. The style's w:rPr stays behind empty, and
    // the second run of the drop-down keeps its markup with no text, so the expected XML shows
    // both.
    const std::vector<Case> cases = {
        {"left alone", clickHere, "", "", ""},
        {"typed", clickHere, "", "Ada",
         para(sdt(properties, "<w:r><w:rPr></w:rPr><w:t>Ada</w:t></w:r>"))},
        {"chosen, over two runs", chooseItem, "", "Blue",
         para(sdt(
             properties + "<w:dropDownList/>",
             "<w:r><w:rPr></w:rPr><w:t>Blue</w:t></w:r><w:r><w:rPr></w:rPr><w:t></w:t></w:r>"))},
        {"a control that says it shows no placeholder", notShowing, "Ada", "Ada", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocxFormTemplate form = loadBody(c.body);
        ASSERT_EQ(form.fields.size(), 1u);
        EXPECT_EQ(form.fields[0].value, c.loadedValue);
        // An empty value for a control that shows its prompt changes nothing, so the prompt is
        // still there for the next person to fill in.
        EXPECT_EQ(filledDocument(form, {form.fields[0].withValue(c.value)}),
                  test::docxDocumentXML(c.expected.empty() ? c.body : c.expected));
    }
}

// Word splits a control's text into runs at each editing session, and a control bound to a
// document property or to custom XML shows the bound value when Word or LibreOffice opens the
// file: a value given to a control is its whole text, and it stands.
TEST(DocxFormEngine, AControlGivenAValueShowsThatValueAlone)
{
    // Binds the control to the title in the document's core properties instead of a custom XML
    // part.
    const std::string boundToTitle =
        R"(<w:alias w:val="Title"/><w:dataBinding w:prefixMappings="xmlns:ns0='http://purl.org/)"
        R"(dc/elements/1.1/'" w:xpath="/ns1:coreProperties[1]/ns0:title[1]" w:storeItemID=")"
        R"({6C3C8BC8-F283-45AE-878A-BAB7291924A1}"/><w:text/>)";
    // A checkbox with a binding, recorded as ticked.
    const std::string boundBox =
        R"(<w:alias w:val="Agree"/><w:dataBinding w:xpath="/form[1]/agree[1]" w:storeItemID=")"
        R"({11111111-2222-3333-4444-555555555555}"/><w14:checkbox><w14:checked w14:val="1"/>)"
        R"(</w14:checkbox>)";
    struct Case {
        std::string_view name;
        std::string body;
        std::string value;
        // The field's value when the export is loaded again. An unticked box reads as empty, not
        // as the "Off" it was given.
        std::string readBack;
        // Texts that must no longer be in the main part of the export.
        std::vector<std::string_view> gone;
        std::vector<std::string_view> kept;
    };
    // The drop-down case searches for ">Dark<" and " Blue<" with their brackets because "Dark
    // Blue" rightly remains in the list of choices; only the text shown by the runs has to go. For
    // the unticked box, the zero in w14:val shows that the recorded state changed.
    const std::vector<Case> cases = {
        {"text over two runs",
         para(run("Name: ") + sdt(R"(<w:alias w:val="Name"/>)", run("Ada") + run(" Lovelace"))),
         "Grace Hopper",
         "Grace Hopper",
         {"Lovelace"},
         {"Name: "}},
        {"a block of two paragraphs",
         sdt(R"(<w:alias w:val="Notes"/>)", para(run("First line")) + para(run("Second line"))),
         "One line",
         "One line",
         {"First line", "Second line"},
         {}},
        {"a drop-down showing its item over two runs",
         para(sdt(R"(<w:alias w:val="Colour"/><w:dropDownList>)"
                  R"(<w:listItem w:displayText="Dark Blue" w:value="b"/>)"
                  R"(<w:listItem w:displayText="Red" w:value="r"/></w:dropDownList>)",
                  run("Dark") + run(" Blue"))),
         "Red",
         "Red",
         {">Dark<", " Blue<"},
         {}},
        {"a control bound to the document's title",
         para(sdt(boundToTitle, run("Old title"))),
         "New title",
         "New title",
         {"Old title"},
         {"w:dataBinding"}},
        {"a bound control left alone",
         para(sdt(boundToTitle, run("Old title"))),
         "Old title",
         "Old title",
         {},
         {"w:dataBinding"}},
        {"a bound box unticked",
         para(sdt(boundBox, run("\u2612"))),
         "Off",
         "",
         {},
         {"w:dataBinding", "w14:val=\"0\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocxFormTemplate form = loadBody(c.body);
        ASSERT_EQ(form.fields.size(), 1u);
        const std::string bytes =
            DocxFormEngine::filledDocxData(form, {form.fields[0].withValue(c.value)});
        // Reads the value back through load, so the test covers what a later user of the exported
        // file would see.
        const DocxFormTemplate reread = DocxFormEngine::load(bytes, "filled.docx");
        ASSERT_EQ(reread.fields.size(), 1u);
        EXPECT_EQ(reread.fields[0].value, c.readBack);
        for (const std::string_view text : c.gone) {
            EXPECT_EQ(reread.documentXML.find(text), std::string::npos) << text;
        }
        for (const std::string_view text : c.kept) {
            EXPECT_NE(reread.documentXML.find(text), std::string::npos) << text;
        }
    }
}

// Makes two exports from one form. If the first wrote into the template, the token would be gone
// and the second could not place its value.
TEST(DocxFormEngine, TemplateIsUnchangedByFillingAndKeepsEveryEntryInOrder)
{
    const DocxFormTemplate form = loadBody(para(run("{{Name}}")));
    const std::string first = DocxFormEngine::filledDocxData(form, {form.fields[0].withValue("A")});
    const std::string second =
        DocxFormEngine::filledDocxData(form, {form.fields[0].withValue("B")});
    EXPECT_NE(first, second);
    const DocxPackage package = DocxPackage::fromArchive(second);
    // Entries keep their sequence in the archive, so filling changes content and not the layout of
    // the package.
    EXPECT_EQ(package.order, form.package.order);
    EXPECT_NE(package.entries.at("word/document.xml").data.find(">B<"), std::string::npos);
    // The form still holds the token after both exports.
    EXPECT_NE(form.documentXML.find("{{Name}}"), std::string::npos);
}

TEST(DocxFormEngine, DisplayNamesAreNumberedOnlyWhenTheyRepeat)
{
    // "Name" and "name:" count as the same name: letter case and the colon at the end do not
    // matter for the comparison. The names shown keep their own spelling and get a number in order
    // of appearance, while "Email" occurs once and stays plain.
    const auto names = DocxFormEngine::displayNamesByID({
        {"1", Kind::placeholder, "Name", "", false},
        {"2", Kind::placeholder, "name:", "", false},
        {"3", Kind::placeholder, "Email", "", false},
    });
    EXPECT_EQ(names.at("1"), "Name #1");
    EXPECT_EQ(names.at("2"), "name: #2");
    EXPECT_EQ(names.at("3"), "Email");
}

TEST(DocxFormEngine, FieldJsonHasExactlyFiveRequiredKeys)
{
    const DocxFormField field{"brace-0-name", Kind::placeholder, "Name", "Ada", true};
    const Json json = field;
    // Compares parsed values, so the order of the keys does not matter, but a key added, dropped
    // or renamed fails.
    EXPECT_EQ(json, Json::parse(R"({"id":"brace-0-name","kind":"placeholder","displayName":"Name",
                                    "value":"Ada","isRequired":true})"));
    EXPECT_EQ(json.get<DocxFormField>(), field);
    Json missing = json;
    missing.erase("value");
    // An absent key and an unknown kind must both be refused with the program's own Error, not
    // filled in with a default.
    EXPECT_THROW(missing.get<DocxFormField>(), Error);
    Json badKind = json;
    badKind["kind"] = "signature";
    EXPECT_THROW(badKind.get<DocxFormField>(), Error);
}

// Another reader must open what we write and see the values.
TEST(DocxFormEngine, FilledFileOpensInOtherReaders)
{
    // Owns the files used below, so it has to live until both tools have finished with them.
    const test::TempDir dir;
    const auto source =
        dir.write("form.docx",
                  test::docxArchive(para(run("Name: {{Name}}")) +
                                    para(sdt(R"(<w:alias w:val="City"/>)", "")) +
                                    "<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/></w:tblGrid>" +
                                    row(cell(para(run("Email"))) + cell("<w:p/>")) + "</w:tbl>"));
    const DocxFormTemplate form = DocxFormEngine::load(source);
    const auto fields = withValues(form, {{"brace-0-name", "Zoë & Ada"},
                                          {"sdt-0-city", "Paris"},
                                          {"table-1-email", "ada@example.com"}});
    // Checks that all three ids were found, because withValues would leave out a wrong one
    // silently.
    ASSERT_EQ(fields.size(), 3u);
    const auto output = dir / "filled.docx";
    DocxFormEngine::writeFilledDocx(form, fields, output);

    // The -t option unpacks each entry in memory and compares its checksum, so this tests the
    // archive itself before anything looks at the document.
    const auto unzip = test::runCommand("unzip -t " + test::shellQuoted(output.string()));
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output;

    // Prints the paragraphs on one line and the table's cells on the next, joined by bars. The
    // text is gathered from all w:t elements below a paragraph, which also reaches the run inside
    // the content control; a reader that took only the paragraph's direct runs would not see
    // "Paris".
    const std::string script =
        "import docx,sys\n"
        "from docx.oxml.ns import qn\n"
        "text=lambda e: ''.join(t.text or '' for t in e.iter(qn('w:t')))\n"
        "d=docx.Document(sys.argv[1])\n"
        "print('|'.join(text(p._p) for p in d.paragraphs))\n"
        "print('|'.join(text(c._tc) for r in d.tables[0].rows for c in r.cells))\n";
    const auto scriptPath = dir.write("read.py", script);
    // Needs the python-docx package for the interpreter at this path. Without it the script exits
    // with an error, and the assertion below prints its output.
    const auto python =
        test::runCommand("/usr/bin/python3 " + test::shellQuoted(scriptPath.string()) + " " +
                         test::shellQuoted(output.string()));
    ASSERT_EQ(python.exitCode, 0) << python.output;
    // The ampersand comes back plain and the accented letter whole, so both the escaping and the
    // UTF-8 encoding are understood by another parser.
    EXPECT_EQ(python.output, "Name: Zoë & Ada|Paris\nEmail|ada@example.com\n");
}

} // namespace
} // namespace orvane
