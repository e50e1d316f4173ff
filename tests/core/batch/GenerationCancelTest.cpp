#include <atomic>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/batch/BatchFormEngine.h"
#include "core/common/FileIO.h"
#include "core/common/Json.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

using Row = BatchDataRow;

PdfDocument nameAndNumberForm()
{
    test::PdfFixtureBuilder builder;
    builder.page();
    builder.textField({.name = "full_name", .rect = {72, 700, 372, 720}});
    builder.textField({.name = "ssn", .rect = {72, 660, 372, 680}});
    return PdfDocument::fromBytes(builder.build());
}

BatchDataTable manyRecords(int count)
{
    BatchDataTable table{"people.csv", {"full_name", "ssn"}, {}};
    for (int i = 0; i < count; ++i) {
        table.rows.push_back(Row{{"full_name", "Person " + std::to_string(i)},
                                 {"ssn", "123-45-" + std::to_string(1000 + i % 9000)}});
    }
    return table;
}

// Each field filled from the column of its own name.
std::vector<BatchFieldMapping> columnPerField(const PDFFormScan& scan)
{
    std::vector<BatchFieldMapping> mappings;
    for (const PDFFormField& field : scan.fields) {
        mappings.push_back(
            {field.id, field.fieldName, field.displayName, field.fieldName, 1.0, {}});
    }
    return mappings;
}

std::set<std::string> recordFiles(const std::filesystem::path& folder)
{
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".pdf") {
            files.insert(entry.path().filename().string());
        }
    }
    return files;
}

// A cancel asked in the middle of a large run, with every worker busy and record files queued for
// writing, stops the writer at once: once the run has seen the cancel, at most the writes already
// under way (one per writing thread) finish, no record started or queued after it reaches the
// disk, and every file in the folder is a record the result lists as generated. The folder is
// counted at the next progress call, which comes after the run asked and saw the cancel: counting
// when the cancel is asked would also count what the writers finish before the run asks again,
// which depends on how the threads are scheduled.
TEST(BatchGenerationCancel, ACancelStopsTheWriterWithinTheWritesUnderWay)
{
    const PdfDocument form = nameAndNumberForm();
    const PDFFormScan scan = PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue());
    const std::vector<BatchFieldMapping> mappings = columnPerField(scan);
    const BatchDataTable table = manyRecords(3000);
    struct Case {
        const char* name;
        std::size_t workers;
        std::int64_t cancelAfter;
    };
    const Case cases[] = {{"four workers", 4, 300}, {"one worker", 1, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir folder;
        BatchOutputSettings settings;
        settings.includeIndividualPDFs = true;
        settings.includeReports = true;
        settings.includeMergedPDF = true;
        settings.includeZipPackage = true;
        settings.maximumWorkers = c.workers;
        std::atomic<bool> cancelled = false;
        std::optional<std::size_t> filesAtCancel;
        const auto result = BatchFormEngine::generate(
            form, scan, "people.csv", std::nullopt, table, mappings, folder.path(), settings,
            [&] { return cancelled.load(); },
            [&](std::int64_t done, std::int64_t) {
                if (done == c.cancelAfter) {
                    cancelled = true;
                } else if (done > c.cancelAfter && !filesAtCancel) {
                    filesAtCancel = recordFiles(folder.path()).size();
                }
            });
        const std::set<std::string> files = recordFiles(folder.path());
        // The records handed out before the cancel still report, so there is a next call.
        ASSERT_TRUE(filesAtCancel);
        ASSERT_GE(files.size(), *filesAtCancel);
        const std::size_t writtenAfterCancel = files.size() - *filesAtCancel;
        RecordProperty(std::string("written_after_cancel_") + std::to_string(c.workers),
                       static_cast<int>(writtenAfterCancel));
        EXPECT_LE(writtenAfterCancel, c.workers);

        std::set<std::string> listed;
        for (const BatchRowResult& row : result.rows) {
            if (row.status == BatchRowStatus::generated && row.outputFileName) {
                listed.insert(*row.outputFileName);
            } else {
                EXPECT_EQ(row.message, "Cancelled before this row generated") << row.rowNumber;
            }
        }
        EXPECT_EQ(files, listed);
        EXPECT_LT(result.rows.size(), 3000U);
        // A cancelled run adds no merged PDF and no ZIP of its records; its reports say what
        // it did.
        EXPECT_FALSE(result.mergedPDFName);
        EXPECT_FALSE(result.zipPackageName);
        EXPECT_FALSE(std::filesystem::exists(folder / "Merged-Batch-Output.pdf"));
        EXPECT_FALSE(std::filesystem::exists(folder / "Batch-Output.zip"));
        EXPECT_TRUE(std::filesystem::exists(folder / "batch-report.json"));
    }
}

// A cancel that comes once every record is written, while the run makes its merged PDF or its
// ZIP, drops what was being made instead of finishing it: the records stay, no merged PDF or ZIP
// is left, and the reports (written again when they already named the ZIP) name neither.
TEST(BatchGenerationCancel, ACancelAfterTheRecordsDropsTheMergedPDFAndTheZIP)
{
    const PdfDocument form = nameAndNumberForm();
    const PDFFormScan scan = PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue());
    const std::vector<BatchFieldMapping> mappings = columnPerField(scan);
    const BatchDataTable table = manyRecords(6);
    struct Case {
        const char* name;
        bool merged;
        // Which question after the last record answers "cancel": the first comes before the
        // merge (or the ZIP without one), the second while the ZIP's files are read.
        int cancelAtAsk;
    };
    const Case cases[] = {{"while merging", true, 1}, {"while zipping", false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir folder;
        BatchOutputSettings settings;
        settings.includeIndividualPDFs = true;
        settings.includeReports = true;
        settings.includeMergedPDF = c.merged;
        settings.includeZipPackage = true;
        settings.maximumWorkers = 2;
        bool recordsDone = false;
        int asksAfterRecords = 0;
        const auto result = BatchFormEngine::generate(
            form, scan, "people.csv", std::nullopt, table, mappings, folder.path(), settings,
            [&] { return recordsDone && ++asksAfterRecords >= c.cancelAtAsk; },
            [&](std::int64_t done, std::int64_t total) { recordsDone = done == total; });

        EXPECT_EQ(result.generatedRows, 6);
        EXPECT_EQ(recordFiles(folder.path()).size(), 6U);
        EXPECT_FALSE(result.mergedPDFName);
        EXPECT_FALSE(result.zipPackageName);
        EXPECT_FALSE(std::filesystem::exists(folder / "Merged-Batch-Output.pdf"));
        EXPECT_FALSE(std::filesystem::exists(folder / "Batch-Output.zip"));
        const Json report = JsonText::parse(FileIO::readFile(folder / "batch-report.json"));
        EXPECT_FALSE(report.contains("mergedPDFName"));
        EXPECT_FALSE(report.contains("zipPackageName"));
    }
}

} // namespace
} // namespace orvane
