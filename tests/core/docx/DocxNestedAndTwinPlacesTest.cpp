/*
 * Checks what counts as one field when controls, blanks, text boxes and tracked changes nest in
 * one another or stand twice in the markup. The cases build body markup from small helpers, load
 * it as an archive in memory and compare the names and values of the fields with a table. Many go
 * on to export the form with typed values, then look at the written document part or load the
 * result again. Typed values find their fields by display name, while ids lead from a field to its
 * anchor in the template.
 */
#include "core/docx/DocxFormEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/docx/detail/DocxMarkup.h"
#include "support/DocxFixtureBuilder.h"

namespace orvane {
namespace {

using Kind = DocxFormFieldKind;
using DocxFormEngine::detail::elementSpans;
using DocxFormEngine::detail::textContent;

using test::wml::para;
using test::wml::run;
using test::wml::sdt;

// The state is written twice, as a real check box has it: ticked gives the value 1 and the glyph
// U+2612, unticked gives 0 and U+2610. The name goes into the attribute unescaped, so it must hold
// no quotation mark, ampersand or angle bracket.
std::string box(std::string_view name, bool ticked)
{
    return sdt(std::string(R"(<w:alias w:val=")") + std::string(name) +
                   R"("/><w14:checkbox><w14:checked w14:val=")" + (ticked ? "1" : "0") +
                   R"("/></w14:checkbox>)",
               run(ticked ? "\u2612" : "\u2610"));
}

DocxFormTemplate loadBody(std::string_view body)
{
    return DocxFormEngine::load(test::docxArchive(body), "form.docx");
}

// The document is taken from the finished archive, so what the tests see has been through packing
// and unpacking. The lookup throws when the package has no part of this name, so it serves only
// forms whose main part is word/document.xml.
std::string filledDocument(const DocxFormTemplate& form, const std::vector<DocxFormField>& fields)
{
    const std::string bytes = DocxFormEngine::filledDocxData(form, fields);
    return DocxPackage::fromArchive(bytes).entries.at("word/document.xml").data;
}

// The template's fields, each given its value by display name; the others are left out.
std::vector<DocxFormField> byName(const DocxFormTemplate& form,
                                  const std::map<std::string, std::string>& values)
{
    std::vector<DocxFormField> fields;
    // The walk goes over the fields and not over the map, so the result keeps the order of the
    // form, and two fields of one name would both get the value. Names in the map that match no
    // field are passed over silently.
    for (const DocxFormField& field : form.fields) {
        if (const auto found = values.find(field.displayName); found != values.end()) {
            fields.push_back(field.withValue(found->second));
        }
    }
    return fields;
}

// Whether the form lists exactly one field per name a case types (the typed map's keys).
void expectFieldsNamedAsTyped(const DocxFormTemplate& form,
                              const std::map<std::string, std::string>& typed)
{
    std::vector<std::string> names;
    for (const DocxFormField& field : form.fields) {
        names.push_back(field.displayName);
    }
    // The keys of a map come out sorted and without repeats, so sorting the names is enough to
    // compare the two lists. A place listed twice still shows: "Name", "Name" is not equal to the
    // single "Name" that was typed.
    std::sort(names.begin(), names.end());
    std::vector<std::string> wanted;
    for (const auto& [name, value] : typed) {
        wanted.push_back(name);
    }
    EXPECT_EQ(names, wanted);
}

// The text of each paragraph that holds no other paragraph.
std::vector<std::string> paragraphTexts(std::string_view document)
{
    std::vector<std::string> texts;
    for (const auto& span : elementSpans(document, "w:p")) {
        std::string text = textContent(document.substr(span.offset, span.length));
        // A label's own trailing space and the joining space are one space on the page.
        for (std::size_t at = text.find("  "); at != std::string::npos; at = text.find("  ")) {
            // One space goes at a time and the search starts again from the front, so three spaces
            // in a row shrink to two and then to one.
            text.erase(at, 1);
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

// The pairs keep the order of the form and any repeats, so comparing the result with a list checks
// the order and the number of the fields as well.
std::vector<std::pair<std::string, std::string>> namesAndValues(const DocxFormTemplate& form)
{
    std::vector<std::pair<std::string, std::string>> found;
    for (const DocxFormField& field : form.fields) {
        found.emplace_back(field.displayName, field.value);
    }
    return found;
}

TEST(DocxProfileFill, BoxesAndListsNeverTakeText)
{
    // Both drop-downs share this list, so the difference between them below comes only from the
    // profile value each is offered.
    const std::string list =
        R"(<w:dropDownList><w:listItem w:displayText="France" w:value="FR"/>)"
        R"(<w:listItem w:displayText="Germany" w:value="DE"/></w:dropDownList>)";
    const DocxFormTemplate form = loadBody(
        para(box("Send by email", true)) + para(box("Citizen Yes", false)) +
        para(box("Citizen No", true)) + para(sdt(R"(<w:alias w:val="Country"/>)" + list, "")) +
        para(sdt(R"(<w:alias w:val="State"/>)" + list, "")) +
        para(sdt(R"(<w:alias w:val="Email"/>)", "")));
    // The value " france " has to find the item "France" despite its case and the spaces around
    // it, while "CA" is no item of the list at all. Two of the box names resemble the email and
    // citizenship entries, which must neither tick nor untick them.
    const FormProfileValueSet profile{{{"email", "ada@example.com"},
                                       {"citizenship_status", "U.S. citizen"},
                                       {"country", " france "},
                                       {"state", "CA"}}};
    // The suggestions and the filling are asked separately because they may differ: State is
    // suggested a profile entry, yet its value stays empty since the list has no such item.
    const auto mappings = DocxFormEngine::suggestProfileMappings(form.fields);
    const auto filled = DocxFormEngine::filledFields(form, form.fields, profile);
    struct Case {
        std::string name;
        std::string value;
        bool suggested;
    };
    const std::vector<Case> cases = {
        {"Send by email", "Yes", false},
        {"Citizen Yes", "", false},
        {"Citizen No", "Yes", false},
        {"Country", "France", true},
        {"State", "", true},
        {"Email", "ada@example.com", true},
    };
    ASSERT_EQ(filled.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(filled[i].displayName, cases[i].name);
        EXPECT_EQ(filled[i].value, cases[i].value);
        EXPECT_EQ(mappings.contains(filled[i].id), cases[i].suggested);
    }
    // Without the template a drop-down's items are unknown: it takes nothing.
    EXPECT_EQ(DocxFormEngine::filledFields(form.fields, profile)[3].value, "");

    // Exported, the boxes are as they were, byte for byte.
    const std::string document = filledDocument(form, filled);
    for (const std::string_view name : {"Send by email", "Citizen Yes", "Citizen No"}) {
        // The fields were all passed to the export, the boxes with the values they were loaded
        // with. The markup kept in the anchor of each box must therefore still be found in the
        // written document.
        const auto field = std::find_if(form.fields.begin(), form.fields.end(),
                                        [&](const auto& f) { return f.displayName == name; });
        EXPECT_NE(document.find(form.anchors.at(field->id).original), std::string::npos) << name;
    }
}

// LibreOffice wraps a paragraph in a named block control; the box inside is a control of its
// own, read and written on its own.
TEST(DocxNestedControls, EachControlKeepsItsOwnEndStateAndContent)
{
    // The name is used twice, as the alias of the block control and as the label text in front of
    // the inner control. With an unticked box inside, the paragraph for "Accept Terms" reads
    // "Accept Terms" followed by U+2610.
    const auto wrapped = [](std::string_view name, std::string_view inner) {
        return sdt(std::string(R"(<w:alias w:val=")") + std::string(name) + R"("/>)",
                   para(run(std::string(name) + " ") + std::string(inner)));
    };
    // This box has no alias, so its display name has to come from what stands around it. The label
    // and the alias of the block both say "Accept Terms" here, and so does the name expected
    // below.
    const auto unnamedBox = [](bool ticked) {
        return sdt(std::string(R"(<w14:checkbox><w14:checked w14:val=")") + (ticked ? "1" : "0") +
                       R"("/></w14:checkbox>)",
                   run(ticked ? "\u2612" : "\u2610"));
    };
    struct Case {
        std::string name;
        std::string body;
        std::string loaded; // the one field's value
        std::string typed;
        std::string text; // the paragraph's text after export
    };
    // The typed value is the opposite of the loaded state in the box cases, so an export that
    // changed nothing would fail. The third case gives block and box different names, and the name
    // of the box must win, while "Terms" stays behind as label text only.
    const std::vector<Case> cases = {
        {"ticked box in a named block", wrapped("Accept Terms", unnamedBox(true)), "Yes", "Off",
         "Accept Terms \u2610"},
        {"unticked box in a named block", wrapped("Accept Terms", unnamedBox(false)), "", "Yes",
         "Accept Terms \u2612"},
        {"named box in a block of another name", wrapped("Terms", box("Accept Terms", true)), "Yes",
         "Off", "Terms \u2610"},
        {"text control in a block",
         wrapped("Accept Terms", sdt(R"(<w:alias w:val="Accept Terms"/>)", run("old"))), "old",
         "new", "Accept Terms new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocxFormTemplate form = loadBody(c.body);
        // The block control is no second field: a single field stands for the pair, and it carries
        // the value of the inner control.
        ASSERT_EQ(form.fields.size(), 1u);
        const DocxFormField& field = form.fields[0];
        EXPECT_EQ(field.displayName, "Accept Terms");
        EXPECT_EQ(field.value, c.loaded);
        // The filled bytes are loaded again, so the paragraph text and the field value below both
        // come from the written file and not from the template in memory.
        const DocxFormTemplate reread = DocxFormEngine::load(
            DocxFormEngine::filledDocxData(form, {field.withValue(c.typed)}), "filled.docx");
        EXPECT_EQ(paragraphTexts(reread.documentXML), std::vector<std::string>{c.text});
        ASSERT_EQ(reread.fields.size(), 1u);
        // "Off" unticks a box, but an unticked box loads as an empty value. The ticked box thus
        // goes from "Yes" through "Off" to an empty string.
        EXPECT_EQ(reread.fields[0].value, c.typed == "Off" ? "" : c.typed);
    }
}

// One place is one field: each value typed is written, at its one place.
TEST(DocxTwinPlaces, ABlankInOrAroundAControlIsOnePlace)
{
    // The label cell and the alias both say Department, and the control is all that the second
    // cell holds. Counted as a blank cell and also as a control, this one place would give two
    // fields of the same name.
    const std::string table = "<w:tbl><w:tr><w:tc>" + para(run("Department")) + "</w:tc><w:tc>" +
                              para(sdt(R"(<w:alias w:val="Department"/>)", "")) +
                              "</w:tc></w:tr></w:tbl>";
    struct Case {
        std::string name;
        std::string body;
        std::map<std::string, std::string> typed; // by display name, every field of the form
        std::vector<std::string> texts;
    };
    // A block control with one blank inside is one field under the name of the control, and the
    // value replaces only the underscores: "Witness: ______" becomes "Witness: J. Doe". With two
    // blanks inside, each is a field named by its own label and the control itself is none. The
    // same goes for the control around a table, whose blank cell is the field.
    const std::vector<Case> cases = {
        {"an empty control alone in a table cell",
         table,
         {{"Department", "Research"}},
         {"Department", "Research"}},
        {"a block control holding a label and a blank",
         sdt(R"(<w:alias w:val="Witness block"/>)", para(run("Witness: ______"))),
         {{"Witness block", "J. Doe"}},
         {"Witness: J. Doe"}},
        {"a block control holding two blanks holds two fields",
         sdt(R"(<w:alias w:val="Names"/>)", para(run("Name: ____")) + para(run("Date: ____"))),
         {{"Name", "Ada"}, {"Date", "2024-05-01"}},
         {"Name: Ada", "Date: 2024-05-01"}},
        {"a block control around a table holds its blank cell",
         sdt(R"(<w:alias w:val="Staff"/>)", "<w:tbl><w:tr><w:tc>" + para(run("Office")) +
                                                "</w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>"),
         {{"Office", "B-12"}},
         {"Office", "B-12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocxFormTemplate form = loadBody(c.body);
        for (const DocxFormField& field : form.fields) {
            // The forms load empty throughout, so a control around "Witness: ______" must not
            // report its label and underscores as a value.
            EXPECT_EQ(field.value, "") << field.displayName;
        }
        expectFieldsNamedAsTyped(form, c.typed);
        const std::string document = filledDocument(form, byName(form, c.typed));
        // The whole list of paragraphs is compared, so a value written a second time, or an
        // underscore left behind, fails the case.
        EXPECT_EQ(paragraphTexts(document), c.texts);
    }
}

// A text box as Word and LibreOffice write it: a shape, and the same content again as a VML
// picture for readers without shapes.
std::string textBox(std::string_view content)
{
    // The two copies are the same string put in twice, byte for byte. The last case of the test
    // below builds its markup by hand, since there the copies have to differ.
    const std::string inner = "<w:txbxContent>" + std::string(content) + "</w:txbxContent>";
    return R"(<w:p><w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing><wps:wsp>)"
           "<wps:txbx>" +
           inner +
           "</wps:txbx></wps:wsp></w:drawing></mc:Choice><mc:Fallback><w:pict><v:rect>"
           "<v:textbox>" +
           inner + "</v:textbox></v:rect></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>";
}

// The search moves on by one character after a hit, so overlapping hits count: "____" holds "___"
// twice. For a needle that must be gone the expected count is 0, and overlaps make no difference.
std::size_t occurrences(std::string_view text, std::string_view needle)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos;
         at = text.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

TEST(DocxTwinPlaces, ATextBoxAndItsFallbackAreOnePlace)
{
    struct Case {
        std::string name;
        std::string body;
        std::map<std::string, std::string> typed; // by display name, every field of the form
        // Each pair is a text and how often it must stand in the written document: 2 when it
        // belongs to the shape and to its fallback, 1 when it has one place, 0 when nothing of it
        // may be left.
        std::vector<std::pair<std::string, std::size_t>> counts;
    };
    // In the first three cases the fallback repeats the shape, so one typed value has to appear in
    // both copies. "Phone" stands outside the box and is written once, while "Email" stands inside
    // and is written twice. In the last case the contents differ, so Name and City are two fields
    // and each value is written once.
    const std::vector<Case> cases = {
        {"an underscore blank",
         textBox(para(run("Name: ______"))),
         {{"Name", "Ada"}},
         {{"Name: Ada", 2}, {"___", 0}}},
        {"a check box with its label after it",
         textBox(para(box("Member", false) + run(" Member"))),
         {{"Member", "Yes"}},
         {{R"(w14:val="1")", 2}, {"\u2612", 2}, {"\u2610", 0}}},
        {"a text control in the box beside a blank outside it",
         para(run("Phone: ____")) + textBox(para(sdt(R"(<w:alias w:val="Email"/>)", ""))),
         {{"Phone", "555-0100"}, {"Email", "ada@example.com"}},
         {{"Phone: 555-0100", 1}, {"ada@example.com", 2}}},
        {"a fallback that differs from its shape keeps its own places",
         R"(<w:p><w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:txbxContent>)" +
             para(run("Name: ____")) + "</w:txbxContent></mc:Choice><mc:Fallback><w:txbxContent>" +
             para(run("City: ____")) +
             "</w:txbxContent></mc:Fallback></mc:AlternateContent></w:r></w:p>",
         {{"Name", "Ada"}, {"City", "Paris"}},
         {{"Name: Ada", 1}, {"City: Paris", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocxFormTemplate form = loadBody(c.body);
        expectFieldsNamedAsTyped(form, c.typed);
        // As a user fills the form: the first field of each name, once.
        std::vector<DocxFormField> typed;
        std::set<std::string> given;
        for (const DocxFormField& field : form.fields) {
            const auto value = c.typed.find(field.displayName);
            // The insertion reports false for a name seen before, so a second field of one name
            // would get no value. A count of 2 can then be reached only when one field fills both
            // copies.
            if (value != c.typed.end() && given.insert(field.displayName).second) {
                typed.push_back(field.withValue(value->second));
            }
        }
        const std::string document = filledDocument(form, typed);
        for (const auto& [text, count] : c.counts) {
            EXPECT_EQ(occurrences(document, text), count) << text;
        }
    }
}

TEST(DocxTrackedChanges, DeletedTextIsNoBlankAndInsertedTextIs)
{
    // This marks whole runs as deleted. The helper after it writes their text as w:delText, the
    // element that holds deleted text in place of w:t, so a pair of both looks like a deletion
    // saved by a word processor.
    const auto deleted = [](std::string_view runs) {
        return R"(<w:del w:id="1" w:author="A">)" + std::string(runs) + "</w:del>";
    };
    const auto deletedText = [](std::string_view text) {
        return R"(<w:r><w:delText xml:space="preserve">)" + std::string(text) +
               "</w:delText></w:r>";
    };
    struct Case {
        std::string name;
        std::string body;
        std::vector<std::string> fields;
    };
    // The marks for deletion stand at several levels: around runs, in the properties of a row, in
    // those of a cell, and in those of a paragraph mark. A row or cell mark takes out what it
    // holds, even a control with ordinary text such as "Gone". The mark in the last case is an
    // empty element that concerns only the end of its paragraph; read as the start of a deleted
    // stretch, it would swallow the "Fax" blank.
    const std::vector<Case> cases = {
        {"underscore blank", para(deleted(deletedText("Old phone: ____"))), {}},
        {"token", para(deleted(deletedText("{{Name}}"))), {}},
        {"underlined run",
         para(run("Signature:") + deleted(R"(<w:r><w:rPr><w:u w:val="single"/></w:rPr>)"
                                          R"(<w:tab/></w:r>)")),
         {}},
        {"inserted blank beside a deleted one",
         para(deleted(deletedText("Old phone: ____")) + R"(<w:ins w:id="2" w:author="A">)" +
              run("Fax: ____") + "</w:ins>"),
         {"Fax"}},
        {"a paragraph moved with tracking on is one place, where it went",
         R"(<w:p><w:moveFromRangeStart w:id="4" w:name="move1"/><w:moveFrom w:id="5">)" +
             run("Pager: ____") + R"(</w:moveFrom><w:moveFromRangeEnd w:id="4"/></w:p>)" +
             para(run("Email: ____")) +
             R"(<w:p><w:moveToRangeStart w:id="6" w:name="move1"/><w:moveTo w:id="7">)" +
             run("Pager: ____") + R"(</w:moveTo><w:moveToRangeEnd w:id="6"/></w:p>)",
         {"Email", "Pager"}},
        {"a table row marked deleted holds no blank",
         "<w:tbl><w:tr><w:tc>" + para(run("Name")) + "</w:tc><w:tc><w:p/></w:tc></w:tr>" +
             R"(<w:tr><w:trPr><w:del w:id="8" w:author="A"/></w:trPr><w:tc>)" +
             para(deleted(deletedText("Old"))) + "</w:tc><w:tc><w:p/></w:tc><w:tc>" +
             para(sdt(R"(<w:alias w:val="Gone"/>)", run("x"))) + "</w:tc></w:tr></w:tbl>",
         {"Name"}},
        {"a cell marked deleted holds no blank",
         "<w:tbl><w:tr><w:tc>" + para(run("Code")) +
             R"(</w:tc><w:tc><w:tcPr><w:cellDel w:id="9" w:author="A"/></w:tcPr><w:p/></w:tc>)" +
             "<w:tc>" + para(run("Unit: ____")) + "</w:tc></w:tr></w:tbl>",
         {"Unit"}},
        {"a deleted paragraph mark ends nothing",
         R"(<w:p><w:pPr><w:rPr><w:del w:id="3" w:author="A"/></w:rPr></w:pPr>)" + run("Fax: ____") +
             "</w:p>" + para(deleted(deletedText("x"))),
         {"Fax"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocxFormTemplate form = loadBody(c.body);
        std::vector<std::string> names;
        for (const DocxFormField& field : form.fields) {
            names.push_back(field.displayName);
        }
        // The order counts as well. In the moved paragraph case "Pager" must follow "Email", which
        // is the order at the target of the move; taken at its source it would come first.
        EXPECT_EQ(names, c.fields);
    }
}

TEST(DocxSmallerFaults, PlaceholdersLabelsAndDates)
{
    // The three controls with this reference differ in the text they show. The two prompts load as
    // empty values and "Typed by hand." loads as a value, so the reference alone does not make a
    // control empty.
    const std::string reference =
        R"(<w:placeholder><w:docPart w:val="DefaultPlaceholder_-1854013440"/></w:placeholder>)";
    const DocxFormTemplate form =
        loadBody(para(sdt(reference + R"(<w:alias w:val="Phone"/>)",
                          run("Click or tap here to enter text."))) +
                 para(sdt(reference + R"(<w:alias w:val="Colour"/><w:dropDownList/>)",
                          run("Choose an item."))) +
                 para(sdt(reference + R"(<w:alias w:val="Note"/>)", run("Typed by hand."))) +
                 para(run("Owner's name: ____")) + para(run("Owner\u2019s phone: ____")) +
                 para(run("Phone (home): ____")) + para(run("(see page 2) City: ____")));
    // A label may hold a straight or a curly apostrophe, and a bracket at its end belongs to it,
    // as in "Phone (home)". A bracketed remark in front does not: "(see page 2) City:" gives the
    // name "City".
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Phone", ""},
        {"Colour", ""},
        {"Note", "Typed by hand."},
        {"Owner's name", ""},
        {"Owner\u2019s phone", ""},
        {"Phone (home)", ""},
        {"City", ""},
    };
    EXPECT_EQ(namesAndValues(form), expected);

    // A typed value replaces the placeholder text; left alone the control stays as it was.
    const std::string document = filledDocument(form, byName(form, {{"Phone", "555-0100"}}));
    EXPECT_EQ(paragraphTexts(document).front(), "555-0100");
    // Only Note is passed, with the value it already had, and the comparison covers the whole
    // document part. Writing a control again with an equal value must therefore leave every byte
    // as it was, the blanks that were not passed included.
    EXPECT_EQ(filledDocument(form, byName(form, {{"Note", "Typed by hand."}})), form.documentXML);

    struct Case {
        std::string label;
        std::string profileField;
    };
    // Labels holding more than one telling word have to settle on the right entry: "Signature
    // date" is a date and not a signature, "Date of birth" is no plain date, and "Employee start
    // date" goes to start_date.
    const std::vector<Case> cases = {
        {"Signature date", "date"},
        {"Date signed", "date"},
        {"Signature", "signature"},
        {"Date of birth", "date_of_birth"},
        {"Employee start date", "start_date"},
        {"Owner's name", "full_name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The field is built by hand and no template is loaded, so the suggestion can rest only on
        // what the field itself carries.
        const auto mappings =
            DocxFormEngine::suggestProfileMappings({{"f", Kind::underline, c.label, "", false}});
        // A label with no suggestion reads as an empty string here, so it fails against the
        // expected entry with a plain message instead of an exception from the lookup.
        EXPECT_EQ(mappings.contains("f") ? mappings.at("f") : "", c.profileField);
    }
}

// The whole road for a form as LibreOffice saves it: loaded, filled, exported and read back.
TEST(DocxNestedControls, LibreOfficeStyleFormRoundTrip)
{
    const DocxFormTemplate form = loadBody(test::libreOfficeStyleFormBody());
    // The order of this list matters, since the checks below take the first two fields by index as
    // the check boxes.
    const std::vector<std::pair<std::string, std::string>> loaded = {
        {"Accept Terms", "Yes"}, {"Send copies", ""}, {"Witness block", ""}, {"Department", ""},
        {"Phone", ""},           {"Fax", ""},         {"Owner's name", ""},  {"Phone (home)", ""},
    };
    EXPECT_EQ(namesAndValues(form), loaded);
    EXPECT_EQ(form.fields[0].kind, Kind::contentControlCheckbox);
    EXPECT_EQ(form.fields[1].kind, Kind::contentControlCheckbox);

    // Controls given the values they were loaded with are written as they were.
    std::vector<DocxFormField> controls;
    // The kind of the anchor separates controls from plain blanks. Five of the eight fields are
    // controls, and the other three blanks are left out of this export and must come back
    // unchanged with the rest of the document.
    std::copy_if(form.fields.begin(), form.fields.end(), std::back_inserter(controls),
                 [&](const DocxFormField& field) {
                     return form.anchors.at(field.id).kind == DocxFieldAnchor::Kind::contentControl;
                 });
    EXPECT_EQ(controls.size(), 5u);
    EXPECT_EQ(filledDocument(form, controls), form.documentXML);

    const std::map<std::string, std::string> typed = {
        {"Accept Terms", "Off"},    {"Send copies", "Yes"},       {"Witness block", "J. Doe"},
        {"Department", "Research"}, {"Phone", "555-0100"},        {"Fax", "555-0199"},
        {"Owner's name", "Ada"},    {"Phone (home)", "555-0142"},
    };
    const std::string bytes = DocxFormEngine::filledDocxData(form, byName(form, typed));
    const DocxFormTemplate reread = DocxFormEngine::load(bytes, "filled.docx");
    // Only controls load again as fields; the filled Fax, "Owner's name" and "Phone (home)" blanks
    // are ordinary text now. The witness control no longer holds a blank, so its value is its
    // whole text with the label, "Witness: J. Doe", although only "J. Doe" was typed.
    const std::vector<std::pair<std::string, std::string>> written = {
        {"Accept Terms", ""},       {"Send copies", "Yes"}, {"Witness block", "Witness: J. Doe"},
        {"Department", "Research"}, {"Phone", "555-0100"},
    };
    EXPECT_EQ(namesAndValues(reread), written);
    // The deleted phone line shows up in none of these texts, so the last check looks for it in
    // the raw markup.
    const std::vector<std::string> texts = {
        "Accept Terms \u2610", "Send copies \u2612", "Witness: J. Doe",
        "Department",          "Research",           "Phone: 555-0100",
        "Fax: 555-0199",       "Owner's name: Ada",  "Phone (home): 555-0142"};
    EXPECT_EQ(paragraphTexts(reread.documentXML), texts);
    // The deletion is as it was.
    EXPECT_NE(reread.documentXML.find(">Old phone: ____</w:delText>"), std::string::npos);
}

} // namespace
} // namespace orvane
