/*
 * Checks how BatchFormEngine turns a batch result into a business package, in both directions:
 * generated forms and data recovered from filled forms. The generation tests build a small PDF,
 * scan its field, fill it from a table and pack the result; the recovery tests start from the
 * hand-made result of recovered(). Packages are produced as bytes in memory or written to a
 * destination, then read back through BusinessPackageArchive::read, so the expectations cover what
 * an importer would see. The last test covers the plain folder form of a recovery, which is
 * compared file by file.
 */
#include "core/business/BatchFormEngineArchives.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/batch/BatchFormEngine.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "support/PdfFixtureBuilder.h"
#include "support/PdfOutputInspector.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

using Row = BatchDataRow;
using Phase = BusinessPackageArchive::WritePhase;

// Takes the paths from the manifest and not from the ZIP entries, so manifest.json itself does not
// show up in the expected lists.
std::vector<std::string> memberPaths(const BusinessPackageContents& contents)
{
    std::vector<std::string> out;
    for (const BusinessPackageMember& member : contents.manifest.members) {
        out.push_back(member.path);
    }
    return out;
}

TEST(BatchFormEngineArchives, GenerationRunBecomesAVerifiedPackage)
{
    // A page with one text field is enough, because the scan then yields exactly the field that
    // the mapping below refers to by id.
    test::PdfFixtureBuilder builder;
    builder.page();
    builder.textField({.name = "full_name", .rect = {72, 700, 372, 720}});
    const PdfDocument form = PdfDocument::fromBytes(builder.build());
    const PDFFormField field = PDFFormScanner::scan(form, test::shippedCatalogue()).at(0);
    // The mapping copies id and names from the scanned field; its column name must equal the table
    // header "Full Name", or the rows would have no value for the field.
    const std::vector<BatchFieldMapping> mappings = {
        {field.id, field.fieldName, field.displayName, "Full Name", 1.0, {}}};
    const BatchDataTable table{
        "Clients.csv", {"Full Name"}, {Row{{"Full Name", "Ana Lopez"}}, Row{{"Full Name", "Ben"}}}};
    const test::TempDir folder;
    const auto result = BatchFormEngine::generate(
        form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "Clients.csv",
        std::nullopt, table, mappings, folder / "run",
        {.includeIndividualPDFs = true, .includeMergedPDF = true, .includeReports = true});
    ASSERT_EQ(result.generatedRows, 2);

    // The callback only records, so the comparison below proves both the order of the phases and
    // that each one is reported once.
    std::vector<Phase> phases;
    const std::string bytes = BatchFormEngine::generationArchiveData(
        result, mappings, "sha256:abc", "w9", BatchTemplateKind::pdf,
        BusinessDataLayout::oneRecordPerFile, &table, std::nullopt,
        [&](Phase phase) { phases.push_back(phase); });
    EXPECT_EQ(phases, (std::vector<Phase>{Phase::packaging, Phase::verifying, Phase::finalizing}));
    const BusinessPackageContents package = BusinessPackageArchive::read(std::string_view(bytes));
    // Members come in path order. Each record gives a filled form, numbered from 001 and named
    // after its value ("Ana Lopez" becomes 001-Ana-Lopez), and, because of oneRecordPerFile, a CSV
    // and a workbook of its own, named after the source table instead (Clients.csv becomes
    // clients). The whole table is kept as well, as source-data in both formats.
    EXPECT_EQ(
        memberPaths(package),
        (std::vector<std::string>{
            "forms/001-Ana-Lopez.pdf", "forms/002-Ben.pdf", "mapping.json", "merged-forms.pdf",
            "people/001-clients.csv", "people/001-clients.xlsx", "people/002-clients.csv",
            "people/002-clients.xlsx", "reports/validation-report.csv",
            "reports/validation-report.json", "source-data.csv", "source-data.xlsx"}));
    const BusinessPackageManifest& manifest = package.manifest;
    EXPECT_EQ(manifest.task, BusinessWizardTask::generate);
    EXPECT_EQ(manifest.formID, "w9");
    EXPECT_EQ(manifest.recordCount, 2);
    EXPECT_EQ(manifest.dataLayout, BusinessDataLayout::oneRecordPerFile);
    // Of the two source-data files the CSV is the primary one, which is what the import at the end
    // of this block reads.
    EXPECT_EQ(manifest.primaryDataFile, "source-data.csv");
    EXPECT_EQ(manifest.reportFile, "reports/validation-report.json");
    EXPECT_EQ(manifest.csvLineEnding, "crlf");
    EXPECT_EQ(manifest.csvHasUTF8BOM, false);
    EXPECT_EQ(package.mapping.templateFingerprint, "sha256:abc");
    // The saved column carries the scanned field's id and both its names, so that the mapping can
    // be matched to the template again later.
    EXPECT_EQ(package.mapping.columns,
              (std::vector<BusinessColumnMapping>{
                  {"Full Name", field.id, field.fieldName, field.displayName, ""}}));
    // The package re-imports its own data.
    EXPECT_EQ(BusinessPackageArchive::dataTable(package, folder.path()).rows.size(), 2U);

    // Neither out nor nested exists yet, so this passes only if the writer creates the missing
    // parent folders.
    const auto destination = folder / "out" / "nested" / "Generated-Forms.zip";
    // Passing nullptr for the table leaves the package without source data; the manifest then has
    // to leave its primary data file unset rather than name a file that is not there.
    BatchFormEngine::writeGenerationArchive(
        result, mappings, "sha256:abc", std::nullopt, BatchTemplateKind::pdf,
        BusinessDataLayout::multipleRecordsPerFile, nullptr, destination);
    // The unzip tool gives a second opinion on the archive that does not depend on the project's
    // own ZIP reader. It has to be installed where the tests run.
    const auto check = test::runCommand("unzip -t '" + destination.string() + "'");
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const BusinessPackageContents written = BusinessPackageArchive::read(destination);
    EXPECT_FALSE(written.manifest.primaryDataFile);
    EXPECT_FALSE(written.files.contains("source-data.csv"));
}

// Builds a recovery of two documents without running one. Two irregularities are deliberate: the
// first row lists its fields as city, name although the columns are Name, City, and the second row
// has no City at all. Tests that change the rows must keep the counts and expected CSV text in
// step.
BatchRecoveryResult recovered()
{
    BatchRecoveryResult result;
    result.columns = {"Name", "City"};
    // The first row's fields are listed in the opposite order to the columns, so code that pairs
    // them by position instead of by name would swap the values.
    BatchRecoveredField name{"n", "name", "Name", "Name", "text", "profile", "Ana", 0, false};
    BatchRecoveredField city{"c", "city", "City", "City", "text", std::nullopt, "Zürich", 0, false};
    result.rows = {{1, "Ana.pdf", {{"Name", "Ana"}, {"City", "Zürich"}}, {city, name}, {}, {}},
                   {2, "Ben.pdf", {{"Name", "Ben"}}, {name}, {}, {}}};
    result.totalDocuments = 2;
    result.formID = "w4";
    return result;
}

// A line break inside a quoted cell is part of the value: CR LF, a lone CR and a lone LF each come
// back as they stood, in the filled field and in every CSV of the package.
TEST(BatchFormEngineArchives, LineBreaksInQuotedCellsReachTheFormAndThePackageUnchanged)
{
    test::PdfFixtureBuilder builder;
    builder.page();
    // The field is multiline because the values written to it contain line breaks.
    builder.textField(
        {.name = "note", .rect = {72, 600, 372, 720}, .flags = test::PdfFixtureBuilder::multiline});
    const PdfDocument form = PdfDocument::fromBytes(builder.build());
    const PDFFormField field = PDFFormScanner::scan(form, test::shippedCatalogue()).at(0);
    const std::vector<BatchFieldMapping> mappings = {
        {field.id, field.fieldName, field.displayName, "Note", 1.0, {}}};
    const test::TempDir folder;
    // Here CR LF ends a record only outside quotes. The text therefore holds a header and three
    // records, although it has more line breaks than that.
    const auto csv = folder.write(
        "notes.csv", "Note\r\n\"first\r\nsecond\"\r\n\"lone\rcr\"\r\n\"lone\nlf\"\r\n");
    const BatchDataTable table = BatchFormEngine::loadDelimitedFile(csv);
    // In the same order as the records of the file, since the loops below use one index for both.
    const std::vector<std::string> values = {"first\r\nsecond", "lone\rcr", "lone\nlf"};
    ASSERT_EQ(table.rows.size(), values.size());

    const auto result = BatchFormEngine::generate(
        form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "notes.csv",
        std::nullopt, table, mappings, folder / "run", {.includeIndividualPDFs = true});
    ASSERT_EQ(result.generatedRows, 3);
    const BusinessPackageContents package =
        BusinessPackageArchive::read(std::string_view(BatchFormEngine::generationArchiveData(
            result, mappings, "sha256:n", std::nullopt, BatchTemplateKind::pdf,
            BusinessDataLayout::oneRecordPerFile, &table, std::nullopt)));
    // The CSV is searched as raw bytes, so a line break that was normalised on the way would make
    // the search fail.
    const std::string& source = package.files.at("source-data.csv");
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        const PdfDocument filled =
            PdfDocument::open(folder / "run" / result.rows[i].outputFileName.value_or(""));
        EXPECT_EQ(PDFFormScanner::scan(filled, test::shippedCatalogue()).at(0).value, values[i]);
        // The search text includes the surrounding quotes: an unquoted value with a line break
        // would be read back as two records.
        EXPECT_NE(source.find("\"" + values[i] + "\""), std::string::npos) << source;
        // Each record's own file, read back as the package's data.
        const auto own = std::ranges::find_if(package.files, [&](const auto& member) {
            return member.first.starts_with("people/00" + std::to_string(i + 1)) &&
                   member.first.ends_with(".csv");
        });
        ASSERT_NE(own, package.files.end());
        EXPECT_NE(own->second.find("\"" + values[i] + "\""), std::string::npos) << own->second;
    }
    // The last leg of the round trip: the package is imported again and must give the very values
    // that the first load produced.
    const BatchDataTable back = BusinessPackageArchive::dataTable(package, folder.path());
    ASSERT_EQ(back.rows.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(back.rows[i].text("Note"), values[i]) << i;
    }
}

TEST(BatchFormEngineArchives, RecoveryBecomesAVerifiedPackage)
{
    const BatchRecoveryResult result = recovered();
    // The extension is set so that the manifest comparison below can show that it survives writing
    // and reading.
    BusinessPackageExtensions extensions;
    extensions.enterprise = EnterprisePackageExtension{};
    extensions.enterprise->jobID = "job-7";
    // The column choice is empty while City is renamed to Town. The true asks for a byte order
    // mark, and the last two values are the template's bytes and file name.
    const std::string bytes = BatchFormEngine::recoveryArchiveData(
        result, {}, {{"City", "Town"}}, "sha256:t", BatchTemplateKind::pdf,
        BusinessDataLayout::multipleRecordsPerFile, true, extensions, std::string("%PDF-1.7"),
        "Form.pdf");
    const BusinessPackageContents package = BusinessPackageArchive::read(std::string_view(bytes));
    EXPECT_EQ(package.files.at("report.json"), package.files.at("raw/recovered-all.json"));
    EXPECT_EQ(package.files.at("report.json"), BatchFormEngine::recoveredJSONData(result));
    EXPECT_EQ(package.files.at("template/Form.pdf"), "%PDF-1.7");
    // These three bytes are the UTF-8 byte order mark, which the manifest has to declare as well.
    EXPECT_EQ(package.files.at("recovered-data.csv").substr(0, 3), "\xEF\xBB\xBF");
    const BusinessPackageManifest& manifest = package.manifest;
    EXPECT_EQ(manifest.task, BusinessWizardTask::recover);
    EXPECT_EQ(manifest.formID, "w4");
    EXPECT_EQ(manifest.recordCount, 2);
    EXPECT_EQ(manifest.primaryDataFile, "recovered-data.csv");
    EXPECT_EQ(manifest.reportFile, "report.json");
    EXPECT_EQ(manifest.csvHasUTF8BOM, true);
    EXPECT_EQ(manifest.extensions, extensions);
    // With an empty choice the archive's mapping still lists both columns, unlike the folder form
    // in the next test, where an empty choice leaves all of them out.
    ASSERT_EQ(package.mapping.columns.size(), 2U);
    EXPECT_EQ(package.mapping.columns[1].column, "Town");

    const test::TempDir folder;
    const auto destination = folder / "Recovered-Data.zip";
    BatchFormEngine::writeRecoveryArchive(result, {}, {}, "sha256:t", BatchTemplateKind::pdf,
                                          BusinessDataLayout::oneRecordPerFile, false, std::nullopt,
                                          "", destination);
    const BusinessPackageContents written = BusinessPackageArchive::read(destination);
    EXPECT_FALSE(written.manifest.extensions);
    EXPECT_TRUE(written.files.contains("people/002-ben.csv"));
    // The README belongs to the folder form only, as the next test shows.
    EXPECT_FALSE(written.files.contains("README.txt"));

    // Phone is not among the result's columns. The call must refuse it and leave no file at the
    // destination, not even a partial one.
    const std::vector<std::string> unknown = {"Phone"};
    EXPECT_THROW(
        BatchFormEngine::writeRecoveryArchive(result, unknown, {}, "", BatchTemplateKind::pdf,
                                              BusinessDataLayout::multipleRecordsPerFile, false,
                                              std::nullopt, "", folder / "refused.zip"),
        Error);
    EXPECT_FALSE(std::filesystem::exists(folder / "refused.zip"));
}

TEST(BatchFormEngineArchives, RecoveryFolderHoldsTheChosenColumnsAndTheRawResult)
{
    const BatchRecoveryResult result = recovered();
    const test::TempDir folder;
    const std::vector<std::string> chosen = {"City"};
    BatchFormEngine::writeRecoveryPackage(result, chosen, {{"City", "Town"}}, folder / "out");
    // Four leading columns come first, then the chosen one under its new name. Name was not chosen
    // and is absent. Ben has no City, so his line ends with a comma and an empty cell, which keeps
    // the number of cells equal in every line.
    EXPECT_EQ(test::readAll(folder / "out" / "recovered-data.csv"),
              "record_id,source_file,errors,warnings,Town\r\n"
              "0001-ana,Ana.pdf,0,0,Zürich\r\n0002-ben,Ben.pdf,0,0,\r\n");
    // The raw files hold the full result under its own column names, whatever was chosen or
    // renamed for the data file.
    EXPECT_EQ(test::readAll(folder / "out" / "raw" / "recovered-all.json"),
              BatchFormEngine::recoveredJSONData(result));
    EXPECT_EQ(test::readAll(folder / "out" / "raw" / "recovered-all.csv"),
              BatchFormEngine::recoveredCSVData(result));
    // A workbook is a ZIP, and unzip -p prints its worksheet XML. Finding the texts there also
    // means that they are stored in the sheet itself and not in a shared string table.
    const auto sheet = test::runCommand(
        "unzip -p '" + (folder / "out" / "recovered-data.xlsx").string() + "' xl/worksheets/*");
    EXPECT_NE(sheet.output.find("Zürich"), std::string::npos) << sheet.output;
    EXPECT_NE(sheet.output.find("Town"), std::string::npos) << sheet.output;
    EXPECT_EQ(test::readAll(folder / "out" / "README.txt").substr(0, 18), "Recovery package\n\n");

    // An empty choice writes the leading columns only, never every column.
    BatchFormEngine::writeRecoveryPackage(result, {}, {}, folder / "bare");
    // The header with its line end is 39 characters and the next three start the first record id.
    // A fifth column would put a comma where the line break is expected.
    EXPECT_EQ(test::readAll(folder / "bare" / "recovered-data.csv").substr(0, 42),
              "record_id,source_file,errors,warnings\r\n000");
}

} // namespace
} // namespace orvane
