/*
 * Checks reading field values back out of filled PDF forms, and the CSV and JSON written from
 * them. Recovery receives a list of source names, each paired with a function that opens the
 * document, so a document is opened, and can fail, only while recovery is running. The tests cover
 * a full round trip through generation, documents that hold no fields or are not PDFs, cancelling,
 * and reading in parallel with results kept in document order. The last test covers the naming
 * rules for columns and output files.
 */
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/batch/BatchFormEngine.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

using BatchFormEngine::BatchRecoveryDocument;
using test::PdfFixtureBuilder;
using Row = BatchDataRow;

std::string formBytes(const std::string& name, const std::string& city)
{
    PdfFixtureBuilder builder;
    builder.page();
    builder.textField({.name = "full_name", .rect = {72, 700, 372, 720}, .value = name});
    builder.textField({.name = "city", .rect = {72, 660, 372, 680}, .value = city});
    return builder.build();
}

// The opener owns its copy of the bytes, so it stays usable after the caller's string has gone.
// Bytes that are not a PDF cause no trouble here, only when the opener is called.
BatchRecoveryDocument fromBytes(std::string sourceName, std::string bytes)
{
    return {std::move(sourceName),
            [bytes = std::move(bytes)] { return PdfDocument::fromBytes(bytes); }};
}

TEST(BatchRecovery, ReadsBackTheValuesOfGeneratedForms)
{
    const PdfDocument form = PdfDocument::fromBytes(formBytes("", ""));
    std::vector<BatchFieldMapping> mappings;
    // Each field is mapped to a column with the field's own name. That lets the recovered values
    // be compared with the table rows directly further down.
    for (const PDFFormField& field : PDFFormScanner::scan(form, test::shippedCatalogue())) {
        mappings.push_back(
            {field.id, field.fieldName, field.displayName, field.fieldName, 1.0, {}});
    }
    const BatchDataTable table{"people.csv",
                               {"full_name", "city"},
                               {Row{{"full_name", "Ana Lopez"}, {"city", "Zürich"}},
                                Row{{"full_name", "Ben"}, {"city", "東京"}}}};
    // The openers below read from this folder during recovery, so it must outlive that call.
    const test::TempDir folder;
    const auto generated = BatchFormEngine::generate(
        form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "people.csv",
        std::nullopt, table, mappings, folder.path(),
        {.includeIndividualPDFs = true, .includeReports = false});
    ASSERT_EQ(generated.generatedRows, 2);

    std::vector<BatchRecoveryDocument> documents;
    for (const BatchRowResult& row : generated.rows) {
        const auto path = folder / *row.outputFileName;
        // The path is local to one pass of the loop, so the opener must capture it by value.
        documents.push_back({*row.outputFileName, [path] { return PdfDocument::open(path); }});
    }
    const BatchRecoveryResult result = BatchFormEngine::recoverFieldData(
        documents, std::nullopt, std::nullopt, true, test::shippedCatalogue());
    ASSERT_EQ(result.rows.size(), 2U);
    EXPECT_EQ(result.totalDocuments, 2);
    EXPECT_EQ(result.recoveredDocuments, 2);
    // Two documents with two fields each.
    EXPECT_EQ(result.totalFields, 4);
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        // Keyed by field name rather than by column, because the columns need not carry the names
        // used in the table.
        std::map<std::string, std::string> byName;
        for (const BatchRecoveredField& field : result.rows[i].fields) {
            byName[field.fieldName] = field.value;
        }
        EXPECT_EQ(byName, table.rows[i]);
        EXPECT_EQ(result.rows[i].message, "Recovered 2 fields");
    }
    const std::string csv = BatchFormEngine::recoveredCSVData(result);
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "record_id,source_file,errors,warnings," +
                                                   result.columns[0] + "," + result.columns[1]);
    // The first 0001 is the row number. The 001 after it belongs to the generated file's name,
    // which is lowercased into the stem.
    EXPECT_NE(csv.find("0001-001-ana-lopez,001-Ana-Lopez.pdf,0,0,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("東京"), std::string::npos);

    const Json json = JsonText::parse(BatchFormEngine::recoveredJSONData(result));
    EXPECT_EQ(json.at("rows").size(), 2U);
    EXPECT_EQ(json.at("totalDocuments"), 2);
}

TEST(BatchRecovery, RepeatedNamesBadDocumentsAndCancelling)
{
    const std::string bytes = formBytes("Ana", "Oslo");
    std::vector<PDFFormField> canonical =
        PDFFormScanner::scan(PdfDocument::fromBytes(bytes), test::shippedCatalogue());
    ASSERT_EQ(canonical.size(), 2U);
    // Giving both fields the same padded label forces a clash. The first column becomes the
    // trimmed "Name", and the second adds its field id in brackets to stay distinct.
    for (PDFFormField& field : canonical) {
        field.displayName = " Name ";
    }
    PdfFixtureBuilder blank;
    blank.page().text(72, 700, "No fields here");
    const std::vector<BatchRecoveryDocument> documents = {
        fromBytes("a.pdf", bytes), fromBytes("plain.pdf", blank.build()),
        fromBytes("broken.pdf", "not a pdf at all"), fromBytes("d.pdf", bytes),
        fromBytes("e.pdf", bytes)};

    const auto all = BatchFormEngine::recoverFieldData(documents, std::nullopt, canonical, true,
                                                       test::shippedCatalogue());
    ASSERT_EQ(all.rows.size(), 5U);
    EXPECT_EQ(all.columns, (std::vector<std::string>{"Name", "Name [" + canonical[1].id + "]"}));
    EXPECT_EQ(all.rows[0].values.at("Name"), "Ana");
    EXPECT_EQ(all.rows[0].values.at("Name [" + canonical[1].id + "]"), "Oslo");
    // A document without fields or one that cannot be opened still gets a row with a message, so
    // row numbers keep matching document positions. Only a.pdf, d.pdf and e.pdf count as
    // recovered.
    EXPECT_EQ(all.rows[1].message, "No interactive fields found");
    EXPECT_TRUE(all.rows[1].values.empty());
    EXPECT_TRUE(all.rows[2].fields.empty());
    EXPECT_FALSE(all.rows[2].message->empty());
    EXPECT_EQ(all.recoveredDocuments, 3);
    EXPECT_EQ(all.rows[4].rowNumber, 5);

    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    // The third question stops the run before the third document, leaving two rows and two
    // progress calls, while the total still counts all five. The counter is a plain int, so the
    // callback must not be called from two threads at once.
    int asked = 0;
    const auto stopped = BatchFormEngine::recoverFieldData(
        documents, std::nullopt, canonical, true, test::shippedCatalogue(),
        [&] { return ++asked == 3; },
        [&](std::int64_t done, std::int64_t total) { progress.emplace_back(done, total); });
    EXPECT_EQ(stopped.rows.size(), 2U);
    EXPECT_EQ(stopped.totalDocuments, 5);
    EXPECT_EQ(progress, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 5}, {2, 5}}));

    const auto none = BatchFormEngine::recoverFieldData({}, std::nullopt, std::nullopt, true,
                                                        test::shippedCatalogue());
    EXPECT_TRUE(none.rows.empty());
    EXPECT_EQ(none.totalDocuments, 0);
    // With no rows there are no value columns either, and just the fixed header line is written.
    EXPECT_EQ(BatchFormEngine::recoveredCSVData(none), "record_id,source_file,errors,warnings\r\n");
}

TEST(BatchRecovery, ReadsDocumentsOnSeveralCoresInDocumentOrder)
{
    // The count is 0 when the system cannot tell, and that skips the test too.
    if (std::thread::hardware_concurrency() < 2) {
        GTEST_SKIP() << "one core";
    }
    // The first document opens only once the second is being opened, which a one-document-at-a-
    // time run never does (it would wait out the timeout and fail).
    std::mutex lock;
    // Waiting on this releases the lock, which lets the second opener get in and set the flag. The
    // flag also covers the case where the second document starts first, since the wait then
    // returns at once.
    std::condition_variable secondStarted;
    bool started = false;
    bool overlapped = false;
    std::vector<BatchRecoveryDocument> documents;
    for (int i = 0; i < 8; ++i) {
        PdfFixtureBuilder builder;
        builder.page();
        // Each form has one field with its own tooltip, and the tooltip becomes the column name,
        // so a result in the wrong place shows up at once.
        builder.textField({.name = "f" + std::to_string(i),
                           .tooltip = "Column " + std::to_string(i),
                           .value = std::to_string(i)});
        std::string bytes = builder.build();
        // The index and the bytes change with each pass and are captured by value. The lock,
        // condition and flags are shared by reference and must outlive the recovery call.
        documents.push_back({"d" + std::to_string(i) + ".pdf", [&, i, bytes] {
                                 std::unique_lock guard(lock);
                                 if (i == 1) {
                                     started = true;
                                     secondStarted.notify_all();
                                 } else if (i == 0) {
                                     overlapped = secondStarted.wait_for(
                                         guard, std::chrono::seconds(20), [&] { return started; });
                                 }
                                 return PdfDocument::fromBytes(bytes);
                             }});
    }
    std::vector<std::int64_t> progress;
    const auto result = BatchFormEngine::recoverFieldData(
        documents, std::nullopt, std::nullopt, true, test::shippedCatalogue(), {},
        [&](std::int64_t done, std::int64_t) { progress.push_back(done); });
    EXPECT_TRUE(overlapped);
    ASSERT_EQ(result.rows.size(), 8U);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(result.rows[i].rowNumber, static_cast<std::int64_t>(i) + 1);
        // A row holds just its own document's column, although the result lists all eight.
        EXPECT_EQ(result.rows[i].values, (Row{{"Column " + std::to_string(i), std::to_string(i)}}));
        EXPECT_EQ(result.columns[i], "Column " + std::to_string(i));
        EXPECT_EQ(progress[i], static_cast<std::int64_t>(i) + 1);
    }
    EXPECT_EQ(result.totalFields, 8);
}

TEST(BatchRecovery, ChosenColumnsAndNames)
{
    BatchRecoveryResult result;
    result.columns = {"a", "b"};
    result.rows = {{1, "x/Invoice 12.pdf", {{"a", "1"}, {"b", "2"}}, {}, {}, std::nullopt}};
    // An unknown column is kept as a header with empty cells, and an empty new name keeps the old
    // one. The requested order turns the values 1 and 2 into "2,,1".
    const std::vector<std::string> columns = {"b", "missing", "a"};
    EXPECT_EQ(BatchFormEngine::recoveredCSVData(result, columns, {{"b", "Bee"}, {"a", ""}}),
              "record_id,source_file,errors,warnings,Bee,missing,a\r\n"
              "0001-invoice-12,x/Invoice 12.pdf,0,0,2,,1\r\n");

    struct Case {
        std::string_view source;
        std::string stem;
    };
    // Folders and the last extension are dropped, then each run of characters other than ASCII
    // letters and digits becomes a hyphen, trimmed at the ends. So Ünïcode loses its first letter
    // and gives n-code. A leading dot does not start an extension, and a name with nothing left
    // becomes "record".
    const Case cases[] = {{"Invoice 12.pdf", "invoice-12"},
                          {"dir/sub/Ünïcode.pdf", "n-code"},
                          {"--.pdf", "record"},
                          {".hidden", "hidden"},
                          {"a.b.c", "a-b"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(BatchFormEngine::recoveryOutputStem(c.source), c.stem);
    }
    // The set is shared by the calls below, and each adds the name it returns. The last call
    // clashes because the one before it returned "name", and it then adds the id instead of trying
    // the field name "x".
    std::set<std::string> used;
    EXPECT_EQ(BatchFormEngine::recoveryColumnName("  ", " ", "f1", used), "f1");
    EXPECT_EQ(BatchFormEngine::recoveryColumnName("", "name", "f2", used), "name");
    EXPECT_EQ(BatchFormEngine::recoveryColumnName("name", "x", "f3", used), "name [f3]");
}

} // namespace
} // namespace orvane
