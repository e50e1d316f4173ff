/*
 * Checks which files, columns and counts go into the packages built from a generation run and from
 * a recovery run. Both package functions return their contents in memory as a map from path to
 * bytes, which the tests compare with full path lists and exact CSV text. Generated forms are read
 * from a real temporary run folder, while the recovered rows are built by hand. Each test ends its
 * packaging checks with input that must be refused with a fixed message.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/batch/BatchFormEngine.h"
#include "core/batch/BatchPackageContents.h"
#include "core/common/Json.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

// Gives the paths in the map's own order. The expected lists are therefore written sorted, with
// README.txt ahead of the lowercase names.
std::vector<std::string> paths(const BatchPackageContents& contents)
{
    std::vector<std::string> out;
    for (const auto& [path, bytes] : contents.files) {
        out.push_back(path);
    }
    return out;
}

TEST(BatchPackageContents, GenerationPackagesTheRunFolder)
{
    const test::TempDir folder;
    folder.write("001-Ana.pdf", "%PDF-ana");
    BatchGenerationResult result;
    // The run's result names the temporary folder, so the later search for that path in the
    // packaged report has something to catch.
    result.outputDirectory = folder.path().string();
    folder.write("batch-report.json", JsonText::write(Json(result)));
    result.generatedRows = 1;
    // Only row 1 produced a form, so the package holds one PDF and its record count is 1, although
    // the table below has three rows.
    result.rows = {
        {1, BatchRowStatus::generated, "001-Ana.pdf", {}, "Generated", {}},
        {2, BatchRowStatus::failed, std::nullopt, {}, "Cancelled before this row generated", {}}};
    const std::vector<BatchFieldMapping> mappings = {
        {"f1", "total", "Total", "Amount", 1.0, CuratedFormSemanticKind::amount}};
    // The third row is empty and the second lacks an amount. Every row still gets its own pair of
    // files under people, whether or not its form was generated.
    const BatchDataTable table{"Clients 2024.csv",
                               {"Amount", "Name"},
                               {{{"Amount", "1,5"}, {"Name", "Ana"}}, {{"Name", "Ben"}}, {}}};

    const auto contents = BatchFormEngine::generationPackageContents(result, mappings, "sha256:abc",
                                                                     "w9", &table, true);
    EXPECT_EQ(paths(contents), (std::vector<std::string>{
                                   "forms/001-Ana.pdf", "people/001-clients-2024.csv",
                                   "people/001-clients-2024.xlsx", "people/002-clients-2024.csv",
                                   "people/002-clients-2024.xlsx", "people/003-clients-2024.csv",
                                   "people/003-clients-2024.xlsx", "reports/validation-report.json",
                                   "source-data.csv", "source-data.xlsx"}));
    EXPECT_EQ(contents.files.at("forms/001-Ana.pdf"), "%PDF-ana");
    // The report names the package's own folder of forms, never this computer's working folder.
    const std::string& report = contents.files.at("reports/validation-report.json");
    EXPECT_EQ(report.find(folder.path().string()), std::string::npos);
    EXPECT_EQ(JsonText::parse(report).at("outputDirectory"), "forms");
    // A cell holding a comma is quoted, and a missing cell is written empty, so the empty third
    // row becomes a lone comma.
    EXPECT_EQ(contents.files.at("source-data.csv"), "Amount,Name\r\n\"1,5\",Ana\r\n,Ben\r\n,\r\n");
    EXPECT_EQ(contents.files.at("people/002-clients-2024.csv"), "Amount,Name\r\n,Ben\r\n");
    // Name is in the table but no field is mapped to it, so it is not listed as a column.
    EXPECT_EQ(contents.columns,
              (std::vector<BatchPackageColumn>{{"Amount", "f1", "total", "Total", "amount"}}));
    EXPECT_EQ(contents.primaryDataFile, "source-data.csv");
    EXPECT_EQ(contents.recordCount, 1);

    const auto noTable = BatchFormEngine::generationPackageContents(result, mappings, "sha256:abc",
                                                                    std::nullopt, nullptr, false);
    EXPECT_EQ(paths(noTable),
              (std::vector<std::string>{"forms/001-Ana.pdf", "reports/validation-report.json"}));
    EXPECT_FALSE(noTable.primaryDataFile);

    result.rows.resize(1);
    // The row still has its file name, the PDF is still in the folder and the count still says 1,
    // so the row's status is what rules the form out.
    result.rows[0].status = BatchRowStatus::skipped;
    try {
        BatchFormEngine::generationPackageContents(result, mappings, "", std::nullopt, nullptr,
                                                   false);
        // Reached only if nothing was thrown, so a call that succeeds cannot pass unnoticed.
        FAIL() << "a run without forms was packaged";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "No generated forms were available for packaging.");
    }
}

BatchRecoveryResult twoRecovered()
{
    BatchRecoveryResult result;
    result.columns = {"Name", "City"};
    BatchRecoveredField name{"n", "name", "Name", "Name", "text", "profile", "Ana", 0, false};
    BatchRecoveredField city{"c", "city", "City", "City", "text", std::nullopt, "Oslo", 0, false};
    // Row 1 lists its fields in the opposite order to the columns, and row 2 has no city. Both
    // rows share one name field whose value is Ana, so Ben appears only in the second row's
    // values.
    result.rows = {
        {1, "in/Ana Form.pdf", {{"Name", "Ana"}, {"City", "Oslo"}}, {city, name}, {}, {}},
        {2, "Ben.pdf", {{"Name", "Ben"}}, {name}, {}, {}}};
    result.totalDocuments = 2;
    return result;
}

TEST(BatchPackageContents, RecoveryPackagesChosenColumnsAndTheRawResult)
{
    const BatchRecoveryResult result = twoRecovered();
    // The chosen order, City before Name, differs from the result's own and must be the one used
    // in the package. A blank new name leaves the column's name alone, and the blank template name
    // falls back to template.pdf.
    const std::vector<std::string> chosen = {"City", "Name"};
    const auto contents = BatchFormEngine::recoveryPackageContents(
        result, chosen, {{"City", "Town"}, {"Name", "  "}}, "sha256:x", BatchTemplateKind::pdf,
        true, true, std::string("%PDF-template"), "   ");
    EXPECT_EQ(paths(contents),
              (std::vector<std::string>{
                  "README.txt", "people/001-ana-form.csv", "people/001-ana-form.xlsx",
                  "people/002-ben.csv", "people/002-ben.xlsx", "raw/recovered-all.csv",
                  "raw/recovered-all.json", "recovered-data.csv", "recovered-data.xlsx",
                  "report.json", "template/template.pdf"}));
    EXPECT_EQ(contents.files.at("report.json"), contents.files.at("raw/recovered-all.json"));
    // Cells come from each row's values, not its fields, or the second row would say Ana. The
    // record id joins the row number, padded to four digits, with a stem made from the source name
    // without its folder.
    EXPECT_EQ(contents.files.at("recovered-data.csv"),
              "\xEF\xBB\xBF"
              "record_id,Town,Name\r\n0001-ana-form,Oslo,Ana\r\n0002-ben,,Ben\r\n");
    EXPECT_EQ(contents.files.at("people/002-ben.csv").substr(0, 3), "\xEF\xBB\xBF");
    // The raw CSV starts straight at its header, even when the other CSV files carry a byte order
    // mark.
    EXPECT_EQ(contents.files.at("raw/recovered-all.csv").substr(0, 9), "record_id");
    EXPECT_NE(contents.files.at("README.txt").find("template/template.pdf is the original"),
              std::string::npos);
    // The first member is the header after renaming, while the rest still identify the field it
    // came from.
    EXPECT_EQ(contents.columns,
              (std::vector<BatchPackageColumn>{{"Town", "c", "city", "City", ""},
                                               {"Name", "n", "name", "Name", "profile"}}));
    EXPECT_TRUE(contents.csvHasUTF8BOM);
    EXPECT_EQ(contents.recordCount, 2);

    // An empty choice means all columns, in the result's order.
    const auto plain = BatchFormEngine::recoveryPackageContents(
        result, {}, {}, "", BatchTemplateKind::docx, false, false, std::string(), "t.docx");
    EXPECT_FALSE(plain.files.contains("README.txt"));
    EXPECT_EQ(plain.files.at("recovered-data.csv").substr(0, 19), "record_id,Name,City");

    // One column without a field refuses the whole package, although Name alone would have been
    // fine.
    const std::vector<std::string> unknown = {"Name", "Phone"};
    try {
        BatchFormEngine::recoveryPackageContents(result, unknown, {}, "", BatchTemplateKind::pdf,
                                                 false, false, std::nullopt, "");
        FAIL() << "a column without a field was packaged";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(),
                     "Recovery could not preserve an exact mapping for every selected column.");
    }
    // The folders and the trailing space go, and the two leading dots become one underscore.
    EXPECT_EQ(
        BatchFormEngine::sanitizedRecoveryTemplateName("a/b/..x.docx ", BatchTemplateKind::docx),
        "_x.docx");
    EXPECT_EQ(BatchFormEngine::sanitizedRecoveryTemplateName(" ", BatchTemplateKind::docx),
              "template.docx");
}

} // namespace
} // namespace orvane
