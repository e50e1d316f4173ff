/*
 * Checks end to end that a form made by another program survives being loaded, filled and read
 * back. A Python script run as a child process makes the form, and for the second writer soffice
 * converts that same file, so both passes answer to one table of expected fields. Copies of the
 * loaded fields, carrying values, go to writeFilledDocx, and the output is loaded again and
 * compared with the first template. Blanks that are no longer fields after filling are looked up
 * among the paragraph texts instead. A missing tool skips or shortens the test rather than failing
 * it.
 */
#include "core/docx/DocxFormEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "core/docx/detail/DocxMarkup.h"
#include "support/DocxFixtureBuilder.h"
#include "support/TempDir.h"
#include "support/ZipFixtureBuilder.h"

namespace orvane {
namespace {

using DocxFormEngine::detail::elementSpans;
using DocxFormEngine::detail::textContent;

// The check is shell text and goes in unquoted, so it may hold arguments or a builtin such as
// command -v. Only the exit code counts; both output streams are dropped to keep the test log
// clear.
bool hasTool(const std::string& check)
{
    return test::runCommand(check + " >/dev/null 2>&1").exitCode == 0;
}

// The form python-docx writes, as it wrote it, or as LibreOffice writes it again.
std::filesystem::path madeForm(const test::TempDir& dir, std::string_view writer)
{
    const auto script = dir.write("make_form.py", test::everyBlankFormScript());
    const auto made = dir / "python-docx.docx";
    const auto python = test::runCommand("/usr/bin/python3 " + test::shellQuoted(script.string()) +
                                         " " + test::shellQuoted(made.string()));
    // The function returns a path, and the ASSERT macros of GoogleTest work only in functions
    // returning void, so a failed script is recorded here and the path is still returned.
    EXPECT_EQ(python.exitCode, 0) << python.output;
    if (writer == "python-docx") {
        return made;
    }
    const auto out = dir / "libreoffice";
    // A profile of its own inside the temporary folder keeps the conversion apart from the
    // settings of the user, and from an soffice already running on them.
    const auto soffice = test::runCommand(
        "soffice --headless -env:UserInstallation=file://" + (dir / "profile").string() +
        " --convert-to 'docx:MS Word 2007 XML' --outdir " + test::shellQuoted(out.string()) + " " +
        test::shellQuoted(made.string()));
    EXPECT_EQ(soffice.exitCode, 0) << soffice.output;
    // soffice names its output after the input file, so the converted form is again
    // python-docx.docx, only in the other folder.
    return out / "python-docx.docx";
}

std::vector<std::string> paragraphTexts(std::string_view document)
{
    std::vector<std::string> texts;
    for (const auto& span : elementSpans(document, "w:p")) {
        texts.push_back(textContent(document.substr(span.offset, span.length)));
    }
    return texts;
}

// A form with every kind of blank, made by another program, filled and read back: every typed
// value at its place, every control left alone as it was.
TEST(DocxFormEngine, FormsOfOtherWritersKeepEveryValueAndUntouchedControl)
{
    if (!hasTool("/usr/bin/python3 -c 'import docx'")) {
        GTEST_SKIP() << "python3-docx is not installed";
    }
    for (const std::string_view writer : {"python-docx", "LibreOffice"}) {
        SCOPED_TRACE(writer);
        if (writer == "LibreOffice" && !hasTool("command -v soffice")) {
            std::cout << "LibreOffice (soffice) is not installed; its form is left out\n";
            continue;
        }
        const test::TempDir dir;
        const DocxFormTemplate form = DocxFormEngine::load(madeForm(dir, writer));

        struct Expected {
            DocxFormFieldKind kind;
            std::string loaded;
            std::optional<std::string> typed; // none: left alone
        };
        using Kind = DocxFormFieldKind;
        // Rows are matched to fields by index, so they must stand in the order in which load lists
        // the fields: seven controls first, then ten blanks.
        const std::vector<Expected> expected = {
            {Kind::contentControlText, "Ada Lovelace", std::nullopt},
            {Kind::contentControlText, "", "Addy"},
            {Kind::contentControlText, "", std::nullopt},
            {Kind::contentControlDropdown, "", "Green"},
            {Kind::contentControlCheckbox, "Yes", std::nullopt},
            {Kind::contentControlCheckbox, "", "Yes"},
            {Kind::contentControlCheckbox, "", std::nullopt},
            {Kind::placeholder, "", "ada@example.com"},
            {Kind::placeholder, "", "Analytical & Co"},
            {Kind::underline, "", "Ada"},
            {Kind::underline, "", "Grace"},
            {Kind::underline, "", "A. Lovelace"},
            {Kind::tableBlank, "", "London"},
            {Kind::tableBlank, "", "R-1"},
            {Kind::tableBlank, "", "R-2"},
            // Underlined cells: one field each, the value in the underlined run.
            {Kind::tableBlank, "", "4"},
            {Kind::tableBlank, "", "F-9"},
        };
        // This must stop the test when it fails, because the loop below indexes both lists with
        // one counter.
        ASSERT_EQ(form.fields.size(), expected.size());
        std::vector<DocxFormField> fields;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(form.fields[i].id);
            EXPECT_EQ(form.fields[i].kind, expected[i].kind);
            EXPECT_EQ(form.fields[i].value, expected[i].loaded);
            // A control that is left alone is still handed over, with the value it was loaded
            // with: "Ada Lovelace" goes back in as "Ada Lovelace", and its markup is compared
            // after the read-back.
            fields.push_back(
                form.fields[i].withValue(expected[i].typed.value_or(expected[i].loaded)));
        }

        const auto output = dir / "filled.docx";
        DocxFormEngine::writeFilledDocx(form, fields, output);
        const DocxFormTemplate reread = DocxFormEngine::load(output);

        // Only the controls are left to fill; each holds what was typed or what it held.
        ASSERT_EQ(reread.fields.size(), 7u);
        // Seven is the three text controls, the drop-down and the three check boxes that open the
        // table above, so index i means the same place in both templates and in fields.
        for (std::size_t i = 0; i < 7; ++i) {
            const DocxFormField& field = reread.fields[i];
            SCOPED_TRACE(field.id);
            EXPECT_EQ(field.id, form.fields[i].id);
            EXPECT_EQ(field.value, fields[i].value);
            if (!expected[i].typed) {
                // Equal values would not show that a control was rewritten with the same text, so
                // the markup kept in the two anchors is compared too.
                EXPECT_EQ(reread.anchors.at(field.id).original, form.anchors.at(field.id).original);
            }
        }
        // The blanks, in document order.
        const auto texts = paragraphTexts(reread.documentXML);
        std::vector<std::string> wanted = {"Email: ada@example.com",
                                           "Company: Analytical & Co",
                                           "Applicant",
                                           "Name: Ada",
                                           "Co-applicant",
                                           "Name: Grace",
                                           "Signature: A. Lovelace"};
        for (const std::string cell : {"City", "London", "Reference", "R-1", "Reference", "R-2",
                                       "Phone", "4", "Fax", "F-9"}) {
            wanted.push_back(cell);
        }
        // Each search goes on from the last hit, which is what checks the order: the second
        // "Reference" is looked for from "R-1" onwards. A hit is not stepped over, so two equal
        // neighbours in the list would match one paragraph. After a miss the iterator stays at the
        // end and the texts that follow are reported too.
        auto at = texts.begin();
        for (const std::string& text : wanted) {
            at = std::find(at, texts.end(), text);
            EXPECT_NE(at, texts.end()) << text;
        }
    }
}

} // namespace
} // namespace orvane
