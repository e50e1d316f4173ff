/*
 * Exercises the path from workbook bytes to a table of named columns and records: choosing the
 * sheet and header row, naming the columns, skipping template example rows, and passing on
 * warnings. Most tests assemble an archive from raw worksheet XML, while one goes through the real
 * writer to check that writer and reader agree on example rows. Failures are compared as whole
 * sentences, since these are what the caller gets to see. The last test runs the fallback reader
 * next to the main one and compares text addresses, not just contents.
 */
#include <functional>

#include <gtest/gtest.h>

#include "core/spreadsheet/LegacyXLSXDataTableReader.h"
#include "core/spreadsheet/XLSXWorkbookReader.h"
#include "core/spreadsheet/XLSXWorkbookWriter.h"
#include "support/TempDir.h"
#include "support/XlsxFixtureBuilder.h"

namespace orvane {
namespace {

using test::XlsxFixture;

// Returns the message of the failed load and checks the error's domain on the way. When nothing is
// thrown it returns a text that equals none of the expected sentences, so the caller's comparison
// fails. Exceptions of another type are not caught and fail the test.
std::string loadFailure(const std::filesystem::path& path, std::optional<std::string> sheet,
                        std::optional<long long> headerRow)
{
    try {
        XLSXWorkbookReader::loadDataTable(path, sheet, headerRow);
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), "OrvaneDesk.XLSX");
        return error.what();
    }
    return "no failure";
}

TEST(XLSXDataTableLoading, HeaderRowChoiceAndItsFailures)
{
    const test::TempDir dir;
    XlsxFixture fixture;
    // The header sits in row 3 below two rows without cells. Row 6 holds only a space and row 7 is
    // missing, so rows 4, 5 and 8 are the three records. The merge B1:D1 stays within one row and
    // must not block the import.
    fixture.sheets = {{"S",
                       test::inlineRow(3, {"Name", "name", " NAME ", "", "Email "}) +
                           test::inlineRow(4, {" Ada ", "b", "c", "", "ada@x"}) +
                           test::inlineRow(5, {"", "", "", "extra"}) + test::inlineRow(6, {" "}) +
                           test::inlineRow(8, {"", "", "", "", "only email"}),
                       R"(<mergeCells><mergeCell ref="B1:D1"/></mergeCells>)",
                       {}}};
    const auto path = dir.write("people.xlsx", test::xlsxArchive(fixture));
    // Leaving the header row open must find row 3 by itself and give the same table as naming it.
    for (const auto& headerRow : {std::optional<long long>(), std::optional<long long>(3)}) {
        const BatchDataTable table =
            XLSXWorkbookReader::loadDataTable(path, std::nullopt, headerRow);
        EXPECT_EQ(table.sourceName, "people.xlsx");
        // Names are trimmed, then compared without regard to case, so the second and third "name"
        // get the suffixes 2 and 3 but keep their own spelling. The fourth column has no name, yet
        // row 5 has a value in it, so it is kept under a name made from its position.
        EXPECT_EQ(table.headers,
                  (std::vector<std::string>{"Name", "name 2", "NAME 3", "Column 4", "Email"}));
        ASSERT_EQ(table.rows.size(), 3u);
        EXPECT_EQ(table.rows[0].at("Name"), "Ada");
        // A blank cell is still present under its column's name, as an empty text.
        EXPECT_EQ(table.rows[0].at("Column 4"), "");
        EXPECT_EQ(table.rows[1].at("Column 4"), "extra");
        EXPECT_EQ(table.rows[2].at("Email"), "only email");
    }
    struct Case {
        std::optional<std::string> sheet;
        std::optional<long long> headerRow;
        std::string sentence;
    };
    // Rows are numbered from 1 and the sheet ends at row 8, so 0 and 9 lie outside it. Row 2 lies
    // inside but has no cells, which gives a different sentence.
    for (const Case& c : std::vector<Case>{
             {std::nullopt, 2, "Header row 2 is empty. Choose a row containing column names."},
             {std::nullopt, 0, "Header row 0 is outside the selected worksheet."},
             {std::nullopt, 9, "Header row 9 is outside the selected worksheet."},
             {"Missing", std::nullopt,
              "This workbook has no non-empty data sheet. Choose a worksheet that contains a "
              "header row and data rows."}}) {
        SCOPED_TRACE(c.sentence);
        EXPECT_EQ(loadFailure(path, c.sheet, c.headerRow), c.sentence);
    }
}

TEST(XLSXDataTableLoading, ReportsTheReadersWarningsForItsSheetOnce)
{
    // Row 2 has a formula without a cached value. Together with rows 3 to 20003 that makes 20,002
    // records below the header.
    std::string rows = test::inlineRow(1, {"Name", "Total"}) +
                       R"(<row r="2"><c r="A2" t="inlineStr"><is><t>n2</t></is></c>)"
                       R"(<c r="B2"><f>1+1</f></c></row>)";
    for (int r = 3; r <= 20003; ++r) {
        rows += test::inlineRow(r, {"n" + std::to_string(r)});
    }
    // Two formulas without cached values: one sentence.
    const std::string formulas =
        R"(<row r="2"><c r="A2" t="inlineStr"><is><t>a</t></is></c><c r="B2"><f>1</f></c></row>)"
        R"(<row r="3"><c r="A3" t="inlineStr"><is><t>b</t></is></c><c r="B3"><f>2</f></c></row>)";
    XlsxFixture fixture;
    fixture.sheets = {{"Data", test::inlineRow(1, {"Name", "Total"}) + formulas, {}, {}},
                      {"Big", rows, {}, {}}};
    const test::TempDir dir;
    const auto path = dir.write("warned.xlsx", test::xlsxArchive(fixture));

    // The header and 20,002 records: the limit counts records, and the warning says how many
    // were left out and from which row.
    const BatchDataTable big = XLSXWorkbookReader::loadDataTable(path, "Big");
    ASSERT_EQ(big.rows.size(), 20000u);
    // The header takes row 1, so the 20,000th record is row 20001, and rows 20002 and 20003 are
    // the two left out.
    EXPECT_EQ(big.rows.back().text("Name"), "n20001");
    EXPECT_EQ(big.warnings, (std::vector<std::string>{
                                "This formula has no cached value. Open and save the "
                                "workbook in Excel or Numbers, then import it again.",
                                "2 records from row 20002 on were not imported; a worksheet "
                                "holds at most 20000 records."}));

    const BatchDataTable data = XLSXWorkbookReader::loadDataTable(path, "Data");
    EXPECT_EQ(data.rows.size(), 2u);
    // Only this sheet's warnings arrive: the record limit exceeded on "Big" is not mentioned, and
    // the two equal formula sentences are merged into one.
    EXPECT_EQ(data.warnings,
              (std::vector<std::string>{"This formula has no cached value. Open and save the "
                                        "workbook in Excel or Numbers, then import it again."}));
}

TEST(XLSXDataTableLoading, MergedMultiRowTitlesRefuseTheirHeaderRows)
{
    const test::TempDir dir;
    XlsxFixture fixture;
    // A1:A2 spans two rows, so neither row 1 nor row 2 can serve as the header. B1:D1 covers a
    // single row and is harmless by itself.
    fixture.sheets = {
        {"S",
         test::inlineRow(1, {"Title"}) + test::inlineRow(2, {"x"}) + test::inlineRow(3, {"Name"}) +
             test::inlineRow(4, {"Ada"}),
         R"(<mergeCells><mergeCell ref="A1:A2"/><mergeCell ref="B1:D1"/></mergeCells>)",
         {}}};
    const auto path = dir.write("titles.xlsx", test::xlsxArchive(fixture));
    for (long long row : {1, 2}) {
        EXPECT_EQ(loadFailure(path, std::nullopt, row),
                  "Header row " + std::to_string(row) +
                      " participates in a merged multi-row title. Choose a simple unmerged header "
                      "row in Advanced import options.");
    }
    // Row 3 lies below the merged title, so it is accepted and leaves "Ada" as the only record.
    EXPECT_EQ(XLSXWorkbookReader::loadDataTable(path, std::nullopt, 3).rows.size(), 1u);
}

TEST(XLSXDataTableLoading, TemplateExampleRowIsSkippedUntilASampleChanges)
{
    const test::TempDir dir;
    // The first row is the sample that the marker applies to, followed by two empty rows. Read
    // back untouched, the sample is skipped and the empty rows do not count, so no record is left.
    // The status column that carries the marker must not show up among the headers either.
    SpreadsheetWorkbookExport workbook;
    workbook.headers = {"Name", "Street"};
    workbook.rows = {{"Ada", "1 Main St"}, {}, {}};
    workbook.exampleRowMarker = std::string(XLSXWorkbookWriter::exampleRowMarker);
    const auto unchanged = dir / "template.xlsx";
    XLSXWorkbookWriter::write(workbook, unchanged);
    const BatchDataTable table = XLSXWorkbookReader::loadDataTable(unchanged);
    EXPECT_EQ(table.headers, (std::vector<std::string>{"Name", "Street"}));
    EXPECT_EQ(table.rowCount(), 0);

    // A changed sample keeps the old fingerprint in the status cell: the row is data now.
    SpreadsheetWorkbookExport edited = workbook;
    // Computed from the original sample with "Ada", so it no longer fits the row with "Grace"
    // written below.
    const std::string fingerprint =
        XLSXWorkbookWriter::exampleRowFingerprint(workbook.headers, workbook.rows[0]);
    // With the marker cleared, the status column can be laid out by hand as ordinary cells, which
    // lets the test pair an old fingerprint with new values.
    edited.exampleRowMarker.reset();
    edited.headers = {"Example status", "Name", "Street"};
    edited.rows = {{std::string(XLSXWorkbookWriter::exampleRowMarker) + " [" + fingerprint + "]",
                    "Grace", "1 Main St"}};
    const auto changed = dir / "changed.xlsx";
    XLSXWorkbookWriter::write(edited, changed);
    const BatchDataTable data = XLSXWorkbookReader::loadDataTable(changed);
    // The status column is dropped from the table even though its row is kept.
    EXPECT_EQ(data.headers, (std::vector<std::string>{"Name", "Street"}));
    ASSERT_EQ(data.rowCount(), 1);
    EXPECT_EQ(data.rows[0].at("Name"), "Grace");
}

TEST(XLSXDataTableLoading, OlderMarkerAndWorkbookFingerprintSkipExampleRows)
{
    const test::TempDir dir;
    XlsxFixture fixture;
    // Two ways of marking an example meet here. "Old" is skipped for the bare marker in its second
    // cell, which has no fingerprint. "Ada" carries no marker but matches the fingerprint stored
    // in the mapping sheet. Only "Grace" is left, and the unnamed marker column does not become a
    // data column.
    fixture.sheets = {
        {"Data",
         test::inlineRow(1, {"Name", ""}) +
             test::inlineRow(2, {"Old", "__ORVANE_DESK_EXAMPLE_ROW__"}) +
             test::inlineRow(3, {"Ada"}) + test::inlineRow(4, {"Grace"}),
         "",
         {}},
        {"_FormsMapping",
         test::inlineRow(1, {"__ORVANE_DESK_EXAMPLE_FINGERPRINT__=" +
                             XLSXWorkbookWriter::exampleRowFingerprint({"Name"}, {"Ada"})}),
         "",
         {}},
    };
    const BatchDataTable table =
        XLSXWorkbookReader::loadDataTable(dir.write("book.xlsx", test::xlsxArchive(fixture)));
    EXPECT_EQ(table.headers, (std::vector<std::string>{"Name"}));
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].at("Name"), "Grace");
}

TEST(XLSXDataTableLoading, CellsOfOneSharedStringShareItsText)
{
    // Copied into every cell, one 1 MiB shared string shown by 2,000 cells took gigabytes; a
    // smaller one shows the same. Trimming does not make a copy either.
    const std::string large = std::string(64 * 1024, 'x') + "y";
    XlsxFixture fixture;
    // Entries 2 and 3 have the same text once trimmed, but the second one is padded in the file,
    // so it covers trimming without a copy.
    fixture.sharedStrings = std::vector<std::string>{"Notes", "Title", large, "  " + large + " "};
    std::string rows =
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>)";
    // 2,000 rows with two such cells each would need about 250 MiB if every cell held its own 64
    // KiB copy.
    constexpr int count = 2'000;
    for (int r = 2; r <= count + 1; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>2</v></c><c r=\"B" + n +
                "\" t=\"s\"><v>3</v></c></row>";
    }
    fixture.sheets = {{"S", rows, "", {}}};
    const std::string bytes = test::xlsxArchive(fixture);

    struct Reader {
        std::string_view name;
        std::function<BatchDataTable()> load;
    };
    const std::vector<Reader> readers = {
        {"workbook reader",
         [&] {
             return XLSXWorkbookReader::loadDataTable(bytes, "notes.xlsx", std::nullopt,
                                                      std::nullopt);
         }},
        {"fallback reader", [&] { return LegacyXLSXDataTableReader::load(bytes, "notes.xlsx"); }},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        const BatchDataTable table = reader.load();
        ASSERT_EQ(table.rows.size(), static_cast<std::size_t>(count));
        const std::string_view notes = table.rows.front().at("Notes");
        const std::string_view title = table.rows.front().at("Title");
        EXPECT_EQ(notes, large);
        EXPECT_EQ(title, large);
        for (const BatchDataRow& row : table.rows) {
            // Equal addresses prove that the rows share one buffer, which comparing the contents
            // could not show. The assertion stops at the first row that differs instead of
            // reporting thousands.
            ASSERT_EQ(row.at("Notes").data(), notes.data());
            ASSERT_EQ(row.at("Title").data(), title.data());
        }
    }
}

} // namespace
} // namespace orvane
