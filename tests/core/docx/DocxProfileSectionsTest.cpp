#include "core/docx/DocxFormEngine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/DocxFixtureBuilder.h"
#include "support/ShellCommand.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

using Kind = DocxFormFieldKind;

using test::wml::para;
using test::wml::run;

std::string heading(std::string_view text, int level)
{
    return para(run(text),
                R"(<w:pPr><w:pStyle w:val="Heading)" + std::to_string(level) + R"("/></w:pPr>)");
}

std::string cell(std::string_view content, std::string_view properties = {})
{
    return "<w:tc>" + std::string(properties) + para(content) + "</w:tc>";
}

std::string table(std::string_view rows)
{
    return "<w:tbl><w:tblPr/>" + std::string(rows) + "</w:tbl>";
}

std::string row(std::string_view cells)
{
    return "<w:tr>" + std::string(cells) + "</w:tr>";
}

// The value each place holds after the profile, and the value offered for it (empty: none).
struct Outcome {
    std::string label;
    std::string written;
    std::string proposed;
};

std::vector<Outcome> outcomes(const DocxFormTemplate& form, const FormProfileValueSet& profile)
{
    const DocxFormEngine::DocxProfileFill fill =
        DocxFormEngine::profileFill(form, form.fields, profile);
    std::vector<Outcome> found;
    for (const DocxFormField& field : fill.fields) {
        const auto proposal = std::find_if(
            fill.proposals.begin(), fill.proposals.end(),
            [&](const DocxFormEngine::DocxProfileProposal& p) { return p.fieldID == field.id; });
        found.push_back({field.displayName, field.value,
                         proposal == fill.proposals.end() ? "" : proposal->value});
    }
    return found;
}

void expectOutcomes(const std::vector<Outcome>& found, const std::vector<Outcome>& wanted)
{
    ASSERT_EQ(found.size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + " " + wanted[i].label);
        EXPECT_EQ(found[i].label, wanted[i].label);
        EXPECT_EQ(found[i].written, wanted[i].written);
        EXPECT_EQ(found[i].proposed, wanted[i].proposed);
    }
}

const FormProfileValueSet profile{{{"full_name", "Ada Lovelace"},
                                   {"email", "ada@example.com"},
                                   {"phone", "555-0100"},
                                   {"city", "London"},
                                   {"state", "CA"},
                                   {"zip", "94110"},
                                   {"tax_residency", "U.S. resident"},
                                   {"entity_type", "LLC"},
                                   {"alien_number", "A123456789"}}};

// A heading says whose the places under it are: a styled heading holds until the next one of its
// level or higher, a bold line below it until the next heading, a table's one-cell row over the
// rows below it in that table. A document's title is no section.
TEST(DocxProfileSections, APlaceUnderAnotherPartysHeadingTakesNothing)
{
    const std::string blank = "______";
    const std::string body =
        para(run("Supplier form"), R"(<w:pPr><w:pStyle w:val="Title"/></w:pPr>)") +
        para(run("Name: " + blank)) + heading("Emergency contact", 1) +
        para(run("Name: " + blank + "!")) + heading("Address", 2) +
        para(run("City: " + blank + "!")) + heading("Applicant", 1) +
        para(run("Email: " + blank + "!")) + para(run("Employer", true)) +
        para(run("Phone: " + blank + "!")) + heading("Contact", 2) +
        para(run("Phone: " + blank + "!!")) +
        table(row(cell(run("Seller"), R"(<w:tcPr><w:gridSpan w:val="2"/></w:tcPr>)")) +
              row(cell(run("Name")) + cell("")) + row(cell(run("Buyer"))) +
              row(cell(run("Email")) + cell(""))) +
        table(row(cell(run("ZIP Code")) + cell("")));
    const DocxFormTemplate form = DocxFormEngine::load(test::docxArchive(body), "form.docx");
    expectOutcomes(outcomes(form, profile), {
                                                {"Name", "Ada Lovelace", ""},
                                                {"Name", "", ""}, // emergency contact
                                                {"City", "", ""}, // its address
                                                {"Email", "ada@example.com", ""},
                                                {"Phone", "", ""}, // the bold "Employer"
                                                {"Phone", "555-0100", ""},
                                                {"Name", "", ""},  // the seller
                                                {"Email", "", ""}, // the buyer
                                                {"ZIP Code", "94110", ""},
                                            });
    // The sheet's sensitivity check reads the same sections.
    const auto mappings = DocxFormEngine::suggestProfileMappings(form, form.fields);
    EXPECT_TRUE(mappings.contains(form.fields[0].id));
    EXPECT_FALSE(mappings.contains(form.fields[1].id));
}

// Every label of a supplier form a user met, on the form python-docx writes: a label names a
// value only whole, another party's place or section takes nothing, a held value is only
// proposed over.
TEST(DocxProfileSections, LabelsOfAFormMadeByPythonDocxPairWithTheirOwnValues)
{
    if (test::runCommand("/usr/bin/python3 -c 'import docx' >/dev/null 2>&1").exitCode != 0) {
        GTEST_SKIP() << "python3-docx is not installed";
    }
    const test::TempDir dir;
    const auto script = dir.write("make_form.py", test::profileLabelsFormScript());
    const auto made = dir / "supplier.docx";
    const auto python = test::runCommand("/usr/bin/python3 " + test::shellQuoted(script.string()) +
                                         " " + test::shellQuoted(made.string()));
    ASSERT_EQ(python.exitCode, 0) << python.output;
    const DocxFormTemplate form = DocxFormEngine::load(made);
    expectOutcomes(outcomes(form, profile),
                   {
                       {"Trading name", "Acme Widgets Ltd", "Ada Lovelace"},
                       {"Name", "Ada Lovelace", ""},
                       {"Item name", "", "Ada Lovelace"},
                       {"Spouse's name", "", ""},
                       {"Name of employer", "", ""},
                       {"Emergency contact name", "", ""},
                       {"Code", "", ""},
                       {"Post", "", ""},
                       {"Status", "", ""},
                       {"Type", "", ""},
                       {"Region", "", "CA"},
                       {"Account", "", ""},
                       {"Name", "", ""},  // under "Emergency contact"
                       {"Phone", "", ""}, // under "Emergency contact"
                       {"Email", "", ""}, // under the bold "Employer"
                       {"City", "London", ""},
                       {"Name", "", ""},  // the "Seller" row's
                       {"Email", "", ""}, // the "Seller" row's
                       {"ZIP Code", "94110", ""},
                   });
    EXPECT_EQ(form.fields[0].kind, Kind::contentControlText);
}

} // namespace
} // namespace orvane
