/*
 * Checks how content controls, data bindings, field results and profile values pass through
 * loading and export. Most tests take one path: build a body from the wml helpers, load it, copy
 * the fields with new values, export, then take parts out of the archive again. The helpers that
 * read those parts work on raw XML, so expected texts hold escapes such as &amp;, while field
 * values are plain text. Fields are mostly addressed by their position in form.fields, so the
 * order in which load lists them matters throughout.
 */
#include "core/docx/DocxFormEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "core/docx/detail/DocxMarkup.h"
#include "support/DocxFixtureBuilder.h"
#include "support/Sanitizers.h"
#include "support/ThreadTime.h"

namespace orvane {
namespace {

using test::threadTime;

using Kind = DocxFormFieldKind;
using DocxFormEngine::detail::elementSpans;
using DocxFormEngine::detail::textContent;

using test::wml::alias;
using test::wml::para;
using test::wml::run;
using test::wml::sdt;

DocxFormTemplate loadBody(std::string_view body)
{
    return DocxFormEngine::load(test::docxArchive(body), "form.docx");
}

// The lookup with at() throws if the archive has no such part, so a part lost in the export ends
// the test instead of comparing as empty text.
std::string partOf(const std::string& bytes, const std::string& name)
{
    return DocxPackage::fromArchive(bytes).entries.at(name).data;
}

// The text of each paragraph, its runs joined as Word shows them.
std::vector<std::string> paragraphTexts(std::string_view document)
{
    std::vector<std::string> texts;
    for (const auto& span : elementSpans(document, "w:p")) {
        std::string text;
        for (const auto& piece :
             DocxFormEngine::detail::textSpans(document.substr(span.offset, span.length))) {
            // The piece's positions count from the start of the paragraph's own substring, so
            // span.offset is added to reach the same characters in the whole document. Entities
            // are copied as they stand, not decoded.
            text += document.substr(span.offset + piece.contentStart,
                                    piece.contentEnd - piece.contentStart);
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

// Counts hits that do not overlap, because each search starts after the end of the last hit: "aa"
// is found once in "aaa". The needle must not be empty, or the search would never move on.
std::size_t occurrences(std::string_view text, std::string_view needle)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos;
         at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

// Keeps the order of form.fields, so a comparison with this list checks the order of the fields as
// well as their names and values.
std::vector<std::pair<std::string, std::string>> namesAndValues(const DocxFormTemplate& form)
{
    std::vector<std::pair<std::string, std::string>> found;
    for (const DocxFormField& field : form.fields) {
        found.emplace_back(field.displayName, field.value);
    }
    return found;
}

// One place is one field: a token inside a control is a part of the control's text, and every
// listed field's value is in the export once, in its place.
TEST(DocxTokensInControls, ATokenInsideAControlIsPartOfThatControl)
{
    struct Case {
        std::string name;
        std::string body;
        // Name and value of each field straight after loading, before anything is typed.
        std::vector<std::pair<std::string, std::string>> loaded;
        std::vector<std::string> typed; // one value per listed field, in order
        // Texts of the exported paragraphs, leaving out the empty ones.
        std::vector<std::string> paragraphs;
        // Number of line break elements in the export; zero unless a case says otherwise.
        std::size_t lineBreaks = 0;
    };
    // In the last case a value of two lines goes into a control of two paragraphs. Both lines land
    // in the first paragraph with one break between them, and the second paragraph is left without
    // text. The expected text reads "Dear Ada,See you soon." with no gap because paragraphTexts
    // collects only text elements.
    const std::vector<Case> cases = {
        {"a rich text control around a token, a token outside",
         para(sdt(alias("Greeting"), run("Dear {{Name}}, welcome."))) +
             para(run("From {{Sender}}")),
         {{"Greeting", "Dear {{Name}}, welcome."}, {"Sender", ""}},
         {"Dear Ada, welcome.", "Grace"},
         {"Dear Ada, welcome.", "From Grace"}},
        {"a control holding nothing but a token shows where its value goes",
         para(run("Client: ") + sdt(alias("Client"), run("{{client_name}}"))),
         {{"Client", ""}},
         {"Acme Ltd"},
         {"Client: Acme Ltd"}},
        {"a control left as loaded keeps its token",
         para(run("Client: ") + sdt(alias("Client"), run("{{client_name}}"))),
         {{"Client", ""}},
         {""},
         {"Client: {{client_name}}"}},
        {"a block control of several paragraphs",
         sdt(alias("Letter"), para(run("Dear {{Name}},")) + para(run("Thank you."))),
         {{"Letter", "Dear {{Name}},\nThank you."}},
         {"Dear Ada,\nSee you soon."},
         {"Dear Ada,See you soon."},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocxFormTemplate form = loadBody(c.body);
        // Stops the case on a mismatch, because the loop below uses each field's position as an
        // index into c.typed.
        ASSERT_EQ(namesAndValues(form), c.loaded);
        std::vector<DocxFormField> fields;
        for (std::size_t i = 0; i < form.fields.size(); ++i) {
            // withValue gives a copy, so the form still holds the loaded values that the export
            // can compare with.
            fields.push_back(form.fields[i].withValue(c.typed[i]));
        }
        const std::string document =
            partOf(DocxFormEngine::filledDocxData(form, fields), "word/document.xml");
        std::vector<std::string> texts;
        for (const std::string& text : paragraphTexts(document)) {
            // A paragraph emptied by the fill stays in the document, so it is skipped here rather
            // than listed in each case.
            if (!text.empty()) {
                texts.push_back(text);
            }
        }
        EXPECT_EQ(texts, c.paragraphs);
        // Breaks do not show in the paragraph texts, so they are counted on their own.
        EXPECT_EQ(occurrences(document, "<w:br/>"), c.lineBreaks);
    }
}

// An export never passes for complete while a value is missing from it: a place whose markup
// is no longer where the template says is named.
TEST(DocxTokensInControls, AValueThatFindsNoPlaceIsNamed)
{
    // Not const, because the anchors are altered below to play a template whose places have moved.
    DocxFormTemplate form = loadBody(para(run("Dear {{Name}},")) + para(run("City: ____")) +
                                     para(sdt(alias("Note"), run("n"))));
    // The control is listed before the token and the blank although it comes last in the body. The
    // indexes 0, 1 and 2 used below rest on this order.
    ASSERT_EQ(namesAndValues(form), (std::vector<std::pair<std::string, std::string>>{
                                        {"Note", "n"}, {"Name", ""}, {"City", ""}}));
    const std::vector<DocxFormField> fields = {form.fields[0].withValue("Hi"),
                                               form.fields[1].withValue("Ada"),
                                               form.fields[2].withValue("Paris")};
    // With its anchors intact the form takes all three values, so the ids named afterwards come
    // from the two changes that follow and nothing else.
    EXPECT_TRUE(DocxFormEngine::filledDocx(form, fields).unplacedFieldIDs.empty());
    // The control's anchor now points one character past its markup, and the token's anchor names
    // a text the document does not hold. City's anchor is left alone, so its value must still find
    // its place and its id must not be reported.
    form.anchors.at(form.fields[0].id).offset += 1;
    form.anchors.at(form.fields[1].id).original = "{{Gone}}";
    EXPECT_EQ(DocxFormEngine::filledDocx(form, fields).unplacedFieldIDs,
              (std::vector<std::string>{form.fields[0].id, form.fields[1].id}));
}

// Controls bound to many nodes of one custom XML part read and write the part once: 400 of them
// over 2 MB of other data wrote the part 400 times, seconds of work. A part whose tree would keep
// far more than its size (10 MB of empty elements) is not read; the controls show their values.
TEST(DocxDataBinding, APartBoundToManyControlsIsReadOnceAndAVastOneNotAtAll)
{
    std::string padding;
    for (int i = 0; i < 40'000; ++i) {
        padding += "<note kind=\"other data\">" + std::to_string(i) + "</note>";
    }
    const std::string archive = test::boundFormArchive(400, padding);
    const DocxFormTemplate form = DocxFormEngine::load(archive, "bound.docx");
    ASSERT_EQ(form.fields.size(), 400u);
    std::vector<DocxFormField> filled;
    for (std::size_t i = 0; i < form.fields.size(); ++i) {
        // Each control gets a value of its own, so the check for "Client 399" below shows that the
        // last value reached a node and was not overwritten by another.
        filled.push_back(form.fields[i].withValue("Client " + std::to_string(i)));
    }
    // Only the export is timed; building the archive and loading it stay outside. Sanitizer builds
    // get ten seconds instead of one.
    const auto start = threadTime();
    const std::string bytes = DocxFormEngine::filledDocxData(form, filled);
    EXPECT_LT(threadTime() - start, std::chrono::seconds(test::sanitizedBuild ? 10 : 1));
    const std::string item = partOf(bytes, "customXml/item1.xml");
    // Together these show that no node kept its old value, that the last bound node was written
    // once, and that the unrelated data is still there down to its last element.
    EXPECT_EQ(occurrences(item, "Old Client"), 0u);
    EXPECT_EQ(occurrences(item, "<client>Client 399</client>"), 1u);
    EXPECT_EQ(occurrences(item, "<note kind=\"other data\">39999</note>"), 1u);

    std::string empties;
    // Each pass adds 800 bytes of empty elements and one element numbered with the length so far,
    // 800 in the first pass. The growing number keeps the blocks from being exact repeats, which
    // would compress much further.
    while (empties.size() < 10'000'000) {
        for (int i = 0; i < 200; ++i) {
            empties += "<a/>";
        }
        // Under the archive's ratio limit.
        empties += "<b n=\"" + std::to_string(empties.size()) + "\"/>";
    }
    const std::string vast = test::boundFormArchive(1, empties);
    const DocxFormTemplate vastForm = DocxFormEngine::load(vast, "vast.docx");
    ASSERT_EQ(vastForm.fields.size(), 1u);
    const std::string vastBytes =
        DocxFormEngine::filledDocxData(vastForm, {vastForm.fields[0].withValue("New")});
    // The bound part is left as it was, yet both places in the document show the new value.
    EXPECT_EQ(paragraphTexts(partOf(vastBytes, "word/document.xml")),
              (std::vector<std::string>{"Client: New", "Signed for New"}));
    // Compared whole, not printed: ten megabytes.
    EXPECT_TRUE(partOf(vastBytes, "customXml/item1.xml") == partOf(vast, "customXml/item1.xml"));
}

// Controls bound to one custom XML node: one field; filling it writes the node and every bound
// control, in the body and the header, each keeping its binding.
TEST(DocxDataBinding, FillingABoundControlWritesItsNodeAndEveryControlBoundToIt)
{
    const std::string archive = test::boundClientFormArchive();
    const DocxFormTemplate form = DocxFormEngine::load(archive, "bound.docx");
    // The body holds two bound controls and the header one, but they share a node and so make a
    // single field.
    ASSERT_EQ(namesAndValues(form),
              (std::vector<std::pair<std::string, std::string>>{{"Client", "Old Client Ltd"}}));

    const std::string bytes =
        DocxFormEngine::filledDocxData(form, {form.fields[0].withValue("New Client & Co")});
    const std::string document = partOf(bytes, "word/document.xml");
    const std::string header = partOf(bytes, "word/header1.xml");
    const std::string item = partOf(bytes, "customXml/item1.xml");
    // The ampersand is typed plain and must be escaped in the body, the header and the custom XML
    // part alike.
    EXPECT_EQ(paragraphTexts(document),
              (std::vector<std::string>{"Client: New Client &amp; Co",
                                        "Signed for New Client &amp; Co"}));
    EXPECT_EQ(paragraphTexts(header), (std::vector<std::string>{"Client: New Client &amp; Co"}));
    // The counts show that the controls keep their bindings. Word shows the bound node's value on
    // opening, so the node has to hold the new text too.
    EXPECT_EQ(occurrences(document, "<w:dataBinding "), 2u);
    EXPECT_EQ(occurrences(header, "<w:dataBinding "), 1u);
    EXPECT_EQ(occurrences(item, "<client>New Client &amp; Co</client>"), 1u);
    // A neighbouring node in the same part, and the part that describes it, must come through
    // unchanged.
    EXPECT_EQ(occurrences(item, "<ref>R-7</ref>"), 1u);
    EXPECT_EQ(occurrences(item, "Old Client"), 0u);
    EXPECT_EQ(partOf(bytes, "customXml/itemProps1.xml"),
              partOf(archive, "customXml/itemProps1.xml"));

    // Loaded again, the form reads as it was written.
    const DocxFormTemplate reread = DocxFormEngine::load(bytes, "filled.docx");
    EXPECT_EQ(namesAndValues(reread),
              (std::vector<std::pair<std::string, std::string>>{{"Client", "New Client & Co"}}));

    // Given the value it holds, nothing changes.
    EXPECT_EQ(DocxFormEngine::filledDocxData(form, form.fields),
              DocxPackage::fromArchive(archive).serializedData());
}

// The binding names a store item that the test does not put into the archive. The typed value
// still goes into the control's text, so the field counts as placed, but there is no node to
// write, so its id is listed in unboundFieldIDs. The two lists answer different questions: whether
// the value is in the document, and whether it reached the bound data.
TEST(DocxDataBinding, AControlWhoseNodeIsNotThereHoldsTheValueAndIsNamed)
{
    const std::string unbound =
        R"(<w:dataBinding w:xpath="/ns0:a[1]/ns0:b[1]" w:prefixMappings="xmlns:ns0='urn:x'" )"
        R"(w:storeItemID="{00000000-0000-0000-0000-000000000001}"/>)";
    const DocxFormTemplate form = loadBody(para(sdt(alias("Ref") + unbound, run("old"))));
    const auto filled = DocxFormEngine::filledDocx(form, {form.fields[0].withValue("new")});
    const std::string document = partOf(filled.data, "word/document.xml");
    EXPECT_EQ(paragraphTexts(document), (std::vector<std::string>{"new"}));
    // The binding stays in the markup even though no node answers to it.
    EXPECT_EQ(occurrences(document, "w:dataBinding"), 1u);
    EXPECT_TRUE(filled.unplacedFieldIDs.empty());
    EXPECT_EQ(filled.unboundFieldIDs, std::vector<std::string>{form.fields[0].id});
}

// A profile writes only into an empty place whose own label names the value whole; another
// party's place takes nothing, a label naming the value in part or a place holding a value gets
// a proposal, and a one-word label never stands for a longer alias that holds it.
TEST(DocxProfileFill, ALabelNamesAValueOnlyWholeAndNothingIsOverwritten)
{
    struct Case {
        std::string label;
        // What the place holds before the fill; a value here must survive it.
        std::string loaded;
        std::string written;  // the value after the fill
        std::string proposed; // empty: none
    };
    // "Item name" and "Trading name" both get "Ada Lovelace" only as a proposal, the first because
    // the label names more than the value, the second because the place is already filled. "Type"
    // stays empty without a proposal although the profile holds an entity_type. "State" is
    // written, while "Region" only gets the same value proposed.
    const std::vector<Case> cases = {
        {"Name", "", "Ada Lovelace", ""},
        {"Full name:", "", "Ada Lovelace", ""},
        {"ZIP Code", "", "94110", ""},
        {"Email", "old@example.com", "old@example.com", "ada@example.com"},
        {"Trading name", "Acme Widgets Ltd", "Acme Widgets Ltd", "Ada Lovelace"},
        {"Item name", "", "", "Ada Lovelace"},
        {"Spouse's name", "", "", ""},
        {"Name of employer", "", "", ""},
        {"Emergency contact name", "", "", ""},
        {"Code", "", "", ""},
        {"Post", "", "", ""},
        {"Status", "", "", ""},
        {"Type", "", "", ""},
        {"Account", "", "", ""},
        // On a Word form a region is a sales region or a territory as often as a state.
        {"State", "", "CA", ""},
        {"Region", "", "", "CA"},
    };
    std::vector<DocxFormField> fields;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The id is the row's number, and the checks on f0, f6 and f9 at the end depend on it. A
        // case added higher up moves those ids to other labels.
        fields.push_back(
            {"f" + std::to_string(i), Kind::placeholder, cases[i].label, cases[i].loaded, false});
    }
    // Holds values that no row may receive, such as alien_number and tax_residency, so a match
    // that is too loose shows up as a written value or a proposal.
    const FormProfileValueSet profile{{{"full_name", "Ada Lovelace"},
                                       {"zip", "94110"},
                                       {"email", "ada@example.com"},
                                       {"tax_residency", "U.S. resident"},
                                       {"entity_type", "LLC"},
                                       {"alien_number", "A123456789"},
                                       {"state", "CA"}}};
    const DocxFormEngine::DocxProfileFill fill = DocxFormEngine::profileFill(fields, profile, {});
    // The fill gives back all the fields in their order, including those it did not change, which
    // lets the loop pair them with the cases by index.
    ASSERT_EQ(fill.fields.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        EXPECT_EQ(fill.fields[i].value, cases[i].written);
        // Proposals are a separate list that covers only some fields, so they are looked up by id.
        // None found counts as an empty string, which is how the cases write it.
        const auto proposal = std::find_if(fill.proposals.begin(), fill.proposals.end(),
                                           [&](const DocxFormEngine::DocxProfileProposal& p) {
                                               return p.fieldID == fields[i].id;
                                           });
        EXPECT_EQ(proposal == fill.proposals.end() ? "" : proposal->value, cases[i].proposed);
    }
    // The batch's suggestions read labels the same way: another party's place has none.
    const auto mappings = DocxFormEngine::suggestProfileMappings(fields);
    // f6 is "Spouse's name" and f9 is "Code".
    EXPECT_FALSE(mappings.contains("f6"));
    EXPECT_FALSE(mappings.contains("f9"));
    EXPECT_EQ(mappings.at("f0"), "full_name");
}

// Puts controls with different markup into one document and follows them through loading, filling
// and loading again. What a place is, and how a value is written into it, has to come from its
// markup: date format, placeholder reference, multi-line setting, gallery or lock.
TEST(DocxSmallerFaults, ControlsKnownByTheirMarkup)
{
    const std::string placeholderStyle = R"(<w:rPr><w:rStyle w:val="PlaceholderText"/></w:rPr>)";
    // The control using this has no w:showingPlcHdr, so the reference to the default placeholder
    // and the run's style are what marks its German prompt as no value.
    const std::string reference =
        R"(<w:placeholder><w:docPart w:val="DefaultPlaceholder_-1854013440"/></w:placeholder>)";
    // Two controls share this element, so both begin with the same w:fullDate, and the export can
    // show what becomes of it with a date typed and without one.
    const std::string date = R"(<w:date w:fullDate="2020-01-02T00:00:00Z">)"
                             R"(<w:dateFormat w:val="dd.MM.yyyy"/><w:lid w:val="de-DE"/></w:date>)";
    const std::string underlinedTab = R"(<w:r><w:rPr><w:u w:val="single"/></w:rPr><w:tab/></w:r>)";
    const DocxFormTemplate form = loadBody(
        para(sdt(alias("Since") + date, run("02.01.2020"))) +
        para(sdt(alias("Until") + date, run("02.01.2020"))) +
        para(sdt(reference + alias("Ort"),
                 "<w:r>" + placeholderStyle +
                     "<w:t>Klicken oder tippen Sie hier, um Text einzugeben.</w:t></w:r>")) +
        para(sdt(alias("Website"), run("www.") + run("example") + run(".com"))) +
        para(sdt(alias("Address") + R"(<w:text w:multiLine="1"/>)", run("x"))) +
        para(sdt(alias("Initials") + "<w:text/>", run("y"))) +
        sdt(R"(<w:docPartObj><w:docPartGallery w:val="Table of Contents"/>)"
            R"(<w:docPartUnique/></w:docPartObj>)",
            para(run("Contents")) + para(run("Name: ____"))) +
        para(sdt(alias("Reference") + R"(<w:lock w:val="contentLocked"/>)", run("REF-1"))) +
        para(run("Title: ") + underlinedTab + run(" Dept: ") + underlinedTab));
    const std::vector<std::pair<std::string, std::string>> loaded = {{"Since", "02.01.2020"},
                                                                     {"Until", "02.01.2020"},
                                                                     {"Ort", ""},
                                                                     {"Website", "www.example.com"},
                                                                     {"Address", "x"},
                                                                     {"Initials", "y"},
                                                                     {"Title", ""},
                                                                     {"Dept", ""}};
    // Two places are absent: the blank inside the table of contents block and the control with
    // locked content. The two underlined tabs come last, after the controls.
    ASSERT_EQ(namesAndValues(form), loaded);

    // One value per loaded field, in the same order. The website is given the value it already
    // holds, and "A\nB" goes to a control that does not allow several lines.
    const std::vector<std::string> typed = {
        "17.03.2024", "soon", "Berlin",  "www.example.com", "1 Main St\nSpringfield",
        "A\nB",       "Dr",   "Research"};
    std::vector<DocxFormField> fields;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        fields.push_back(form.fields[i].withValue(typed[i]));
    }
    const std::string document =
        partOf(DocxFormEngine::filledDocxData(form, fields), "word/document.xml");
    // The date the text names, or none where the text is no date.
    EXPECT_EQ(occurrences(document, R"(w:fullDate="2024-03-17T00:00:00Z")"), 1u);
    // "17.03.2024" read as dd.MM.yyyy gives the one date left. "soon" is no date, so the second
    // control loses its attribute rather than keeping the date of the old text.
    EXPECT_EQ(occurrences(document, "w:fullDate="), 1u);
    // The prompt goes when a value is typed, and so does its style, which would otherwise show the
    // value as a placeholder.
    EXPECT_EQ(occurrences(document, "Klicken"), 0u);
    EXPECT_EQ(occurrences(document, "PlaceholderText"), 0u);
    // Several lines where the control takes them, one line where it does not.
    EXPECT_EQ(occurrences(document, "1 Main St</w:t><w:br/>"), 1u);
    // The line break became a space in the control that takes one line only.
    EXPECT_EQ(occurrences(document, ">A B<"), 1u);
    EXPECT_EQ(occurrences(document, "REF-1"), 1u);
    const DocxFormTemplate reread =
        DocxFormEngine::load(DocxFormEngine::filledDocxData(form, fields), "filled.docx");
    // Six fields instead of eight: with text in them, the two underlined runs are no longer
    // blanks. Their values are checked in the paragraph's text below.
    const std::vector<std::pair<std::string, std::string>> written = {
        {"Since", "17.03.2024"},
        {"Until", "soon"},
        {"Ort", "Berlin"},
        {"Website", "www.example.com"},
        {"Address", "1 Main St\nSpringfield"},
        {"Initials", "A B"}};
    EXPECT_EQ(namesAndValues(reread), written);
    const auto texts = paragraphTexts(document);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Title: Dr Dept: Research"), texts.end());
}

// A value typed into a control holding a field result takes the field's place: left a field,
// Word and LibreOffice would compute the old result again on open. A control left alone keeps
// its field.
TEST(DocxFieldResults, AValueTypedOverAFieldResultIsNeverRecomputed)
{
    // A complex field is marked by separate runs for its begin, its separator and its end; this
    // builds one of them.
    const auto fieldRun = [](std::string_view type) {
        return R"(<w:r><w:fldChar w:fldCharType=")" + std::string(type) + R"("/></w:r>)";
    };
    // The shown result is the run between the separate and end marks. The instruction before it is
    // not text of the document, so the loaded value is the date alone.
    const std::string dateField = fieldRun("begin") +
                                  R"(<w:r><w:instrText xml:space="preserve"> DATE \@ "M/d/yyyy" )"
                                  "</w:instrText></w:r>" +
                                  fieldRun("separate") + run("12/18/2026") + fieldRun("end");
    // The simple form of a field is one element wrapped around its result, with the instruction in
    // an attribute.
    const std::string propertyField =
        R"(<w:fldSimple w:instr=" DOCPROPERTY  Company  \* MERGEFORMAT ">)" + run("Acme Ltd") +
        "</w:fldSimple>";
    struct Case {
        std::string name;
        std::string control;
        std::string loaded;
    };
    // In the last case the field is only part of the control's text. Its value is the whole text,
    // "For Acme Ltd", and typing replaces all of it.
    const std::vector<Case> cases = {
        {"a DATE field", sdt(alias("Signed on"), dateField), "12/18/2026"},
        {"a DOCPROPERTY result", sdt(alias("Company"), propertyField), "Acme Ltd"},
        {"a field among other text", sdt(alias("Company"), run("For ") + propertyField),
         "For Acme Ltd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocxFormTemplate form = loadBody(para(run("Line: ") + c.control));
        ASSERT_EQ(form.fields.size(), 1u);
        EXPECT_EQ(form.fields[0].value, c.loaded);

        const auto filled = DocxFormEngine::filledDocx(form, {form.fields[0].withValue("Typed")});
        EXPECT_TRUE(filled.unplacedFieldIDs.empty());
        const std::string document = partOf(filled.data, "word/document.xml");
        // Looks for the marks of both field forms, so that a fill which drops only some of a
        // field's runs is noticed.
        for (const std::string_view mark : {"<w:fldChar", "<w:instrText", "<w:fldSimple"}) {
            EXPECT_EQ(occurrences(document, mark), 0u) << mark;
        }
        EXPECT_EQ(paragraphTexts(document), std::vector<std::string>{"Line: Typed"});

        const std::string untouched =
            partOf(DocxFormEngine::filledDocxData(form, form.fields), "word/document.xml");
        // Given back the loaded values, the export must repeat the main part byte for byte, fields
        // included.
        EXPECT_EQ(untouched, form.documentXML);
    }
}

// A profile date goes into a date control in the control's own format, with the date it names
// in w:fullDate; a format it cannot write takes the value as the profile holds it.
TEST(DocxProfileFill, AProfileDateTakesTheDateControlsOwnFormat)
{
    struct Case {
        std::string format;
        std::string language;
        // The control's value after the profile fill.
        std::string written;
        std::string fullDate; // empty: none
    };
    // The third and fourth formats are both German. "10.12.1815" needs only digits, while "d. MMMM
    // yyyy" would need a German month name, so there the value stays 1815-12-10 and no w:fullDate
    // is written.
    const std::vector<Case> cases = {
        {"d MMMM yyyy", "en-GB", "10 December 1815", "1815-12-10T00:00:00Z"},
        {"dddd, MMMM d, yyyy", "en-US", "Sunday, December 10, 1815", "1815-12-10T00:00:00Z"},
        {"dd.MM.yyyy", "de-DE", "10.12.1815", "1815-12-10T00:00:00Z"},
        {"d. MMMM yyyy", "de-DE", "1815-12-10", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The element starts without w:fullDate, so one found in the export was written by the
        // fill.
        const std::string date = R"(<w:date><w:dateFormat w:val=")" + c.format +
                                 R"("/><w:lid w:val=")" + c.language + R"("/></w:date>)";
        // w:showingPlcHdr makes the prompt count as no value. Without it the control would hold
        // text, and a profile writes only into empty places.
        const DocxFormTemplate form =
            loadBody(para(sdt(alias("Date of birth") + "<w:showingPlcHdr/>" + date,
                              run("Click or tap to enter a date."))) +
                     para(run("Signed: ____")));
        ASSERT_EQ(form.fields.size(), 2u);
        FormProfileValueSet profile;
        profile.values = {{"date_of_birth", "1815-12-10"}};
        // Takes the form along with the fields, because the date format stands in the control's
        // markup and not in the field.
        const auto fill = DocxFormEngine::profileFill(form, form.fields, profile);
        ASSERT_EQ(fill.fields[0].value, c.written);

        const auto filled = DocxFormEngine::filledDocx(form, fill.fields);
        EXPECT_TRUE(filled.unplacedFieldIDs.empty());
        const std::string document = partOf(filled.data, "word/document.xml");
        // The first count wants the right date; the second allows no other one beside it. Where
        // none is expected both must be zero.
        EXPECT_EQ(occurrences(document, "w:fullDate=\"" + c.fullDate + "\""),
                  c.fullDate.empty() ? 0u : 1u);
        EXPECT_EQ(occurrences(document, "w:fullDate="), c.fullDate.empty() ? 0u : 1u);
    }
}

} // namespace
} // namespace orvane
