/*
 * Runs BatchFormEngine::generate end to end on small PDF forms built in memory, and checks both
 * the result it returns and the files it leaves on disk. A typical test builds a form, scans it
 * with its widgets, pairs the fields with data columns through mappingsFor, and writes
 * threeRecords or a table of its own into a fresh temporary folder. The output is read back as raw
 * bytes, through the PDF classes, or with command line tools such as qpdf, pdftotext and unzip,
 * which have to be installed. Column names tie the helpers together: mappingsFor produces the
 * names that threeRecords uses, so the two change together.
 */
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/batch/BatchFormEngine.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfOutline.h"
#include "core/pdf/PdfWidget.h"
#include "support/PdfFixtureBuilder.h"
#include "support/PdfOutputInspector.h"
#include "support/ScriptSamples.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

using test::PdfFixtureBuilder;
using Row = BatchDataRow;

// Full name, city, a code of at most 5 characters, and a radio group of two buttons.
PdfDocument templateForm()
{
    PdfFixtureBuilder builder;
    builder.page();
    builder.textField({.name = "full_name", .rect = {72, 700, 372, 720}});
    builder.textField({.name = "city", .rect = {72, 660, 372, 680}});
    // The tests that need an invalid record put "toolong" here: 7 characters against a limit of 5.
    // Raising the limit to 7 or more would make those records valid.
    builder.textField({.name = "code", .rect = {72, 620, 172, 640}, .maxLen = 5});
    // Both buttons belong to one field name and differ only in their on state, so the output shows
    // which one is on as /A or /B.
    builder.radioGroup({.name = "choice",
                        .buttons = {{.rect = {72, 580, 86, 594}, .onState = "A"},
                                    {.rect = {100, 580, 114, 594}, .onState = "B"}}});
    return PdfDocument::fromBytes(builder.build());
}

// Pairs each scanned field with a data column. A text field takes the column of its own name. The
// buttons of a radio group share a field name, so they are told apart by scan order instead: the
// first one met takes "first" and a later one "second".
std::vector<BatchFieldMapping> mappingsFor(const PdfDocument& document)
{
    std::vector<BatchFieldMapping> mappings;
    int radio = 0;
    for (const PDFFormField& field : PDFFormScanner::scan(document, test::shippedCatalogue())) {
        std::string column = field.fieldName;
        if (field.kind.type == PDFFormField::Kind::Type::radio) {
            // The counter is compared before it is raised, so only the first radio button sees 0.
            // A form with a third button would map that one to "second" as well.
            column = radio++ == 0 ? "first" : "second";
        }
        mappings.push_back({field.id, field.fieldName, field.displayName, column, 1.0, {}});
    }
    return mappings;
}

// Three records that are valid as they stand. "code" is a header but no row gives it a value,
// which leaves tests free to set it and make a chosen record fail validation. The two spaces in
// "Ana  Lopez" tell a value kept as typed from a file name that folds them, and the cities need
// characters outside ASCII.
BatchDataTable threeRecords()
{
    return {
        "people.csv",
        {"full_name", "city", "code", "first", "second"},
        {Row{{"full_name", "Ana  Lopez"}, {"city", "Zürich"}, {"first", "yes"}, {"second", "x"}},
         Row{{"full_name", "Ben Okafor"}, {"city", "東京"}, {"first", "no"}, {"second", "no"}},
         Row{{"full_name", "Cleo"}, {"city", "Oslo"}, {"first", "1"}, {"second", "off"}}}};
}

// The starting point for the runs: fillable record files plus reports, with no merged PDF and no
// ZIP. Tests switch single options from here. The number of workers is not set, so it stays at the
// engine's default unless a test changes it.
BatchOutputSettings wizardSettings()
{
    return {.flattenOutput = false,
            .includeIndividualPDFs = true,
            .includeMergedPDF = false,
            .includeReports = true,
            .includeZipPackage = false};
}

// Gives the form field section of a file as qpdf prints it, for plain text searches. The quotes
// keep a path with spaces in one piece. The exit code is dropped, so a failed qpdf run shows up as
// text that is not found; most callers print the whole output for that reason.
std::string qpdfJson(const std::filesystem::path& file)
{
    return test::runCommand("qpdf --json --json-key=acroform '" + file.string() + "'").output;
}

TEST(BatchGeneration, WritesOneFilledPdfPerRecordWithReports)
{
    const test::TempDir folder;
    // A folder that others may read makes a run that tightened the mode visible. The mode is read
    // back before the run, so the last check compares like with like.
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
    const auto before = std::filesystem::status(folder.path()).permissions();
    const PdfDocument form = templateForm();
    // The callback appends without a lock, so this test relies on progress calls that do not
    // overlap, and the comparison below also relies on their order.
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    const BatchGenerationResult result = BatchFormEngine::generate(
        form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "people.csv",
        std::nullopt, threeRecords(), mappingsFor(form), folder.path(), wizardSettings(),
        [] { return false; },
        [&](std::int64_t done, std::int64_t total) { progress.emplace_back(done, total); });

    EXPECT_EQ(result.totalRows, 3);
    EXPECT_EQ(result.generatedRows, 3);
    EXPECT_EQ(result.failedRows, 0);
    ASSERT_EQ(result.rows.size(), 3U);
    // The name is the row number padded to three digits, a dash, and the record's name with its
    // run of two spaces turned into one dash: row 1 and "Ana  Lopez" give 001-Ana-Lopez.pdf.
    const std::vector<std::string> names = {"001-Ana-Lopez.pdf", "002-Ben-Okafor.pdf",
                                            "003-Cleo.pdf"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(result.rows[i].rowNumber, static_cast<std::int64_t>(i) + 1);
        EXPECT_EQ(result.rows[i].status, BatchRowStatus::generated);
        EXPECT_EQ(result.rows[i].outputFileName, names[i]);
        EXPECT_EQ(result.rows[i].message, "Generated");
        EXPECT_TRUE(std::filesystem::exists(folder / names[i]));
    }
    // One call per record, with the count of finished records rising by one and the total fixed at
    // 3, whichever record a worker finishes first.
    EXPECT_EQ(progress,
              (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 3}, {2, 3}, {3, 3}}));

    // The field keeps both spaces of the name, although the file name folded them into one dash.
    const std::string ana = qpdfJson(folder / names[0]);
    EXPECT_NE(ana.find("Ana  Lopez"), std::string::npos) << ana;
    EXPECT_NE(ana.find("Zürich"), std::string::npos) << ana;
    // Both radios were mapped to yes words: the later one stays on.
    EXPECT_NE(ana.find("\"value\": \"/B\""), std::string::npos) << ana;
    EXPECT_EQ(ana.find("\"value\": \"/A\""), std::string::npos) << ana;
    EXPECT_NE(qpdfJson(folder / names[1]).find("東京"), std::string::npos);

    for (const char* file : {"batch-report.json", "batch-report.csv", "source-data.xlsx"}) {
        EXPECT_TRUE(std::filesystem::exists(folder / file)) << file;
    }
    // The whole text is compared, so the column order, the CRLF line ends and the one after the
    // last row are all fixed here. The two numbers are the row's errors and its warnings.
    EXPECT_EQ(test::readAll(folder / "batch-report.csv"),
              "row,status,output,errors,warnings,message\r\n"
              "1,generated,001-Ana-Lopez.pdf,0,0,Generated\r\n"
              "2,generated,002-Ben-Okafor.pdf,0,0,Generated\r\n"
              "3,generated,003-Cleo.pdf,0,0,Generated\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "Batch-Output.zip"));
    // The caller's existing folder keeps its mode.
    EXPECT_EQ(std::filesystem::status(folder.path()).permissions(), before);
}

// Flattening turns field values into page content, so the check goes both ways: pdftotext must
// find the values in the page text, and the form structure must be gone. No cancel or progress
// callback is passed, which generate allows.
TEST(BatchGeneration, FlattenedOutputShowsValuesAndHasNoFields)
{
    const test::TempDir folder;
    const PdfDocument form = templateForm();
    BatchOutputSettings settings = wizardSettings();
    settings.flattenOutput = true;
    const auto result = BatchFormEngine::generate(
        form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "people.csv",
        std::nullopt, threeRecords(), mappingsFor(form), folder.path(), settings);
    ASSERT_EQ(result.generatedRows, 3);

    const auto ana =
        test::runCommand("pdftotext '" + (folder / "001-Ana-Lopez.pdf").string() + "' -");
    EXPECT_NE(ana.output.find("Zürich"), std::string::npos) << ana.output;
    const auto ben =
        test::runCommand("pdftotext '" + (folder / "002-Ben-Okafor.pdf").string() + "' -");
    EXPECT_NE(ben.output.find("東京"), std::string::npos) << ben.output;
    const std::string bytes = test::readAll(folder / "002-Ben-Okafor.pdf");
    const auto pdf = test::openStrict(bytes);
    // Both ends of the form have to go: the field tree hangs off the document root and the widgets
    // off the page. The template has no annotations other than its widgets, so the page's /Annots
    // key disappears as a whole.
    EXPECT_FALSE(pdf->getRoot().hasKey("/AcroForm"));
    QPDFObjectHandle page = pdf->getAllPages().at(0);
    EXPECT_FALSE(page.hasKey("/Annots"));
}

// Builds a text far too long for the 300 point wide city box. The phrase is 42 characters long and
// is added whole: seven copies make 294, still under 317, so an eighth brings the result to 336.
std::string longAddress()
{
    std::string address;
    while (address.size() < 317) {
        address += "1234 Long Meadow Boulevard, Apartment 56, ";
    }
    return address;
}

// A record whose values the PDF cannot show whole (a character no font has, an address too long
// for its box) is still written, and its row says so as warnings, flattened or not; a record that
// shows whole has none.
TEST(BatchGeneration, RowsWarnOfValuesThePdfDoesNotShowWhole)
{
    // U+F0000 is a private use code point, which has no standard glyph. The first record carries
    // one fault per field so that each gives its own warning, and the second is the plain record
    // that must give none.
    const BatchDataTable table{"people.csv",
                               {"full_name", "city"},
                               {Row{{"full_name", "Ana \U000F0000 Lopez"}, {"city", longAddress()}},
                                Row{{"full_name", "Ben"}, {"city", "Oslo"}}}};
    for (const bool flatten : {false, true}) {
        SCOPED_TRACE(flatten ? "flattened" : "filled");
        const test::TempDir folder;
        const PdfDocument form = templateForm();
        BatchOutputSettings settings = wizardSettings();
        settings.flattenOutput = flatten;
        const auto result = BatchFormEngine::generate(
            form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "people.csv",
            std::nullopt, table, mappingsFor(form), folder.path(), settings);
        ASSERT_EQ(result.rows.size(), 2U);
        const auto& ana = result.rows[0];
        EXPECT_EQ(ana.status, BatchRowStatus::generated);
        std::vector<std::string> messages;
        for (const auto& issue : ana.issues) {
            EXPECT_EQ(issue.severity, "warning");
            messages.push_back(issue.message);
        }
        // The messages name fields by display name, so the expected text is built from a scan of
        // the same template. The full name comes first in it and the city second, and the warnings
        // must follow that order.
        const auto fields = PDFFormScanner::scan(form, test::shippedCatalogue());
        EXPECT_EQ(messages,
                  (std::vector<std::string>{
                      fields.at(0).displayName +
                          " has characters no installed font can draw, left blank in the PDF: "
                          "U+F0000.",
                      fields.at(1).displayName +
                          " does not fit its box even at the smallest text size; the PDF shows it "
                          "cut off."}));
        EXPECT_TRUE(result.rows[1].issues.empty());
        // The report counts them: no errors, two warnings.
        const std::string report = test::readAll(folder / "batch-report.csv");
        // The report row is matched in two pieces around the rest of the file name, which comes
        // from a name holding the undrawable character. Ending the second piece with the start of
        // row 2 ties the counts 0 and 2 to row 1.
        EXPECT_NE(report.find("\r\n1,generated,001-"), std::string::npos) << report;
        EXPECT_NE(report.find(",0,2,Generated\r\n2,"), std::string::npos) << report;
    }
}

// Takes the ways a record can end without a file in turn: skipped by validation, failed on
// writing, and cancelled before or during the run. Each run has its own folder, so a file found
// there can only come from that run.
TEST(BatchGeneration, RecordsSkipFailAndStopAsTheirOutcomeSays)
{
    const PdfDocument form = templateForm();
    BatchDataTable table = threeRecords();
    // Only the middle record is made invalid, so the checks on record 3 show that the run carries
    // on past it.
    table.rows[1].set("code", "toolong");

    const test::TempDir folder;
    const auto result = BatchFormEngine::generate(
        form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "people.csv",
        std::nullopt, table, mappingsFor(form), folder.path(), wizardSettings());
    ASSERT_EQ(result.rows.size(), 3U);
    EXPECT_EQ(result.rows[1].status, BatchRowStatus::skipped);
    EXPECT_EQ(result.rows[1].message, "Skipped because validation has errors");
    EXPECT_EQ(result.rows[1].errorCount(), 1);
    EXPECT_FALSE(result.rows[1].outputFileName);
    EXPECT_FALSE(std::filesystem::exists(folder / "002-Ben-Okafor.pdf"));
    EXPECT_EQ(result.rows[2].status, BatchRowStatus::generated);
    // The skipped record counts as failed in the totals, although its own status is skipped and
    // not failed.
    EXPECT_EQ(result.failedRows, 1);

    // A record whose file cannot be put in place fails with the file's own error; the records
    // around it are written.
    const test::TempDir blocked;
    // A folder standing under the record's file name keeps a file from being moved there. The
    // folder inside it matters: an empty folder could be removed or replaced more easily than one
    // with something in it.
    std::filesystem::create_directories(blocked / "002-Ben-Okafor.pdf" / "inside");
    const auto written = BatchFormEngine::generate(
        form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "people.csv",
        std::nullopt, threeRecords(), mappingsFor(form), blocked.path(), wizardSettings());
    ASSERT_EQ(written.rows.size(), 3U);
    EXPECT_EQ(written.rows[1].status, BatchRowStatus::failed);
    EXPECT_NE(written.rows[1].message.value_or("").find("could not be saved"), std::string::npos)
        << written.rows[1].message.value_or("");
    EXPECT_FALSE(written.rows[1].outputFileName);
    EXPECT_EQ(written.generatedRows, 2);
    EXPECT_TRUE(std::filesystem::exists(blocked / "003-Cleo.pdf"));

    const test::TempDir cancelled;
    int progressCalls = 0;
    // The cancel question is answered yes from the start. The result then has one row, for the
    // record the run stopped at, and records 2 and 3 get none, while totalRows still counts all
    // three. The reports are written even so.
    const auto stopped = BatchFormEngine::generate(
        form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "people.csv",
        std::nullopt, threeRecords(), mappingsFor(form), cancelled.path(), wizardSettings(),
        [] { return true; }, [&](std::int64_t, std::int64_t) { ++progressCalls; });
    ASSERT_EQ(stopped.rows.size(), 1U);
    EXPECT_EQ(stopped.rows[0].rowNumber, 1);
    EXPECT_EQ(stopped.rows[0].status, BatchRowStatus::failed);
    EXPECT_EQ(stopped.rows[0].message, "Cancelled before this row generated");
    EXPECT_EQ(stopped.totalRows, 3);
    EXPECT_EQ(stopped.failedRows, 1);
    EXPECT_EQ(progressCalls, 0);
    EXPECT_TRUE(std::filesystem::exists(cancelled / "batch-report.json"));
    EXPECT_TRUE(std::filesystem::exists(cancelled / "source-data.xlsx"));
    EXPECT_FALSE(std::filesystem::exists(cancelled / "001-Ana-Lopez.pdf"));

    // Cancelling before record 3 of many stops there whatever the number of workers; records 1
    // and 2, handed out before the cancel, are written only if their files were under way, and
    // say which.
    BatchDataTable many = threeRecords();
    // Adds 40 copies to the 3 records, 43 in all. Copies do not collide on disk because the file
    // name starts with the row number. Passing push_back an element of the same vector is allowed
    // even when the vector has to grow.
    for (int i = 0; i < 40; ++i) {
        many.rows.push_back(many.rows[static_cast<std::size_t>(i % 3)]);
    }
    // The counter is atomic so that the question may come from any thread. The first two questions
    // give no (1 > 2 and 2 > 2 are false) and the third gives yes, which is why exactly three rows
    // are expected: two records handed out and the one the run stopped at.
    std::atomic<int> asked = 0;
    const test::TempDir partial;
    const auto twoDone = BatchFormEngine::generate(
        form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "people.csv",
        std::nullopt, many, mappingsFor(form), partial.path(), wizardSettings(),
        [&] { return ++asked > 2; });
    ASSERT_EQ(twoDone.rows.size(), 3U);
    for (const BatchRowResult& row : twoDone.rows) {
        // The name is worked out from the record instead of being read from the row, so a file
        // left behind by a row that does not claim one is caught too. Row numbers start at 1 and
        // the table's index at 0.
        const auto file = partial / BatchFormEngine::outputFileName(
                                        many.rows[static_cast<std::size_t>(row.rowNumber - 1)],
                                        row.rowNumber, "pdf");
        EXPECT_EQ(std::filesystem::exists(file), row.status == BatchRowStatus::generated)
            << row.rowNumber;
        if (row.status != BatchRowStatus::generated) {
            EXPECT_EQ(row.message, "Cancelled before this row generated") << row.rowNumber;
        }
    }
    // The loop accepts either outcome for records 1 and 2, since that depends on timing. Record 3
    // was never handed out, so its outcome is certain.
    EXPECT_EQ(twoDone.rows[2].message, "Cancelled before this row generated");
    EXPECT_EQ(twoDone.totalRows, 43);
}

// Changes the template in memory without saving it, then generates from it. A record built from
// the bytes the form was loaded from would lack the preset city.
TEST(BatchGeneration, RecordsStartFromTheTemplateAsItStandsInMemory)
{
    PdfDocument form = templateForm();
    EXPECT_FALSE(form.isModified());
    for (const PdfWidget& widget : PdfWidget::readAll(form)) {
        if (widget.fieldName == "city") {
            // A value is addressed by page index and by the widget's index on that page, not by
            // field name, so the widget has to be looked up first.
            const std::vector<PdfWidgetValue> preset = {
                {widget.annotation.pageIndex, widget.annotation.index, "Preset City"}};
            PdfFieldWriter::writeValues(form, preset);
        }
    }
    // Without this the test could pass its setup with nothing written, for example if the field
    // were renamed and the loop matched no widget.
    ASSERT_TRUE(form.isModified());
    std::vector<BatchFieldMapping> nameOnly = mappingsFor(form);
    // The records do carry a city, so its mapping has to go: with it, "Oslo" would replace the
    // preset value in Cleo's file and there would be nothing left to check.
    std::erase_if(nameOnly, [](const BatchFieldMapping& m) { return m.fieldName != "full_name"; });

    const test::TempDir folder;
    const auto result = BatchFormEngine::generate(
        form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "people.csv",
        std::nullopt, threeRecords(), nameOnly, folder.path(), wizardSettings());
    ASSERT_EQ(result.generatedRows, 3);
    const std::string cleo = qpdfJson(folder / "003-Cleo.pdf");
    EXPECT_NE(cleo.find("Preset City"), std::string::npos) << cleo;
    EXPECT_NE(cleo.find("Cleo"), std::string::npos) << cleo;
}

// The form is encrypted and opened without its password, so it stays locked. The trouble lies in
// the template and not in a record, yet it is reported once per record with the same message,
// generate returns normally, and the reports are still written.
TEST(BatchGeneration, LockedTemplateFailsEveryRecordAndTheRunGoesOn)
{
    PdfFixtureBuilder builder;
    builder.page();
    builder.textField({.name = "full_name"});
    builder.encryptWithUserPassword("secret");
    const PdfDocument locked = PdfDocument::fromBytes(builder.build());
    ASSERT_TRUE(locked.isLocked());

    const test::TempDir folder;
    const auto result = BatchFormEngine::generate(
        locked, PDFFormScanner::scanWithWidgets(locked, test::shippedCatalogue()), "people.csv",
        std::nullopt, threeRecords(), {}, folder.path(), wizardSettings());
    ASSERT_EQ(result.rows.size(), 3U);
    for (const BatchRowResult& row : result.rows) {
        EXPECT_EQ(row.status, BatchRowStatus::failed);
        EXPECT_EQ(row.message, "The template PDF could not be copied.");
    }
    EXPECT_EQ(result.failedRows, 3);
    EXPECT_TRUE(std::filesystem::exists(folder / "batch-report.csv"));
}

// Generates the same 33 records twice with the default number of workers and compares the files
// byte for byte. A time stamp or random identifier in the output, or a result that depends on
// which worker took a record, would make the two runs differ.
TEST(BatchGeneration, ParallelRunsGiveTheSameFilesAndRows)
{
    const PdfDocument form = templateForm();
    BatchDataTable many = threeRecords();
    for (int i = 0; i < 30; ++i) {
        many.rows.push_back(many.rows[static_cast<std::size_t>(i % 3)]);
    }
    BatchOutputSettings settings = wizardSettings();
    settings.flattenOutput = true;
    const test::TempDir first;
    const test::TempDir second;
    const auto a = BatchFormEngine::generate(
        form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "people.csv",
        std::nullopt, many, mappingsFor(form), first.path(), settings);
    const auto b = BatchFormEngine::generate(
        form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "people.csv",
        std::nullopt, many, mappingsFor(form), second.path(), settings);
    // Equal rows mean equal file names, so the loop can use a name from the first run to open the
    // file of the second.
    ASSERT_EQ(a.rows, b.rows);
    for (const BatchRowResult& row : a.rows) {
        ASSERT_TRUE(row.outputFileName);
        EXPECT_EQ(test::readAll(first / *row.outputFileName),
                  test::readAll(second / *row.outputFileName))
            << *row.outputFileName;
    }
}

// Lets unzip judge the archive: -t reads every entry and checks its checksum, and -Z1 prints the
// bare names in the archive's order. The exact listing therefore fixes the order of the entries
// and shows that the archive does not hold itself.
TEST(BatchGeneration, ZipPackageHoldsTheRunFiles)
{
    const test::TempDir folder;
    const PdfDocument form = templateForm();
    BatchOutputSettings settings = wizardSettings();
    settings.includeZipPackage = true;
    const auto result = BatchFormEngine::generate(
        form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "people.csv",
        std::nullopt, threeRecords(), mappingsFor(form), folder.path(), settings);
    EXPECT_EQ(result.zipPackageName, "Batch-Output.zip");
    const std::string zip = (folder / "Batch-Output.zip").string();
    const auto check = test::runCommand("unzip -t '" + zip + "'");
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const auto listing = test::runCommand("unzip -Z1 '" + zip + "'");
    EXPECT_EQ(listing.output, "001-Ana-Lopez.pdf\n002-Ben-Okafor.pdf\n003-Cleo.pdf\n"
                              "batch-report.csv\nbatch-report.json\nsource-data.xlsx\n");
}

// Record files are switched off here, so the merged PDF is the only place the records' pages end
// up. The middle record is invalid and must leave no trace in it, neither a page, nor a bookmark,
// nor a value.
TEST(BatchGeneration, MergedPdfHoldsTheGeneratedRecordsInOrderWithBookmarks)
{
    const PdfDocument form = templateForm();
    BatchDataTable table = threeRecords();
    table.rows[1].set("code", "toolong");
    BatchOutputSettings settings = wizardSettings();
    settings.includeIndividualPDFs = false;
    settings.includeMergedPDF = true;
    settings.includeZipPackage = true;
    const test::TempDir folder;
    const auto result = BatchFormEngine::generate(
        form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "people.csv",
        std::nullopt, table, mappingsFor(form), folder.path(), settings);
    ASSERT_EQ(result.generatedRows, 2);
    EXPECT_EQ(result.mergedPDFName, "Merged-Batch-Output.pdf");
    // A generated row names no file when record files are off. Its file name is still used as the
    // title of its bookmark below.
    EXPECT_FALSE(result.rows[0].outputFileName);
    EXPECT_FALSE(std::filesystem::exists(folder / "001-Ana-Lopez.pdf"));

    const PdfDocument merged = PdfDocument::open(folder / "Merged-Batch-Output.pdf");
    EXPECT_EQ(merged.pageCount(), 2);
    // Page indexes start at 0 and each record has one page. Record 3 is on page 1, right after
    // record 1, because the skipped record takes up no page.
    EXPECT_EQ(PdfOutlineItem::readAll(merged),
              (std::vector<PdfOutlineItem>{{"001-Ana-Lopez.pdf", 0, {}}, {"003-Cleo.pdf", 1, {}}}));
    // Each record keeps its own values although the records share field names.
    const std::string json = qpdfJson(folder / "Merged-Batch-Output.pdf");
    EXPECT_NE(json.find("Ana  Lopez"), std::string::npos) << json;
    EXPECT_NE(json.find("Oslo"), std::string::npos) << json;
    EXPECT_EQ(json.find("Ben Okafor"), std::string::npos) << json;
    // Written before the reports, so the run's archive holds it.
    const auto listing =
        test::runCommand("unzip -Z1 '" + (folder / "Batch-Output.zip").string() + "'");
    EXPECT_EQ(listing.output, "Merged-Batch-Output.pdf\nbatch-report.csv\nbatch-report.json\n"
                              "source-data.xlsx\n");

    // No generated record, no merged PDF.
    BatchDataTable skipped = threeRecords();
    // With every record invalid, the run still has the merged PDF switched on but nothing to put
    // in it.
    for (Row& row : skipped.rows) {
        row.set("code", "toolong");
    }
    const test::TempDir none;
    const auto empty = BatchFormEngine::generate(
        form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "people.csv",
        std::nullopt, skipped, mappingsFor(form), none.path(), settings);
    EXPECT_EQ(empty.generatedRows, 0);
    EXPECT_FALSE(empty.mergedPDFName);
    EXPECT_FALSE(std::filesystem::exists(none / "Merged-Batch-Output.pdf"));
}

// The version a file declares: its header's, or its catalogue's /Version when that is higher.
std::string declaredVersion(const std::filesystem::path& file)
{
    // A PDF starts with a header such as %PDF-1.7, so the three characters from offset 5 are its
    // version, here "1.7". Versions of this one digit, dot, one digit form sort correctly as text,
    // which the comparison below and the calling test rely on.
    std::string version = test::readAll(file).substr(5, 3);
    // The catalogue may sit in a compressed object stream, where a text search cannot see it. This
    // has qpdf write the file in plain form, without object streams, to standard output.
    const std::string plain =
        test::runCommand("qpdf --qdf --object-streams=disable '" + file.string() + "' -").output;
    static const std::regex named("/Version /(\\d\\.\\d)");
    std::smatch match;
    if (std::regex_search(plain, match, named) && match[1].str() > version) {
        version = match[1].str();
    }
    return version;
}

// The merged PDF holds the records' pages with their fonts and replacement texts, so it declares
// at least the version each record's own file does.
TEST(BatchGeneration, MergedPdfDeclaresTheVersionItsRecordsNeed)
{
    const PdfDocument form = templateForm();
    BatchOutputSettings settings = wizardSettings();
    settings.includeMergedPDF = true;
    settings.flattenOutput = true;
    const test::TempDir folder;
    const auto result = BatchFormEngine::generate(
        form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "people.csv",
        std::nullopt, threeRecords(), mappingsFor(form), folder.path(), settings);
    ASSERT_EQ(result.mergedPDFName, "Merged-Batch-Output.pdf");
    const std::string merged = declaredVersion(folder / "Merged-Batch-Output.pdf");
    // Record files stay switched on next to the merged PDF, because each one is needed here to
    // compare its version with the merged one.
    for (const BatchRowResult& row : result.rows) {
        ASSERT_TRUE(row.outputFileName);
        EXPECT_GE(merged, declaredVersion(folder / *row.outputFileName)) << *row.outputFileName;
    }
}

// Fields under one root across two pages, as the IRS's forms have them: every record's file
// and the merged PDF keep one field tree per record, named as in the template.
TEST(BatchGeneration, RootedTwoPageFormKeepsOneFieldTreePerRecord)
{
    // The page count is given twice, here and for the list of names, and the two have to agree:
    // the names become the table's headers and so the columns mappingsFor looks for.
    const PdfDocument form = PdfDocument::fromBytes(PdfFixtureBuilder::rootedForm(2).build());
    const std::vector<std::string> names = PdfFixtureBuilder::rootedFormFieldNames(2);
    const std::vector<std::string> people{"Ana", "Ben", "Cleo"};
    BatchDataTable table{"people.csv", {"full_name"}, {}};
    for (const std::string& name : names) {
        table.headers.push_back(name);
    }
    for (const std::string& person : people) {
        Row row{{"full_name", person}};
        for (const std::string& name : names) {
            // The text fields f<page>_<k> and Shared; the check boxes keep their state.
            if (name.find("].f") != std::string::npos || name.ends_with("Shared[0]")) {
                // The value is the person and the last part of the field name, such as "Ana
                // f1_1[0]". It says both whose it is and where it belongs, so a value in the wrong
                // record or the wrong field shows up in the page text.
                row.set(name, person + " " + name.substr(name.rfind('.') + 1));
            }
        }
        table.rows.push_back(std::move(row));
    }
    // The names of the untouched template, as pdftk reads them, are what every output is measured
    // against. Lists are sorted before each comparison, so the order in which pdftk prints the
    // fields does not matter.
    std::vector<std::string> sourceNames = test::inspectWithTools(form.serialize()).pdftkFieldNames;
    std::sort(sourceNames.begin(), sourceNames.end());
    ASSERT_EQ(sourceNames.size(), names.size());

    BatchOutputSettings settings = wizardSettings();
    settings.includeMergedPDF = true;
    const test::TempDir folder;
    const auto result = BatchFormEngine::generate(
        form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "people.csv",
        std::nullopt, table, mappingsFor(form), folder.path(), settings);
    ASSERT_EQ(result.generatedRows, 3);
    ASSERT_EQ(result.mergedPDFName, "Merged-Batch-Output.pdf");

    std::vector<std::string> mergedNames;
    for (std::size_t r = 0; r < people.size(); ++r) {
        SCOPED_TRACE(people[r]);
        ASSERT_TRUE(result.rows[r].outputFileName);
        const auto tools =
            test::inspectWithTools(test::readAll(folder / *result.rows[r].outputFileName));
        EXPECT_EQ(tools.qpdfCheckExitCode, 0) << tools.qpdfCheckOutput;
        EXPECT_EQ(tools.renderComplaints, "");
        auto recordNames = tools.pdftkFieldNames;
        std::sort(recordNames.begin(), recordNames.end());
        EXPECT_EQ(recordNames, sourceNames);
        for (const char* leaf : {"f1_1[0]", "f1_2[0]", "f2_1[0]", "f2_2[0]", "Shared[0]"}) {
            EXPECT_NE(tools.text.find(people[r] + " " + leaf), std::string::npos) << leaf;
        }
        EXPECT_EQ(tools.text.find("Page 1 value"), std::string::npos);
        // The merged PDF renames the second and third records' roots apart.
        const std::string root =
            r == 0 ? "topmostSubform[0]" : "topmostSubform[0]+" + std::to_string(r);
        for (const std::string& name : sourceNames) {
            // Swaps the root and keeps the rest of the path. For the second record, a name that
            // starts with "topmostSubform[0]." becomes one that starts with
            // "topmostSubform[0]+1.".
            mergedNames.push_back(root + name.substr(std::string("topmostSubform[0]").size()));
        }
    }
    const auto merged = test::inspectWithTools(test::readAll(folder / "Merged-Batch-Output.pdf"));
    EXPECT_EQ(merged.qpdfCheckExitCode, 0) << merged.qpdfCheckOutput;
    EXPECT_EQ(merged.renderComplaints, "");
    std::sort(mergedNames.begin(), mergedNames.end());
    auto listed = merged.pdftkFieldNames;
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, mergedNames);
    for (const std::string& person : people) {
        for (const char* leaf : {"f1_1[0]", "f2_2[0]", "Shared[0]"}) {
            EXPECT_NE(merged.text.find(person + " " + leaf), std::string::npos) << person << leaf;
        }
    }
    EXPECT_EQ(merged.text.find("Page 1 value"), std::string::npos);
}

// Drawing on all cores gives the bytes of a one-thread run, with values whose fonts come from
// more than a dozen font files that every thread shares. Half a minute long: run by a ctest of its
// own (label "long"), which the sanitizer run leaves out.
TEST(BatchGeneration, DISABLED_AllCoresWriteTheBytesOfOneThreadForManyScripts)
{
    const PdfDocument form = templateForm();
    BatchDataTable table{"people.csv", {"full_name", "city", "code"}, {}};
    const std::size_t records = 1'000;
    for (std::size_t i = 0; i < records; ++i) {
        const auto& samples = test::manyScriptSamples;
        // The name and the city step through the samples at different speeds, so scripts meet in
        // changing pairs: record 0 takes samples 0 and 3, and record 1 takes 1 and 10, wrapped to
        // the number of samples. The code has at most two digits, which keeps every record valid
        // under the limit of 5.
        table.rows.push_back(
            Row{{"full_name", std::string(samples[i % samples.size()]) + " " + std::to_string(i)},
                {"city", std::string(samples[(i * 7 + 3) % samples.size()])},
                {"code", std::to_string(i % 100)}});
    }
    BatchOutputSettings settings = wizardSettings();
    settings.includeReports = false;
    settings.flattenOutput = true;
    const test::TempDir all;
    const test::TempDir one;
    const auto parallel = BatchFormEngine::generate(
        form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "people.csv",
        std::nullopt, table, mappingsFor(form), all.path(), settings);
    // Set only after the first run, which has to use the default number of workers. Set any
    // earlier, it would make the test compare one thread with one thread.
    settings.maximumWorkers = 1;
    const auto single = BatchFormEngine::generate(
        form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "people.csv",
        std::nullopt, table, mappingsFor(form), one.path(), settings);
    ASSERT_EQ(parallel.rows, single.rows);
    EXPECT_EQ(parallel.generatedRows, static_cast<std::int64_t>(records));
    // The loop stops at the first file that differs, since ASSERT ends the test; with a thousand
    // records, one shared cause would otherwise be reported over and over.
    for (const BatchRowResult& row : parallel.rows) {
        ASSERT_TRUE(row.outputFileName);
        ASSERT_EQ(test::readAll(all / *row.outputFileName),
                  test::readAll(one / *row.outputFileName))
            << *row.outputFileName;
    }
}

// One row of the table below. The name only labels a failure in the trace.
struct NameCase {
    std::string_view name;
    Row row;
    std::int64_t rowNumber;
    std::string expected;
};

// Calls outputFileName directly, without generating anything, since its rules need only a record
// and a row number.
TEST(BatchGeneration, NamesOutputFilesByRowNumberAndRecordName)
{
    // The number is padded to three digits and grows beyond that when needed. A filled full name
    // comes first, then name, then email, whatever the case of the header or the order of the
    // columns; without such a column the row number stands in. A run of spaces gives one dash, but
    // each slash gives its own, so "a//b  c" becomes "a--b-c". Dots and dashes alone are trimmed
    // to nothing, which leaves "005-.pdf". The control character's literal is split because \x
    // would otherwise take the b as another hex digit.
    const NameCase cases[] = {
        {"full name with a run of spaces", {{"Full Name", "Ana  Lopez"}}, 7, "007-Ana-Lopez.pdf"},
        {"no name column", {{"city", "Oslo"}}, 12, "012-row-12.pdf"},
        {"four digits", {{"name", "Bo"}}, 1234, "1234-Bo.pdf"},
        {"name before email", {{"Email", "a@b.c"}, {"Name", "Ana"}}, 1, "001-Ana.pdf"},
        {"blank full name falls to email",
         {{"FULLNAME", "  "}, {"email", "a@b.c"}},
         2,
         "002-a@b.c.pdf"},
        {"only dots and dashes", {{"name", ".-.-"}}, 5, "005-.pdf"},
        {"path characters", {{"name", "a//b  c"}}, 1, "001-a--b-c.pdf"},
        {"control character",
         {{"name", "a\x01"
                   "b"}},
         1,
         "001-a-b.pdf"},
        {"cut to 80 characters",
         {{"name", std::string(90, 'x')}},
         1,
         "001-" + std::string(80, 'x') + ".pdf"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BatchFormEngine::outputFileName(c.row, c.rowNumber, "pdf"), c.expected);
    }
    // Eighty wide characters are cut to fit the 150-byte limit of a made file name.
    std::string wide;
    // Each of these characters takes 3 bytes in UTF-8, 240 in all. Eighty of them are still within
    // the limit of 80 characters, so only the limit in bytes can cut this name.
    for (int i = 0; i < 80; ++i) {
        wide += "東";
    }
    const std::string name = BatchFormEngine::outputFileName({{"name", wide}}, 1, "pdf");
    EXPECT_LE(name.size(), 150U);
    // The prefix and the extension take 4 bytes each, which leaves 142 of the 150. That holds 47
    // whole characters, or 141 bytes, for a name of 149 bytes; a 48th would make 152. Cutting at
    // 142 would split a character and leave broken UTF-8.
    EXPECT_EQ(name, "001-" + std::string(wide, 0, 141) + ".pdf");
}

} // namespace
} // namespace orvane
