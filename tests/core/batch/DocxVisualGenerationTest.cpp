/*
 * Runs whole batches through BatchFormEngine and inspects what lands on disk and in the result
 * rows. The DOCX tests load a form from a small built archive, map its fields to the columns of a
 * shared table of two people, call generateDocx and read the written documents back. The visual
 * tests build a one-page PDF, place fields on it and call generateVisualPDF. Besides the normal
 * output, they check that values which are missing, cannot be updated or cannot be drawn are
 * reported on the row concerned. Some checks run the unzip and pdftotext commands, which must be
 * installed.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/batch/BatchFormEngine.h"
#include "core/common/FileIO.h"
#include "core/docx/DocxFormEngine.h"
#include "core/pdf/PdfDocument.h"
#include "support/DocxFixtureBuilder.h"
#include "support/PdfFixtureBuilder.h"
#include "support/PdfOutputInspector.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

using Row = BatchDataRow;

// Wraps text in a one-run paragraph. The text goes into the XML unescaped, so it must not contain
// characters such as '<' or '&'. The space attribute keeps blanks at either end from being
// dropped.
std::string para(std::string_view text)
{
    return R"(<w:p><w:r><w:t xml:space="preserve">)" + std::string(text) + "</w:t></w:r></w:p>";
}

// Shared by most tests here and never changed. The tests rely on the order of the rows, since the
// first one gives the file name 001-Ana-Lopez. "Full Name" differs from the form's label "Name",
// so the fields need a real mapping.
const BatchDataTable people{"people.csv",
                            {"Full Name", "City"},
                            {Row{{"Full Name", "Ana Lopez"}, {"City", "Zürich"}},
                             Row{{"Full Name", "Ben"}, {"City", "  Oslo  "}}}};

TEST(BatchDocxGeneration, WritesOneFilledDocumentPerRecord)
{
    const DocxFormTemplate form = DocxFormEngine::load(
        test::docxArchive(para("Name: {{Name}}") + para("City: {{City}}")), "form.docx");
    ASSERT_EQ(form.fields.size(), 2U);
    // The mappings are built from the loaded template because the field ids come from it. Only the
    // "Name" field needs another column name; the other one matches its column "City".
    std::vector<BatchFieldMapping> mappings;
    for (const DocxFormField& field : form.fields) {
        const std::string column = field.displayName == "Name" ? "Full Name" : "City";
        mappings.push_back({field.id, field.displayName, field.displayName, column, 1.0, {}});
    }

    const test::TempDir folder;
    // A merged PDF is requested, but a DOCX run makes none: no name is reported and no file
    // appears. The flag for individual PDFs is the one that makes this run keep its DOCX files.
    const auto result = BatchFormEngine::generateDocx(
        form, "people.csv", people, mappings, folder.path(),
        {.includeIndividualPDFs = true, .includeMergedPDF = true, .includeReports = true});
    ASSERT_EQ(result.rows.size(), 2U);
    EXPECT_EQ(result.generatedRows, 2);
    EXPECT_FALSE(result.mergedPDFName);
    EXPECT_FALSE(std::filesystem::exists(folder / "Merged-Batch-Output.pdf"));
    EXPECT_EQ(result.rows[0].outputFileName, "001-Ana-Lopez.docx");
    EXPECT_EQ(result.rows[0].message, "Generated");
    // Unzips the main document part to standard output, so the check reads the file as written and
    // not the engine's own view of it.
    const auto xml = test::runCommand("unzip -p '" + (folder / "001-Ana-Lopez.docx").string() +
                                      "' word/document.xml");
    EXPECT_NE(xml.output.find("Ana Lopez"), std::string::npos) << xml.output;
    EXPECT_NE(xml.output.find("Zürich"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder / "batch-report.csv"));

    // With default options both records are still processed and counted as generated, but no file
    // is kept and no output name is set.
    const test::TempDir noFiles;
    const auto counted =
        BatchFormEngine::generateDocx(form, "people.csv", people, mappings, noFiles.path(), {});
    EXPECT_EQ(counted.generatedRows, 2);
    EXPECT_FALSE(counted.rows[0].outputFileName);
    EXPECT_FALSE(std::filesystem::exists(noFiles / "001-Ana-Lopez.docx"));
}

// A record whose written DOCX, read back, lacks a value is no generated record: its row and the
// run's report name the value; the file keeps what it holds.
TEST(BatchDocxGeneration, ARecordMissingAValueSaysWhichAndIsNotGenerated)
{
    // The second paragraph has a blank made of underscores in place of a named placeholder, so its
    // field takes the name "City" from the label before it.
    DocxFormTemplate form = DocxFormEngine::load(
        test::docxArchive(para("Name: {{Name}}") + para("City: ____")), "form.docx");
    ASSERT_EQ(form.fields.size(), 2U);
    std::vector<BatchFieldMapping> mappings;
    for (const DocxFormField& field : form.fields) {
        const std::string column = field.displayName == "Name" ? "Full Name" : "City";
        mappings.push_back({field.id, field.displayName, field.displayName, column, 1.0, {}});
    }
    // The City blank's markup is no longer where the template says: its value finds no place,
    // while "City" still stands in the label.
    form.anchors.at(form.fields[1].id).offset += 1;

    // The outcome must not depend on whether files are kept: values are checked and reported even
    // when the documents are not.
    for (const bool keepsFiles : {true, false}) {
        SCOPED_TRACE(keepsFiles ? "with files" : "without files");
        const test::TempDir folder;
        const auto result = BatchFormEngine::generateDocx(
            form, "people.csv", people, mappings, folder.path(),
            {.includeIndividualPDFs = keepsFiles, .includeReports = true});
        ASSERT_EQ(result.rows.size(), 2U);
        EXPECT_EQ(result.generatedRows, 0);
        EXPECT_EQ(result.failedRows, 2);
        // Each row has just one issue, for the City field. The name was written properly, so it
        // must not be listed.
        for (const BatchRowResult& row : result.rows) {
            EXPECT_EQ(row.status, BatchRowStatus::failed);
            EXPECT_EQ(row.message, "These values are not in the written DOCX: City.");
            ASSERT_EQ(row.issues.size(), 1U);
            EXPECT_EQ(row.issues[0].fieldID, form.fields[1].id);
        }
        // The report is requested in both rounds and must carry the same sentence as the rows.
        const auto report = FileIO::readFile(folder / "batch-report.csv");
        EXPECT_NE(report.find("These values are not in the written DOCX: City."), std::string::npos)
            << report;
        // A failed record keeps its document when files were asked for, so the user can look at
        // what it holds.
        EXPECT_EQ(std::filesystem::exists(folder / "001-Ana-Lopez.docx"), keepsFiles);
    }
}

// A control bound to a node that cannot be written (its store item names no part) takes the
// value in every copy: the record is generated, and its row and the run's report say that the
// bound data was not updated.
TEST(BatchDocxGeneration, ARecordWhoseBoundDataCannotBeUpdatedSaysSo)
{
    // A control titled "Client" that shows "Old" and is bound to a custom XML node through a store
    // id. It is put into the document twice to give two copies of one value.
    const std::string control = test::wml::sdt(
        test::wml::alias("Client") +
            R"(<w:dataBinding w:xpath="/ns0:a[1]/ns0:b[1]" w:prefixMappings="xmlns:ns0='urn:x'" )"
            R"(w:storeItemID="{00000000-0000-0000-0000-000000000001}"/>)",
        test::wml::run("Old"));
    const DocxFormTemplate form = DocxFormEngine::load(
        test::docxArchive(test::wml::para(control) + test::wml::para(control)), "form.docx");
    // Two controls with the same binding count as one field, so a single mapping has to fill both.
    ASSERT_EQ(form.fields.size(), 1U);
    const std::vector<BatchFieldMapping> mappings{
        {form.fields[0].id, "Client", "Client", "Full Name", 1.0, {}}};

    const test::TempDir folder;
    const auto result =
        BatchFormEngine::generateDocx(form, "people.csv", people, mappings, folder.path(),
                                      {.includeIndividualPDFs = true, .includeReports = true});
    ASSERT_EQ(result.rows.size(), 2U);
    EXPECT_EQ(result.generatedRows, 2);
    const std::string message = "Generated. These values are in their controls, but the data the "
                                "controls are bound to could not be updated, so Word or "
                                "LibreOffice may show the earlier values: Client.";
    // Unlike the missing value in the test above, this is only a warning: the text is in the
    // document, so the status stays generated and the message starts with "Generated".
    for (const BatchRowResult& row : result.rows) {
        EXPECT_EQ(row.status, BatchRowStatus::generated);
        EXPECT_EQ(row.message, message);
        ASSERT_EQ(row.issues.size(), 1U);
        EXPECT_EQ(row.issues[0].severity, "warning");
    }
    const std::string document =
        DocxPackage::fromArchive(FileIO::readFile(folder / "001-Ana-Lopez.docx"))
            .entries.at("word/document.xml")
            .data;
    std::size_t copies = 0;
    // Counts the places where the name fills a whole text node, which the angle brackets ensure.
    // Moving on by one character after each hit keeps the loop from finding the same place again.
    for (std::size_t at = document.find(">Ana Lopez<"); at != std::string::npos;
         at = document.find(">Ana Lopez<", at + 1)) {
        ++copies;
    }
    EXPECT_EQ(copies, 2U);
    // With two new copies and no old one left, neither control was skipped.
    EXPECT_EQ(document.find(">Old<"), std::string::npos);
    EXPECT_NE(FileIO::readFile(folder / "batch-report.csv").find(message), std::string::npos);
}

TEST(BatchVisualGeneration, DrawsConfirmedFieldsOnlyAndNeedsOne)
{
    test::PdfFixtureBuilder builder;
    builder.page().text(72, 740, "Application");
    const PdfDocument form = PdfDocument::fromBytes(builder.build());
    VisualFormField name;
    name.id = "v-name";
    name.label = "Name";
    name.bounds = {72, 680, 300, 20};
    name.isConfirmed = true;
    // Copies the name field and then changes its id, label and place. The confirmed flag must be
    // reset as well, or the copy would be drawn.
    VisualFormField city = name;
    city.id = "v-city";
    city.label = "City";
    city.bounds = {72, 640, 300, 20};
    city.isConfirmed = false;
    // Both fields have a mapping, so if the city stays out of the output, that is due to its
    // missing confirmation alone.
    const std::vector<BatchFieldMapping> mappings = {
        {"v-name", "Name", "Name", "Full Name", 1.0, {}},
        {"v-city", "City", "City", "City", 1.0, {}}};

    const test::TempDir folder;
    // A list holding only the unconfirmed field must be refused as if it had no fields.
    const auto unconfirmed = std::vector<VisualFormField>{city};
    try {
        BatchFormEngine::generateVisualPDF(form, "people.csv", people, mappings, unconfirmed,
                                           folder / "out", {});
        FAIL() << "no confirmed field was accepted";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "Confirm at least one Visual Field before generating forms.");
    }
    // The refusal comes before any output, so not even the target folder has been created.
    EXPECT_FALSE(std::filesystem::exists(folder / "out"));

    const auto fields = std::vector<VisualFormField>{name, city};
    const auto result = BatchFormEngine::generateVisualPDF(
        form, "people.csv", people, mappings, fields, folder / "out",
        {.includeIndividualPDFs = true, .includeMergedPDF = true, .includeReports = true});
    ASSERT_EQ(result.generatedRows, 2);
    // A merged file was requested here too, but as in a DOCX run none is named or written.
    EXPECT_FALSE(result.mergedPDFName);
    EXPECT_FALSE(std::filesystem::exists(folder / "out" / "Merged-Batch-Output.pdf"));
    EXPECT_EQ(result.rows[0].outputFileName, "001-Ana-Lopez.pdf");
    EXPECT_EQ(result.rows[0].message, "Generated flattened visual-field PDF");
    // The final dash makes pdftotext print to standard output, where the drawn name can be
    // searched for.
    const auto text =
        test::runCommand("pdftotext '" + (folder / "out" / "001-Ana-Lopez.pdf").string() + "' -");
    EXPECT_NE(text.output.find("Ana Lopez"), std::string::npos) << text.output;
    // The first record's city must not show up, because its field was never confirmed.
    EXPECT_EQ(text.output.find("Zürich"), std::string::npos) << text.output;
}

// A value with characters no installed font has is drawn with blank gaps: its row says so, as a
// form field's would, and a value drawn whole gets no warning.
TEST(BatchVisualGeneration, ReportsCharactersNoFontDraws)
{
    test::PdfFixtureBuilder builder;
    builder.page().text(72, 740, "Application");
    const PdfDocument form = PdfDocument::fromBytes(builder.build());
    VisualFormField name;
    name.id = "v-name";
    name.label = "Name";
    name.bounds = {72, 680, 300, 20};
    name.isConfirmed = true;
    // The first value has one character that no font is expected to have, between ordinary words.
    // The second is plain and shows that a warning does not spread to other rows.
    const BatchDataTable names{
        "names.csv",
        {"Full Name"},
        {Row{{"Full Name", "Kawi \U00011F04 man end"}}, Row{{"Full Name", "Ana Lopez"}}}};
    const std::vector<BatchFieldMapping> mappings = {
        {"v-name", "Name", "Name", "Full Name", 1.0, {}}};

    const test::TempDir folder;
    const auto fields = std::vector<VisualFormField>{name};
    // The default options ask for no individual files, merged PDF or reports, yet the warnings
    // must still reach the rows.
    const auto result = BatchFormEngine::generateVisualPDF(form, "names.csv", names, mappings,
                                                           fields, folder / "out", {});
    ASSERT_EQ(result.rows.size(), 2U);
    // A gap in the text does not fail the record; it is generated and carries a warning that names
    // the field and the code point.
    EXPECT_EQ(result.rows[0].status, BatchRowStatus::generated);
    ASSERT_EQ(result.rows[0].issues.size(), 1U);
    EXPECT_EQ(result.rows[0].issues[0].fieldID, "v-name");
    EXPECT_EQ(result.rows[0].issues[0].severity, "warning");
    EXPECT_NE(result.rows[0].issues[0].message.find("U+11F04"), std::string::npos)
        << result.rows[0].issues[0].message;
    EXPECT_TRUE(result.rows[1].issues.empty());
}

// A form that asks readers to draw its fields holds a pre-filled value with a character no font
// has: the flattening under the overlay leaves a gap there, and every row says so.
TEST(BatchVisualGeneration, ReportsGapsOfTheFormsOwnValues)
{
    test::PdfFixtureBuilder builder;
    builder.page().text(72, 740, "Application");
    builder.needAppearances();
    // This field belongs to the form itself and is not mapped. Since it has no stored appearance,
    // its value has to be drawn during flattening, and that is where the gap arises.
    builder.textField({.name = "Given name",
                       .rect = {72, 600, 372, 620},
                       .value = "Kawi \U00011F04 end",
                       .hasAppearance = false});
    const PdfDocument form = PdfDocument::fromBytes(builder.build());
    VisualFormField name;
    name.id = "v-name";
    name.label = "Name";
    name.bounds = {72, 680, 300, 20};
    name.isConfirmed = true;
    const std::vector<BatchFieldMapping> mappings = {
        {"v-name", "Name", "Name", "Full Name", 1.0, {}}};

    const test::TempDir folder;
    const auto fields = std::vector<VisualFormField>{name};
    const auto result = BatchFormEngine::generateVisualPDF(form, "people.csv", people, mappings,
                                                           fields, folder / "out", {});
    ASSERT_EQ(result.rows.size(), 2U);
    // Both people have names that draw whole, so the single issue in each row can only come from
    // the form's own value. It repeats on each row because each output is made from the same form.
    for (const auto& row : result.rows) {
        SCOPED_TRACE(row.rowNumber);
        EXPECT_EQ(row.status, BatchRowStatus::generated);
        ASSERT_EQ(row.issues.size(), 1U);
        EXPECT_EQ(row.issues[0].severity, "warning");
        EXPECT_EQ(row.issues[0].message, "Given name has characters no installed font can draw, "
                                         "left blank in the PDF: U+11F04.");
        // The row also holds the characters themselves, so callers need not read them out of the
        // message.
        EXPECT_EQ(row.undrawableCharacters, U"\U00011F04");
    }
}

} // namespace
} // namespace orvane
