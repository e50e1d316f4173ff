/*
 * Checks that fields are found where a document really offers a place, and that a typed value ends
 * up there and nowhere else. The tests build table cells, controls, data bindings, relationships
 * and protection settings as markup and load them as an archive in memory. filledDocx gives back
 * the written bytes together with the ids of the fields it could not place and of those whose
 * bound node was not written. The bytes are then opened as a package, so that the document,
 * header, glossary and data parts can be examined one by one.
 */
#include "core/docx/DocxFormEngine.h"

#include <gtest/gtest.h>

#include "core/common/Text.h"
#include "core/docx/detail/DocxMarkup.h"
#include "support/DocxFixtureBuilder.h"

namespace orvane {
namespace {

using DocxFormEngine::detail::elementSpans;
using DocxFormEngine::detail::shownText;

using test::wml::alias;
using test::wml::para;
using test::wml::run;
using test::wml::sdt;

DocxFormTemplate loadBody(std::string_view body)
{
    return DocxFormEngine::load(test::docxArchive(body), "form.docx");
}

// The lookup throws when the package has no word/document.xml, so the test whose main part has
// another name opens the package itself.
std::string documentOf(const std::string& bytes)
{
    return DocxPackage::fromArchive(bytes).entries.at("word/document.xml").data;
}

// Each cell's text as it shows, and whether a run holding text is underlined.
struct Cell {
    std::string text;
    bool isUnderlined = false;
    bool operator==(const Cell&) const = default;
};
// The underline is looked for as literal markup, so only a single underline written exactly this
// way counts. Offsets of the runs are relative to their cell, since the cell was cut out of the
// document first.
std::vector<Cell> cells(std::string_view document)
{
    std::vector<Cell> found;
    for (const auto& span : elementSpans(document, "w:tc")) {
        const std::string_view cell = document.substr(span.offset, span.length);
        Cell shown{shownText(cell), false};
        for (const auto& runSpan : elementSpans(cell, "w:r")) {
            const std::string_view markup = cell.substr(runSpan.offset, runSpan.length);
            // An underlined run of nothing but spaces does not count, or an unfilled blank would
            // pass for an underlined value. One run with text and underline is enough for the
            // whole cell.
            if (!Text::isBlank(shownText(markup)) &&
                markup.find(R"(<w:u w:val="single"/>)") != std::string_view::npos) {
                shown.isUnderlined = true;
            }
        }
        found.push_back(std::move(shown));
    }
    return found;
}

// python-docx's cells: a bare <w:tc>, its width, one paragraph of runs.
std::string pythonDocxRow(std::string_view label, std::string_view blankRuns)
{
    // The label is put into w:t unescaped and must hold no ampersand or angle bracket, while
    // blankRuns is finished markup for the runs of the second cell.
    const std::string width = R"(<w:tcPr><w:tcW w:type="dxa" w:w="4320"/></w:tcPr>)";
    return "<w:tr><w:tc>" + width + "<w:p><w:r><w:t>" + std::string(label) +
           "</w:t></w:r></w:p></w:tc><w:tc>" + width + "<w:p>" + std::string(blankRuns) +
           "</w:p></w:tc></w:tr>";
}

// LibreOffice 7.4's cells: bordered (w:sz="4"), a styled paragraph, empty run properties on the
// label.
std::string libreOfficeRow(std::string_view label, std::string_view blankRuns)
{
    // These borders put the character 4 into every cell several times over, even before anything
    // is filled in. The tests that type "4" rely on it: finding that character somewhere in the
    // markup proves nothing.
    const std::string properties =
        R"(<w:tcPr><w:tcW w:w="4819" w:type="dxa"/><w:tcBorders>)"
        R"(<w:top w:val="single" w:sz="4" w:space="0" w:color="000000"/>)"
        R"(<w:left w:val="single" w:sz="4" w:space="0" w:color="000000"/>)"
        R"(<w:bottom w:val="single" w:sz="4" w:space="0" w:color="000000"/></w:tcBorders></w:tcPr>)";
    const std::string paragraph =
        R"(<w:p><w:pPr><w:pStyle w:val="TableContents"/><w:widowControl w:val="false"/>)"
        R"(<w:suppressLineNumbers/><w:bidi w:val="0"/><w:jc w:val="left"/><w:rPr></w:rPr></w:pPr>)";
    return "<w:tr><w:trPr></w:trPr><w:tc>" + properties + paragraph + "<w:r><w:rPr></w:rPr><w:t>" +
           std::string(label) + "</w:t></w:r></w:p></w:tc><w:tc>" + properties + paragraph +
           std::string(blankRuns) + "</w:p></w:tc></w:tr>";
}

// The content is markup for the inside of the run, a w:t or w:tab element and not bare text. The
// underline must stay spelled as the cells helper looks for it, or no filled cell would be
// reported as underlined.
std::string underlined(std::string_view content)
{
    return R"(<w:r><w:rPr><w:u w:val="single"/></w:rPr>)" + std::string(content) + "</w:r>";
}

// One place, one field: an underlined run drawing the blank of a labelled cell is that cell, so
// the value typed for the label is the one the cell shows, underlined as the blank was.
TEST(DocxTwinPlaces, AnUnderlinedRunInALabelledCellIsThatCellOnly)
{
    // Without xml:space a reader may trim the ten spaces to nothing, and the run would then draw
    // no blank at all.
    const std::string spaces = underlined(R"(<w:t xml:space="preserve">          </w:t>)");
    const std::string tabs = underlined("<w:tab/><w:tab/>");
    const std::string underscores = underlined("<w:t>________</w:t>");
    struct Case {
        std::string name;
        std::string rows;
    };
    // In the second case a blank is spread over two runs, four underscores in each or one tab in
    // each. It still has to give one field for the cell and not one for each run.
    const std::vector<Case> cases = {
        {"python-docx, underlined spaces, tabs and underscores",
         pythonDocxRow("Name", spaces) + pythonDocxRow("Phone", tabs) +
             pythonDocxRow("City", underscores)},
        {"LibreOffice, the blank split over runs as it saves them",
         libreOfficeRow("Name", spaces) +
             libreOfficeRow("Phone", underlined("<w:tab/>") + underlined("<w:tab/>")) +
             libreOfficeRow("City", underlined("<w:t>____</w:t>") + underlined("<w:t>____</w:t>"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocxFormTemplate form = loadBody("<w:tbl>" + c.rows + "</w:tbl>");
        std::vector<std::string> names;
        for (const DocxFormField& field : form.fields) {
            names.push_back(field.displayName);
            // The kind settles which reading wins: the cell is the place, and the underlined run
            // inside it adds no field of its own.
            EXPECT_EQ(field.kind, DocxFormFieldKind::tableBlank);
        }
        // A failure must end the test here, because the values below are given to the first three
        // fields by index.
        ASSERT_EQ(names, (std::vector<std::string>{"Name", "Phone", "City"}));

        // "4" also stands in the cells' borders: only the read-back of the cell tells.
        const std::vector<DocxFormField> typed = {form.fields[0].withValue("Ada Lovelace"),
                                                  form.fields[1].withValue("4"),
                                                  form.fields[2].withValue("London")};
        const auto filled = DocxFormEngine::filledDocx(form, typed);
        EXPECT_TRUE(filled.unplacedFieldIDs.empty());
        // The label cells must stay without underline and the value cells must have it, so the
        // value has gone into the formatted run and not into a new plain one.
        EXPECT_EQ(cells(documentOf(filled.data)), (std::vector<Cell>{{"Name", false},
                                                                     {"Ada Lovelace", true},
                                                                     {"Phone", false},
                                                                     {"4", true},
                                                                     {"City", false},
                                                                     {"London", true}}));
    }
}

// Success only after read-back: a value is written when the written file, read again, shows it
// in its place; text elsewhere in the file, or the same characters in its markup, do not count.
TEST(DocxReadBack, AValueNotShownInItsPlaceIsNamed)
{
    struct Case {
        std::string name;
        std::string body;
        std::string value;
        // Moves the field's place so that filling cannot find it where the template says.
        bool losesPlace = false;
        // Tells whether the fill must name the field as not placed. Cases that leave out both
        // flags expect the value to be written.
        bool isUnplaced = false;
    };
    const std::string bordered = libreOfficeRow("Phone", underlined("<w:tab/>"));
    // In the cases that lose their place the value can be met elsewhere in the file: "4" in the
    // cell borders, "Paris" in the next paragraph, "Ada" in the label itself. A plain search for
    // the value would report success for all three. The last value holds a line break and must
    // still be recognised when the control is read back.
    const std::vector<Case> cases = {
        {"a cell blank written", "<w:tbl>" + bordered + "</w:tbl>", "4"},
        {"a cell blank lost while its value stands in the markup",
         "<w:tbl>" + bordered + "</w:tbl>", "4", true, true},
        {"a control lost while its value stands in another paragraph",
         para(sdt(alias("Note"), run("old"))) + para(run("Paris")), "Paris", true, true},
        {"a control written", para(sdt(alias("Note"), run("old"))) + para(run("Paris")), "Paris"},
        {"an underscore blank lost while its label holds the value", para(run("Ada: ____")), "Ada",
         true, true},
        {"a control given several lines written",
         para(sdt(alias("Address") + "<w:text/>", run("old"))), "1 Main St\nSpringfield"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocxFormTemplate form = loadBody(c.body);
        ASSERT_EQ(form.fields.size(), 1u);
        if (c.losesPlace) {
            // One byte is enough, since the markup kept in the anchor no longer begins at the
            // offset the anchor gives.
            form.anchors.at(form.fields[0].id).offset += 1;
        }
        const auto filled = DocxFormEngine::filledDocx(form, {form.fields[0].withValue(c.value)});
        // The list must hold exactly the id of the one field or be empty, so a fill that names too
        // much fails as well as one that names too little.
        EXPECT_EQ(filled.unplacedFieldIDs, c.isUnplaced
                                               ? std::vector<std::string>{form.fields[0].id}
                                               : std::vector<std::string>{});
    }
}

// The main part is the one _rels/.rels names, and a control showing the glossary text its
// placeholder reference names holds no value, in any language and with no placeholder style
// (LibreOffice keeps the reference and drops the rest).
TEST(DocxPackageParts, MainPartAndPlaceholdersAreFoundThroughRelationships)
{
    const std::string german = "Klicken oder tippen Sie hier, um Text einzugeben.";
    // The name is the only link from a control to its prompt: it has to equal the name of an entry
    // in the glossary built below.
    const auto reference = [](std::string_view name) {
        return R"(<w:placeholder><w:docPart w:val=")" + std::string(name) +
               R"("/></w:placeholder>)";
    };
    // An entry pairs a name with the prompt text in its body. The category holds a w:name element
    // too, "General", which is not the name of the entry and must not be taken for it.
    const auto docPart = [](std::string_view name, std::string_view text) {
        return R"(<w:docPart><w:docPartPr><w:name w:val=")" + std::string(name) +
               R"("/><w:category><w:name w:val="General"/></w:category></w:docPartPr>)"
               "<w:docPartBody>" +
               para(run(text)) + "</w:docPartBody></w:docPart>";
    };
    const std::string glossary =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<w:glossaryDocument xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:docParts>)" +
        docPart("{6F1B2C3D-0000-4A5B-8C9D-1E2F3A4B5C6D}", german) +
        docPart("TenantPlaceholder", "Name des Mieters") + "</w:docParts></w:glossaryDocument>";
    // The target is relative to the folder of the main part, so "glossary/document.xml" means
    // word/glossary/document.xml. The relationships file is named after its part, hence
    // document2.xml.rels in the archive below.
    const std::string mainRels =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/glossaryDocument" Target="glossary/document.xml"/>)"
        "</Relationships>";
    // Mieter and Vermieter refer to the same glossary entry. The first shows exactly the text of
    // that entry and loads as empty, while the second shows "Ada Lovelace" and keeps it as its
    // value.
    const std::string body =
        para(sdt(reference("{6F1B2C3D-0000-4A5B-8C9D-1E2F3A4B5C6D}") + alias("Ort"), run(german))) +
        para(sdt(reference("TenantPlaceholder") + alias("Mieter"), run("Name des Mieters"))) +
        para(sdt(reference("TenantPlaceholder") + alias("Vermieter"), run("Ada Lovelace"))) +
        para(run("Datum: {{Datum}}"));
    const std::string archive = test::docxArchive(
        body, "word/document2.xml",
        {{"word/_rels/document2.xml.rels", mainRels}, {"word/glossary/document.xml", glossary}});

    const DocxFormTemplate form = DocxFormEngine::load(archive, "form.docx");
    EXPECT_EQ(form.mainPart, "word/document2.xml");
    std::vector<std::pair<std::string, std::string>> loaded;
    for (const DocxFormField& field : form.fields) {
        loaded.emplace_back(field.displayName, field.value);
    }
    EXPECT_EQ(loaded,
              (std::vector<std::pair<std::string, std::string>>{
                  {"Ort", ""}, {"Mieter", ""}, {"Vermieter", "Ada Lovelace"}, {"Datum", ""}}));

    std::vector<DocxFormField> typed;
    for (const std::string_view value : {"Berlin", "Grace Hopper", "Ada Lovelace", "1.2.2027"}) {
        // The number of values typed so far is the index of the next field: "Berlin" goes to field
        // 0 and "1.2.2027" to field 3. The third value is the one already there.
        typed.push_back(form.fields[typed.size()].withValue(std::string(value)));
    }
    const auto filled = DocxFormEngine::filledDocx(form, typed);
    EXPECT_TRUE(filled.unplacedFieldIDs.empty());
    const DocxPackage written = DocxPackage::fromArchive(filled.data);
    // The filled document must go back under the name it was loaded from; a part under the usual
    // name would be a second document that nothing refers to.
    EXPECT_FALSE(written.entries.contains("word/document.xml"));
    const std::string& document = written.entries.at("word/document2.xml").data;
    EXPECT_EQ(document.find("Klicken"), std::string::npos);
    EXPECT_EQ(document.find("Name des Mieters"), std::string::npos);
    // The angle brackets demand that the value is the entire text of its element, with nothing of
    // the prompt left beside it. The date has its label in front, as the token stood within a
    // longer text.
    for (const std::string_view value : {">Berlin<", ">Grace Hopper<", "Datum: 1.2.2027"}) {
        EXPECT_NE(document.find(value), std::string::npos) << value;
    }
    // The prompts may vanish from the document only. The glossary still holds them and has to come
    // back byte for byte.
    EXPECT_EQ(written.entries.at("word/glossary/document.xml").data, glossary);
}

// Locks: a group control's own text is no place (its nested controls are), nor is anything but a
// control under forms protection, nor anything outside the permitted ranges of a read-only
// document.
TEST(DocxLocks, GroupsAndProtectedRangesAreNoPlaces)
{
    const std::string settingsRels =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings" Target="settings.xml"/>)"
        "</Relationships>";
    // The enforcement value is passed as text since a document may write it in more than one way:
    // the cases use both "1" and "true" for protection that is on, and "0" for off.
    const auto settings = [](std::string_view edit, std::string_view enforced) {
        return R"(<w:settings xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
               R"(<w:documentProtection w:edit=")" +
               std::string(edit) + R"(" w:enforcement=")" + std::string(enforced) +
               R"("/></w:settings>)";
    };
    // The blank stands directly in the group, so it is locked, and only the City blank that the
    // case adds after the group may be found.
    const std::string group = sdt("<w:group/>", para(run("Witness: ____")));
    // The group holds a token of its own and a nested control. The token "{{Signed}}" is locked
    // like any text of a group, while the control stays open to filling.
    const std::string groupWithControl =
        sdt("<w:group/>", para(run("Signed: {{Signed}} by ") + sdt(alias("Signer"), run("x"))));
    // The start and the end of a permitted range are separate empty elements joined by their id,
    // so both carry the same 7.
    const std::string open = R"(<w:permStart w:id="7" w:edGrp="everyone"/>)";
    const std::string close = R"(<w:permEnd w:id="7"/>)";
    // Four places of different standing: an underscore blank, a control, a blank within the
    // permitted range, and a token. Each setting below picks its own part of them, so one body
    // serves three cases.
    const std::string mixed = para(run("Name: ____")) + para(sdt(alias("Client"), run("c"))) +
                              para(open + run("Phone: ____") + close) + para(run("{{Email}}"));
    struct Case {
        std::string name;
        std::string body;
        std::string settings; // empty: none
        std::vector<std::string> names;
    };
    // Forms protection leaves only the control and read-only leaves only the permitted blank;
    // without enforcement all four are places. The names stand in the order the form lists them
    // and not in that of the document: the control, then the token, then the underscore blanks.
    const std::vector<Case> cases = {
        {"a group with no control", group + para(run("City: ____")), "", {"City"}},
        {"a group around a control", groupWithControl, "", {"Signer"}},
        {"forms protection", mixed, settings("forms", "1"), {"Client"}},
        {"read-only with a permitted range", mixed, settings("readOnly", "true"), {"Phone"}},
        {"protection not enforced",
         mixed,
         settings("forms", "0"),
         {"Client", "Email", "Name", "Phone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> parts;
        // Without settings the archive gets neither the settings part nor the relationship to it,
        // so the first two cases test the group lock alone.
        if (!c.settings.empty()) {
            parts = {{"word/_rels/document.xml.rels", settingsRels},
                     {"word/settings.xml", c.settings}};
        }
        const DocxFormTemplate form = DocxFormEngine::load(
            test::docxArchive(c.body, "word/document.xml", parts), "form.docx");
        std::vector<std::string> names;
        for (const DocxFormField& field : form.fields) {
            names.push_back(field.displayName);
        }
        EXPECT_EQ(names, c.names);
    }
}

// A bound node holds what Word stores there: a list item's value, not its display text, and a
// date in the data type the control names.
TEST(DocxDataBinding, ANodeTakesTheItemsValueAndTheStoredDataType)
{
    // One id joins both ends: each binding names it as its store item, and the properties part
    // gives it to the data. With two different ids the bindings would point at no item.
    const std::string store = "{0B5C8E2A-1D4F-4C3B-9A7E-6F5D4C3B2A19}";
    // For "country" the path becomes /ns0:trip[1]/ns0:country[1]. The data uses the same namespace
    // as its default, without a prefix, so the steps have to be matched by namespace and not by
    // the prefix ns0.
    const auto binding = [&](std::string_view node) {
        return R"(<w:dataBinding w:prefixMappings="xmlns:ns0='urn:orvane:trip'" )"
               R"(w:xpath="/ns0:trip[1]/ns0:)" +
               std::string(node) + R"([1]" w:storeItemID=")" + store + R"("/>)";
    };
    const std::string dateFormat = R"(<w:dateFormat w:val="MM/dd/yyyy"/><w:lid w:val="en-US"/>)";
    // Start and End show their dates in one format and differ in the type they store, dateTime
    // against date, so any difference between the two nodes comes from that type alone.
    const std::string body =
        para(sdt(alias("Country") + binding("country") +
                     R"(<w:dropDownList><w:listItem w:displayText="France" w:value="FR"/>)"
                     R"(<w:listItem w:displayText="Germany" w:value="DE"/></w:dropDownList>)",
                 run("France"))) +
        para(sdt(alias("Start") + binding("start") +
                     R"(<w:date w:fullDate="2026-01-02T00:00:00Z">)" + dateFormat +
                     R"(<w:storeMappedDataAs w:val="dateTime"/></w:date>)",
                 run("01/02/2026"))) +
        para(sdt(alias("End") + binding("end") + "<w:date>" + dateFormat +
                     R"(<w:storeMappedDataAs w:val="date"/></w:date>)",
                 run("01/09/2026")));
    const std::string item = R"(<trip xmlns="urn:orvane:trip"><country>FR</country>)"
                             "<start>2026-01-02T00:00:00</start><end>2026-01-09</end></trip>";
    const std::string props =
        R"(<ds:datastoreItem ds:itemID=")" + store +
        R"(" xmlns:ds="http://schemas.openxmlformats.org/officeDocument/2006/customXml"/>)";
    const DocxFormTemplate form = DocxFormEngine::load(
        test::docxArchive(body, "word/document.xml",
                          {{"customXml/item1.xml", item}, {"customXml/itemProps1.xml", props}}),
        "form.docx");
    ASSERT_EQ(form.fields.size(), 3u);
    // The values are typed as a person sees them, an item's display text and dates in the format
    // of the control. Turning them into the stored form is left to the fill.
    const std::vector<DocxFormField> typed = {form.fields[0].withValue("Germany"),
                                              form.fields[1].withValue("12/24/2026"),
                                              form.fields[2].withValue("12/31/2026")};
    const auto filled = DocxFormEngine::filledDocx(form, typed);
    EXPECT_TRUE(filled.unplacedFieldIDs.empty());
    const DocxPackage written = DocxPackage::fromArchive(filled.data);
    const std::string& node = written.entries.at("customXml/item1.xml").data;
    // "Germany" is stored as "DE". "12/24/2026" becomes 2026-12-24T00:00:00 under dateTime, and
    // "12/31/2026" becomes plain 2026-12-31 under date.
    for (const std::string_view text :
         {"<country>DE</country>", "<start>2026-12-24T00:00:00</start>", "<end>2026-12-31</end>"}) {
        EXPECT_NE(node.find(text), std::string::npos) << text << "\n" << node;
    }
    // The controls keep their bindings and show the display text.
    const std::string& document = written.entries.at("word/document.xml").data;
    for (const std::string_view text : {">Germany<", ">12/24/2026<", ">12/31/2026<"}) {
        EXPECT_NE(document.find(text), std::string::npos) << text;
    }
    // Replacing the shown text must not rebuild a control without its properties, so the three
    // bindings of the body are counted in the result.
    std::size_t bindings = 0;
    for (std::size_t at = document.find("<w:dataBinding"); at != std::string::npos;
         at = document.find("<w:dataBinding", at + 1)) {
        ++bindings;
    }
    EXPECT_EQ(bindings, 3u);
}

// Places as they are built: a cover page's controls are places (only a table of contents or a
// bibliography hides its content); a control over several cells is no text of its own, its
// cells are; a cell holding a picture or a legacy check box is no text blank; picture and
// citation controls take no text.
TEST(DocxPlaceShapes, BlocksCellsAndPicturesKeepTheirStructure)
{
    // The second argument is the complete content of the cell as markup, so a cell may hold a bare
    // paragraph, a picture or a form field.
    const auto row = [](std::string_view label, std::string_view cell) {
        return "<w:tr><w:tc>" + para(run(label)) + "</w:tc><w:tc>" + std::string(cell) +
               "</w:tc></w:tr>";
    };
    const std::string picture =
        para(R"(<w:r><w:drawing><wp:inline><a:graphic/></wp:inline></w:drawing></w:r>)");
    // This box is made of field characters and an instruction and has no w:t text. Judged by its
    // text alone the cell would look empty, and a value would be written over the box.
    const std::string legacyBox =
        para(R"(<w:r><w:fldChar w:fldCharType="begin"><w:ffData><w:checkBox><w:sizeAuto/>)"
             R"(</w:checkBox></w:ffData></w:fldChar></w:r><w:r><w:instrText> FORMCHECKBOX )"
             R"(</w:instrText></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r>)");
    // The section is a control around whole table rows, and each of its items is another control
    // around one row, so neither holds any text outside the cells.
    const auto section = [](std::string_view name, std::string_view rows) {
        return sdt(alias(name) + "<w15:repeatingSection/>", rows);
    };
    const auto sectionRow = [](std::string_view cells) {
        return sdt("<w15:repeatingSectionItem/>", cells);
    };
    struct Case {
        std::string name;
        std::string body;
        std::vector<std::string> names;
        // The names the form must list as places it cannot fill. Most controls that are simply
        // ignored appear in neither list.
        std::vector<std::string> unfillable = {};
    };
    // What sets the two section cases apart is a blank cell: "Orders" has none and is listed as
    // not fillable, while "Returns" has one and gives the field "Reason". Likewise "Staff" passes
    // its blank cell on as "Office" and leaves the filled "D-4" alone, and "Prices" has nothing to
    // offer. The cover page gives its inner control and its blank, but is no field itself.
    const std::vector<Case> cases = {
        {"a cover page's own controls",
         sdt(R"(<w:docPartObj><w:docPartGallery w:val="Cover Pages"/><w:docPartUnique/>)"
             "</w:docPartObj>",
             para(sdt(alias("Title"), run("Report"))) + para(run("Prepared by ____"))),
         {"Title", "Prepared by"}},
        {"a cover page with no control is no place",
         sdt(R"(<w:docPartObj><w:docPartGallery w:val="Cover Pages"/></w:docPartObj>)",
             para(run("Annual report"))),
         {}},
        {"a bibliography hides its content",
         sdt(R"(<w:docPartObj><w:docPartGallery w:val="Bibliographies"/></w:docPartObj>)",
             para(sdt(alias("Source"), run("Babbage, 1864")))),
         {}},
        {"a control over a table's cells",
         sdt(alias("Staff"),
             "<w:tbl>" + row("Office", "<w:p/>") + row("Desk", para(run("D-4"))) + "</w:tbl>"),
         {"Office"}},
        {"a control over a table with no blank cell",
         sdt(alias("Prices"), "<w:tbl>" + row("Tea", para(run("2.50"))) +
                                  row("Cake", para(run("4.00"))) + "</w:tbl>"),
         {},
         {"Prices"}},
        {"repeating section rows with no inner control",
         "<w:tbl>" +
             section("Orders", sectionRow(row("Item", para(run("Tea")))) +
                                   sectionRow(row("Item", para(run("Cake"))))) +
             section("Returns", sectionRow(row("Reason", "<w:p/>"))) + "</w:tbl>",
         {"Reason"},
         {"Orders"}},
        {"cells holding a picture and a legacy check box",
         "<w:tbl>" + row("Photo", picture) + row("Agree", legacyBox) + row("Name", "<w:p/>") +
             "</w:tbl>",
         {"Name"}},
        {"picture and citation controls",
         para(sdt(alias("Logo") + "<w:picture/>", picture)) +
             para(sdt(alias("Cite") + "<w:citation/>", run("(Lovelace, 1843)"))) +
             para(sdt(alias("Note"), run("n"))),
         {"Note"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocxFormTemplate form = loadBody(c.body);
        std::vector<std::string> names;
        for (const DocxFormField& field : form.fields) {
            names.push_back(field.displayName);
        }
        EXPECT_EQ(names, c.names);
        std::vector<std::string> unfillable;
        for (const DocxUnfillablePlace& place : form.unfillable) {
            EXPECT_EQ(place.reason, DocxUnfillablePlace::Reason::cellsWithoutBlank);
            unfillable.push_back(place.name);
        }
        EXPECT_EQ(unfillable, c.unfillable);
        // Filling every place leaves the other cells as they were.
        std::vector<DocxFormField> typed;
        for (const DocxFormField& field : form.fields) {
            // Each value is made from the name of its field, so a value that lands in the wrong
            // cell can be told from the right one.
            typed.push_back(field.withValue("v-" + field.displayName));
        }
        // In the cases with no fields this list is empty, and the fill must still give back a
        // document that can be opened.
        const auto filled = DocxFormEngine::filledDocx(form, typed);
        EXPECT_TRUE(filled.unplacedFieldIDs.empty());
        if (c.names.empty() && !c.unfillable.empty()) {
            // The cells of a control listed as not fillable stay as they were.
            EXPECT_EQ(shownText(documentOf(filled.data)), shownText(form.documentXML));
        }
        // The text must equal the name of the case in the table above. If only one of the two is
        // changed, the comparison of the cells is silently left out.
        if (c.name == "a control over a table's cells") {
            EXPECT_EQ(
                cells(documentOf(filled.data)),
                (std::vector<Cell>{
                    {"Office", false}, {"v-Office", false}, {"Desk", false}, {"D-4", false}}));
        }
    }
}

// An empty cell holds a paragraph of its own (python-docx writes <w:p/>, Word one with its
// properties): the value goes into that paragraph, so the cell keeps one line and its look.
TEST(DocxPlaceShapes, AnEmptyCellTakesTheValueInItsOwnParagraph)
{
    const auto row = [](std::string_view label, std::string_view cell) {
        return "<w:tr><w:tc>" + para(run(label)) + "</w:tc><w:tc>" + std::string(cell) +
               "</w:tc></w:tr>";
    };
    // The two blank cells cover both shapes of an empty paragraph: an element that closes itself
    // and has to be opened to take a run, and one that already holds properties.
    const DocxFormTemplate form = loadBody(
        "<w:tbl>" + row("Name", "<w:p/>") +
        row("Phone", R"(<w:p w:rsidR="00A1"><w:pPr><w:jc w:val="center"/></w:pPr></w:p>)") +
        "</w:tbl>");
    ASSERT_EQ(form.fields.size(), 2u);
    const std::string document =
        documentOf(DocxFormEngine::filledDocx(form, {form.fields[0].withValue("Ada"),
                                                     form.fields[1].withValue("020 7946")})
                       .data);
    EXPECT_EQ(cells(document),
              (std::vector<Cell>{
                  {"Name", false}, {"Ada", false}, {"Phone", false}, {"020 7946", false}}));
    // Two labels and two values make four paragraphs. A value put in beside the empty paragraph
    // and not into it would make more.
    EXPECT_EQ(elementSpans(document, "w:p").size(), 4u);
    // The run must follow the paragraph properties directly, since w:pPr has to come first in its
    // paragraph; this also shows that the centring was kept.
    EXPECT_NE(document.find(R"(<w:jc w:val="center"/></w:pPr><w:r>)"), std::string::npos);
}

// A bound control's node is written wherever its path resolves: Word's Document Property
// controls (the core properties part, its title added when Word has not written one yet), a path
// with an attribute predicate, a part stored in UTF-16. Where no node can be written, every copy
// (the header's too) takes the value and keeps its binding, and the fill names the field.
TEST(DocxDataBinding, EveryResolvableNodeIsWrittenAndCopiesStayInStep)
{
    const auto binding = [](std::string_view store, std::string_view mappings,
                            std::string_view xpath) {
        return R"(<w:dataBinding w:prefixMappings=")" + std::string(mappings) + R"(" w:xpath=")" +
               std::string(xpath) + R"(" w:storeItemID=")" + std::string(store) + R"("/>)";
    };
    const std::string store = "{3A4B5C6D-7E8F-4A1B-9C2D-3E4F5A6B7C8D}";
    const std::string props =
        R"(<ds:datastoreItem ds:itemID=")" + store +
        R"(" xmlns:ds="http://schemas.openxmlformats.org/officeDocument/2006/customXml"/>)";
    const std::string itemMappings = "xmlns:ns0='urn:orvane:items'";
    // The two items differ in their id and text, so the written node tells which of them a path
    // has picked.
    const std::string items = R"(<items xmlns="urn:orvane:items"><item id="1">One</item>)"
                              R"(<item id="2">Two</item></items>)";
    // The part is UTF-16 in little-endian order: the mark FF FE first, then each character
    // followed by a zero byte. This simple widening is right only for ASCII characters, which is
    // all the text holds.
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string(R"(<?xml version="1.0" encoding="UTF-16"?>)") + items) {
        utf16 += c;
        utf16 += '\0';
    }
    // These take the place of the package's root relationships, so they must name the main
    // document as well as the core properties, or the form could not be found.
    const std::string coreRels =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
        R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>)"
        "</Relationships>";
    // The root element is left open, and both variants below add their children and close it. The
    // titled one has a node to overwrite, the other one only a creator.
    const std::string coreStart =
        R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" )"
        R"(xmlns:dc="http://purl.org/dc/elements/1.1/">)";
    const std::string core = coreStart + "<dc:title>Old title</dc:title></cp:coreProperties>";
    const std::string untitledCore = coreStart + "<dc:creator>Ada</dc:creator></cp:coreProperties>";
    // The binding uses the prefixes ns0 and ns1 where the part itself has dc and cp, so again the
    // namespaces have to decide. Its store id matches no item built here; the node is looked for
    // in the core properties.
    const std::string titleBinding =
        binding("{6C3C8BC8-F283-45AE-878A-BAB7291924A1}",
                "xmlns:ns0='http://purl.org/dc/elements/1.1/' "
                "xmlns:ns1='http://schemas.openxmlformats.org/package/2006/metadata/"
                "core-properties' ",
                "/ns1:coreProperties[1]/ns0:title[1]");
    // The predicate chooses by attribute and not by position, so the item "Two" is meant and "One"
    // must stay as it is.
    const std::string itemBinding = binding(store, itemMappings, "/ns0:items[1]/ns0:item[@id='2']");
    // No properties part in this test carries this store id, so the node can be found only by
    // trying the path on the parts that are there.
    const std::string lostBinding = binding("{00000000-1111-2222-3333-444444444444}", itemMappings,
                                            "/ns0:items[1]/ns0:item[1]");
    // This path would end at the second item, but last() is not followed, so the case expects that
    // item to keep its old text.
    const std::string unfollowedBinding =
        binding(store, itemMappings, "/ns0:items[1]/ns0:item[last()]");
    struct Case {
        std::string name;
        std::string binding;
        std::string shown;
        std::vector<std::pair<std::string, std::string>> parts;
        std::string part; // the part whose node is written, empty: none
        std::string node; // its text once written, in UTF-8
        // Tells whether the fill must name the field as one whose node was not written. This is
        // separate from being placed: the controls show the new value either way.
        bool isUnbound = false;
    };
    // A store id without a part leaves the field unbound when there is nothing to search, but with
    // an item part present the path is enough and its first item is written. The missing title is
    // added after the creator. The last case names a part although nothing is written there, so
    // that the untouched node can be checked.
    const std::vector<Case> cases = {
        {"the core properties' title",
         titleBinding,
         "Old title",
         {{"_rels/.rels", coreRels}, {"docProps/core.xml", core}},
         "docProps/core.xml",
         "<dc:title>New value</dc:title>"},
        {"an attribute predicate",
         itemBinding,
         "Two",
         {{"customXml/item1.xml", items}, {"customXml/itemProps1.xml", props}},
         "customXml/item1.xml",
         R"(<item id="2">New value</item>)"},
        {"a UTF-16 part",
         itemBinding,
         "Two",
         {{"customXml/item1.xml", utf16}, {"customXml/itemProps1.xml", props}},
         "customXml/item1.xml",
         R"(<item id="2">New value</item>)"},
        {"the core properties without a title yet",
         titleBinding,
         "Draft",
         {{"_rels/.rels", coreRels}, {"docProps/core.xml", untitledCore}},
         "docProps/core.xml",
         "<dc:creator>Ada</dc:creator><dc:title>New value</dc:title>"},
        {"a title with no core properties part",
         titleBinding,
         "Draft",
         {{"_rels/.rels", coreRels}},
         "",
         "",
         true},
        {"a store item that names no part", lostBinding, "One", {}, "", "", true},
        {"a store item that names no part, the path found in a part",
         lostBinding,
         "One",
         {{"customXml/item1.xml", items}, {"customXml/itemProps1.xml", props}},
         "customXml/item1.xml",
         R"(<item id="1">New value</item>)"},
        {"a path the resolver cannot follow",
         unfollowedBinding,
         "Two",
         {{"customXml/item1.xml", items}, {"customXml/itemProps1.xml", props}},
         "customXml/item1.xml",
         R"(<item id="2">Two</item>)",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One control is put into the body twice and into the header once. The three copies share
        // a binding and so must load as one field, whose value reaches all of them.
        const std::string control = sdt(alias("Title") + c.binding + "<w:text/>", run(c.shown));
        const std::string header =
            R"(<w:hdr xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)" +
            para(control) + "</w:hdr>";
        auto parts = c.parts;
        parts.emplace_back("word/header1.xml", header);
        const DocxFormTemplate form = DocxFormEngine::load(
            test::docxArchive(para(control) + para(control), "word/document.xml", parts),
            "form.docx");
        ASSERT_EQ(form.fields.size(), 1u);
        const auto filled =
            DocxFormEngine::filledDocx(form, {form.fields[0].withValue("New value")});
        // Nothing may be reported as unplaced even when the binding leads nowhere, because the
        // value is visible in the controls themselves.
        EXPECT_TRUE(filled.unplacedFieldIDs.empty());
        EXPECT_EQ(filled.unboundFieldIDs, c.isUnbound ? std::vector<std::string>{form.fields[0].id}
                                                      : std::vector<std::string>{});
        const DocxPackage written = DocxPackage::fromArchive(filled.data);
        if (!c.part.empty()) {
            std::string node = written.entries.at(c.part).data;
            // The expected node is UTF-8, so a part with the UTF-16 mark is narrowed first: the
            // two bytes of the mark are skipped, and then every second byte is taken, which drops
            // the zero bytes. This holds for ASCII text only.
            if (node.starts_with("\xFF\xFE")) {
                std::string narrow;
                for (std::size_t i = 2; i < node.size(); i += 2) {
                    narrow += node[i];
                }
                node = narrow;
            }
            EXPECT_NE(node.find(c.node), std::string::npos) << node;
        }
        for (const std::string name : {"word/document.xml", "word/header1.xml"}) {
            SCOPED_TRACE(name);
            const std::string& part = written.entries.at(name).data;
            // No copy may keep the old text, or the document and its header would show different
            // values for one field.
            EXPECT_EQ(part.find(c.shown), std::string::npos);
            EXPECT_NE(part.find(">New value<"), std::string::npos);
            std::size_t bindings = 0;
            for (std::size_t at = part.find("<w:dataBinding"); at != std::string::npos;
                 at = part.find("<w:dataBinding", at + 1)) {
                ++bindings;
            }
            // The body holds two copies and the header one, and each must keep its binding,
            // including where no node could be written.
            EXPECT_EQ(bindings, name == "word/header1.xml" ? 1u : 2u);
        }
    }
}

} // namespace
} // namespace orvane
