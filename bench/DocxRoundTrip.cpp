// Writes the Word forms of the tests, one per shape, each as loaded and filled with a value of
// its own in every place, and a manifest of what was typed where. scripts/check-docx-round-trip
// reads them back with python-docx and renders them with LibreOffice: each value must show once,
// in its place, with nothing else changed. Not a test: it needs python-docx and LibreOffice.
//
//   orvane_docx_round_trip <output folder>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/docx/DocxFormEngine.h"
#include "core/docx/detail/DocxMarkup.h"
#include "support/DocxFixtureBuilder.h"
#include "support/ShellCommand.h"

namespace {

using namespace orvane;

using test::wml::alias;
using test::wml::para;
using test::wml::run;
using test::wml::sdt;

// The state is written twice, as w14:checked and as the character shown in the run, and both must
// come from the same flag: ticked gives 1 and U+2612, unticked gives 0 and U+2610, matching the
// two state characters declared here.
std::string box(std::string_view name, bool ticked)
{
    return sdt(std::string(alias(name)) + R"(<w14:checkbox><w14:checked w14:val=")" +
                   (ticked ? "1" : "0") +
                   R"("/><w14:checkedState w14:val="2612"/><w14:uncheckedState w14:val="2610"/>)"
                   "</w14:checkbox>",
               run(ticked ? "\u2612" : "\u2610"));
}

// The content must be whole paragraphs. It is written into both the Choice and the Fallback
// branch, of which a reader shows one, so a field inside the box stands twice in the XML though it
// is seen once.
std::string textBox(std::string_view content)
{
    const std::string inner = "<w:txbxContent>" + std::string(content) + "</w:txbxContent>";
    // Requires="wps" refers to a namespace prefix, so this markup is only valid in a document that
    // declares wps, mc, wp, a and v, as archiveOf does.
    return R"(<w:p><w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing>)"
           R"(<wp:inline><wp:extent cx="2000000" cy="600000"/><wp:docPr id="1" name="Box"/>)"
           R"(<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">)"
           "<wps:wsp><wps:spPr/><wps:txbx>" +
           inner +
           "</wps:txbx><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:inline>"
           R"(</w:drawing></mc:Choice><mc:Fallback><w:pict><v:rect style="width:160pt;height:48pt">)"
           "<v:textbox>" +
           inner + "</v:textbox></v:rect></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>";
}

// The test archive with every namespace a body of these shapes uses declared.
std::string archiveOf(std::string_view body)
{
    DocxPackage package = DocxPackage::fromArchive(test::docxArchive(body));
    // A reference into the package, so the edit below is what serializedData writes out. at()
    // throws if the archive has no such entry.
    std::string& document = package.entries.at("word/document.xml").data;
    const std::string plain = R"(xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml")";
    // The w14 declaration serves as the place to insert and is put back first, since mc:Ignorable
    // names that prefix. It must be present in exactly this spelling: otherwise find gives npos
    // and replace throws std::out_of_range.
    document.replace(
        document.find(plain), plain.size(),
        plain +
            R"( xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")"
            R"( xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape")"
            R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")"
            R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
            R"( xmlns:v="urn:schemas-microsoft-com:vml" mc:Ignorable="w14")");
    return package.serializedData();
}

// The name becomes the stem of the output files, so it must be unique among the fixtures. An empty
// archive means the form could not be made, and main skips it.
struct Fixture {
    std::string name;
    std::string archive;
};

// Runs the script with the path of the file to write as its one argument and returns that file's
// bytes. A failed run, or a file that cannot be opened, gives an empty string.
std::string madeByPython(const std::filesystem::path& folder, std::string_view name,
                         const std::string& script)
{
    const auto scriptPath = folder / (std::string(name) + ".py");
    // The unnamed stream closes at the end of this statement, so the script is fully on disk
    // before Python starts.
    std::ofstream(scriptPath) << script;
    // savedByLibreOffice builds the same "-made.docx" name to find this file, so the two must
    // change together.
    const auto made = folder / (std::string(name) + "-made.docx");
    const auto python =
        test::runCommand("/usr/bin/python3 " + test::shellQuoted(scriptPath.string()) + " " +
                         test::shellQuoted(made.string()));
    if (python.exitCode != 0) {
        std::cerr << python.output;
        return {};
    }
    std::ifstream in(made, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The python-docx form as LibreOffice writes it again.
std::string savedByLibreOffice(const std::filesystem::path& folder, std::string_view name)
{
    const auto made = folder / (std::string(name) + "-made.docx");
    // The conversion keeps the file's name, so the result needs a folder other than that of its
    // source.
    const auto out = folder / "libreoffice";
    // A profile inside the output folder keeps this run apart from a LibreOffice the user may have
    // open.
    const auto soffice = test::runCommand(
        "soffice --headless -env:UserInstallation=file://" + (folder / "lo-profile").string() +
        " --convert-to 'docx:MS Word 2007 XML' --outdir " + test::shellQuoted(out.string()) + " " +
        test::shellQuoted(made.string()) + " 2>&1");
    if (soffice.exitCode != 0) {
        std::cerr << soffice.output;
        return {};
    }
    std::ifstream in(out / made.filename(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<Fixture> fixtures(const std::filesystem::path& folder)
{
    // A blank inside deleted text. The tracked-changes form also has "Pager: ____" twice, as moved
    // from and as moved to, and a deleted table row: once the changes are accepted, only the
    // moved-to copy remains.
    const std::string deletedRun =
        R"(<w:del w:id="1" w:author="A"><w:r><w:delText>Old phone: ____</w:delText></w:r></w:del>)";
    // The stored date, 2020-01-02, and the control's text "02.01.2020" are the same day under
    // dd.MM.yyyy.
    const std::string date = R"(<w:date w:fullDate="2020-01-02T00:00:00Z">)"
                             R"(<w:dateFormat w:val="dd.MM.yyyy"/><w:lid w:val="de-DE"/></w:date>)";
    // Used twice in one paragraph, after "Title: " and after " Dept: ", so the two blanks have
    // identical markup and only their position tells them apart.
    const std::string underlinedTab = R"(<w:r><w:rPr><w:u w:val="single"/></w:rPr><w:tab/></w:r>)";
    // Goes with w:showingPlcHdr in the "Ort" control, which marks the content as a prompt and not
    // as a value someone entered.
    const std::string placeholderRun =
        R"(<w:r><w:rPr><w:rStyle w:val="PlaceholderText"/></w:rPr>)"
        "<w:t>Klicken oder tippen Sie hier, um Text einzugeben.</w:t></w:r>";
    // Several forms repeat or split text on purpose: "Website" spreads one value over three runs,
    // while blanks-and-tables has the same "Name: ______" paragraph twice and {{Email}} twice in
    // one paragraph.
    std::vector<Fixture> made = {
        {"token-in-control",
         archiveOf(para(sdt(alias("Greeting"), run("Dear {{Name}}, welcome."))) +
                   para(run("From {{Sender}}")) +
                   para(run("Client: ") + sdt(alias("Client"), run("{{client_name}}"))))},
        {"tracked-changes",
         archiveOf(
             para(deletedRun + R"(<w:ins w:id="2" w:author="A">)" + run("Fax: ____") + "</w:ins>") +
             R"(<w:p><w:moveFromRangeStart w:id="4" w:name="move1"/><w:moveFrom w:id="5">)" +
             run("Pager: ____") + R"(</w:moveFrom><w:moveFromRangeEnd w:id="4"/></w:p>)" +
             para(run("Email: ____")) +
             R"(<w:p><w:moveToRangeStart w:id="6" w:name="move1"/><w:moveTo w:id="7">)" +
             run("Pager: ____") + R"(</w:moveTo><w:moveToRangeEnd w:id="6"/></w:p>)" +
             "<w:tbl><w:tr><w:tc>" + para(run("Name")) + "</w:tc><w:tc><w:p/></w:tc></w:tr>" +
             R"(<w:tr><w:trPr><w:del w:id="8" w:author="A"/></w:trPr><w:tc>)" + para(run("Gone")) +
             "</w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>")},
        {"bound-client", test::boundClientFormArchive()},
        {"smaller-shapes",
         archiveOf(
             para(sdt(alias("Since") + date, run("02.01.2020"))) +
             para(sdt(R"(<w:showingPlcHdr/>)" + alias("Ort"), placeholderRun)) +
             para(sdt(alias("Website"), run("www.") + run("example") + run(".com"))) +
             para(sdt(alias("Address") + R"(<w:text w:multiLine="1"/>)", run("x"))) +
             sdt(R"(<w:docPartObj><w:docPartGallery w:val="Table of Contents"/>)"
                 R"(</w:docPartObj>)",
                 para(run("Contents"))) +
             para(sdt(alias("Reference") + R"(<w:lock w:val="contentLocked"/>)", run("REF-1"))) +
             para(run("Title: ") + underlinedTab + run(" Dept: ") + underlinedTab))},
        {"blanks-and-tables",
         archiveOf(para(run("Name: ______")) + para(run("Name: ______")) +
                   para(run("Email: {{Email}} and again {{Email}}")) + para(run("[Company]")) +
                   "<w:tbl><w:tr><w:tc>" + para(run("City")) + "</w:tc><w:tc><w:p/></w:tc><w:tc>" +
                   para(run("Code")) + "</w:tc><w:tc>" + para(run("____")) +
                   "</w:tc></w:tr></w:tbl>" + para(run("Member ") + box("Member", false)))},
        {"text-box", archiveOf(para(run("Phone: ____")) +
                               textBox(para(run("Name: ______")) +
                                       para(sdt(alias("Email"), run("old@example.com")))))},
        {"libreoffice-style", archiveOf(test::libreOfficeStyleFormBody())},
    };
    made.push_back({"python-docx-every-blank",
                    madeByPython(folder, "every-blank", test::everyBlankFormScript())});
    // Must follow the push above, which leaves every-blank-made.docx in the folder for LibreOffice
    // to convert.
    made.push_back({"libreoffice-every-blank", savedByLibreOffice(folder, "every-blank")});
    made.push_back({"python-docx-supplier",
                    madeByPython(folder, "supplier", test::profileLabelsFormScript())});
    return made;
}

// A value of the place's own kind that no other place and no text of the form holds.
std::string valueFor(const DocxFormTemplate& form, const DocxFormField& field, std::size_t n)
{
    switch (field.kind) {
    case DocxFormFieldKind::contentControlCheckbox:
        // The opposite of the loaded state, so that a filling which left the box alone would show.
        return DocxFormEngine::detail::checkboxValue(field.value) ? "Off" : "Yes";
    case DocxFormFieldKind::contentControlDate:
        // Written in the dd.MM.yyyy form of the date control above; 17 can only be a day, so a
        // swap of day and month cannot pass unnoticed.
        return "17.03.2024";
    case DocxFormFieldKind::contentControlDropdown: {
        // The choices are read from the control's own markup and the last one is taken. A control
        // without any gets a numbered text instead, as back() needs a list that is not empty.
        const auto items = DocxFormEngine::detail::listItems(form.anchors.at(field.id).original);
        return items.empty() ? "Zq" + std::to_string(n) : items.back();
    }
    default:
        break;
    }
    std::string value = "Zq" + std::to_string(n) + "x";
    // Chosen by label, not by kind: the control aliased "Address" in smaller-shapes is declared
    // with w:multiLine="1".
    if (field.displayName == "Address") {
        value += "\nZq" + std::to_string(n) + "y"; // a value of two lines
    }
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: orvane_docx_round_trip <output folder>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    nlohmann::json manifest = nlohmann::json::array();
    // Counts on across all forms and is raised before use, so the first field gets 1 and no number
    // comes back in a later form.
    std::size_t n = 0;
    for (const Fixture& fixture : fixtures(folder)) {
        // A form that could not be made is reported and left out of the manifest; the others are
        // still written.
        if (fixture.archive.empty()) {
            std::cerr << fixture.name << ": not made\n";
            continue;
        }
        const auto original = folder / (fixture.name + ".docx");
        // The stream closes with this statement, which matters because load reads the same file
        // back from its path on the next line.
        std::ofstream(original, std::ios::binary) << fixture.archive;
        const DocxFormTemplate form = DocxFormEngine::load(original);
        std::vector<DocxFormField> fields;
        nlohmann::json placed = nlohmann::json::array();
        for (const DocxFormField& field : form.fields) {
            const std::string value = valueFor(form, field, ++n);
            fields.push_back(field.withValue(value));
            const DocxFieldAnchor& anchor = form.anchors.at(field.id);
            // Looked up in the anchor's own markup. The manifest carries the flag, and a bound
            // field is listed with no fallback copies.
            const bool isBound = anchor.original.find("<w:dataBinding") != std::string::npos;
            // A token fills every copy of its text.
            std::size_t tokenCopies = 0;
            if (anchor.kind == DocxFieldAnchor::Kind::token) {
                // Counts the places where the token's text stands in the document, then takes off
                // the field's own: a token found twice gives 1. The text must occur at least once,
                // since the count is unsigned.
                for (auto at = form.documentXML.find(anchor.original); at != std::string::npos;
                     at = form.documentXML.find(anchor.original, at + 1)) {
                    ++tokenCopies;
                }
                --tokenCopies;
            }
            // Holds both the value found on loading and the one typed, so a reader of the manifest
            // can tell what should have gone and what should have come.
            placed.push_back({{"id", field.id},
                              {"kind", Json(field.kind)},
                              {"label", field.displayName},
                              {"loaded", field.value},
                              {"value", value},
                              {"isBound", isBound},
                              {"tokenCopies", tokenCopies},
                              {"fallbackCopies", isBound ? 0 : anchor.copies.size()}});
        }
        // Fields the filling found no place for come back by ID beside the bytes and go into the
        // manifest as "unplaced".
        const DocxFormEngine::DocxFilledDocument filled = DocxFormEngine::filledDocx(form, fields);
        const auto output = folder / (fixture.name + "-filled.docx");
        std::ofstream(output, std::ios::binary) << filled.data;
        manifest.push_back({{"name", fixture.name},
                            {"original", original.string()},
                            {"filled", output.string()},
                            {"fields", placed},
                            {"unplaced", filled.unplacedFieldIDs}});
    }
    // Written once, after the last form. Its paths start with the folder as given on the command
    // line, so a relative argument gives relative paths.
    std::ofstream(folder / "manifest.json") << manifest.dump(2);
    // Skipped forms are not counted: with all ten made this says 10, and without the every-blank
    // form, which two fixtures need, it says 8. The exit code is 0 either way.
    std::cout << manifest.size() << " forms written to " << folder.string() << "\n";
    return 0;
}
