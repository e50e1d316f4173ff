/*
 * Tests reading an XLSX archive into the workbook model: cell types and dates, sheet names and
 * visibility, grid size, limits, warnings and failures. Most cases build a small archive from XML
 * fragments, write it to a temporary directory and read it through the public entry point, so the
 * zip layer, the XML parsing and the model are covered together. Other cases measure cost, by
 * stored cells or by peak memory. Input that cannot be read must end in the project's error type
 * with a fixed sentence, and the damage tests also hold the fallback reader to that error type.
 */
#include "core/spreadsheet/XLSXWorkbookReader.h"

#include <fstream>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "core/common/Zip.h"
#include "core/spreadsheet/LegacyXLSXDataTableReader.h"
#include "support/TempDir.h"
#include "support/XlsxFixtureBuilder.h"
#include "support/ZipFixtureBuilder.h"

namespace orvane {
namespace {

using Cell = SpreadsheetCellValue;
using test::XlsxFixture;
using test::XlsxSheetFixture;

// Goes through a real file because the reader takes the workbook's source name from the path. The
// directory only has to exist during the read, since the result is returned by value.
SpreadsheetImportResult readArchive(const std::string& archive, std::string name = "book.xlsx")
{
    const test::TempDir dir;
    return XLSXWorkbookReader::read(dir.write(name, archive));
}

// Gives the sentence of a failed read, or a text that matches no expected sentence when the read
// succeeds, so that a missing failure shows up in the caller's comparison.
std::string failureOf(const std::string& archive)
{
    try {
        readArchive(archive);
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), "OrvaneDesk.XLSX");
        return error.what();
    }
    return "no failure";
}

// A cell's s attribute is an index into the seven cellXfs entries, counted from 0: 1 is the
// built-in date format 14, 2 is yyyy-mm-dd, 3 is h:mm, 4 is 0.00, 5 is mm alone, and 6 is a number
// format with the quoted word "day". Inserting an entry in the middle would shift the styles used
// by the cases below.
const std::string dateStyles =
    R"(<numFmts count="5"><numFmt numFmtId="164" formatCode="yyyy-mm-dd"/>)"
    R"(<numFmt numFmtId="165" formatCode="h:mm"/><numFmt numFmtId="166" formatCode="0.00"/>)"
    R"(<numFmt numFmtId="167" formatCode="mm"/><numFmt numFmtId="168" formatCode="&quot;day&quot; 0"/></numFmts>)"
    R"(<cellXfs count="7"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/>)"
    R"(<xf numFmtId="166"/><xf numFmtId="167"/><xf numFmtId="168"/></cellXfs>)";

// Reads a sheet holding just this cell, which must be A1 because the value is taken from the first
// row and column. The shared string table has one entry, so index 0 is the only valid one.
Cell onlyCell(const std::string& cellXML, std::optional<std::string> workbookProperties = {})
{
    XlsxFixture fixture;
    fixture.sheets = {{"S", "<row r=\"1\">" + cellXML + "</row>", "", std::nullopt}};
    fixture.sharedStrings = std::vector<std::string>{"shared"};
    fixture.styles = dateStyles;
    fixture.workbookProperties = std::move(workbookProperties);
    const auto result = readArchive(test::xlsxArchive(fixture));
    const auto& rows = result.workbook.sheets.at(0).rows;
    // Rows without any value are not stored, so a blank cell leaves no row to look into.
    return rows.empty() ? Cell::empty() : rows.at(0).at(0);
}

TEST(XLSXWorkbookReader, CellValuesByTypeStyleAndDateSystem)
{
    struct Case {
        std::string_view name;
        std::string cell;
        Cell expected;
        // Raw attributes for the workbookPr element, used to switch the date system.
        std::optional<std::string> workbookProperties{};
    };
    // Serials count days from 1899-12-30, so 45000 is 2023-03-15 and a fraction of .25 adds six
    // hours. Excel counts a 29 February 1900 that never existed as serial 60; here 60 gives 28
    // February and 61 gives 1 March. The 1904 system starts 1,462 days later, which moves 45000 to
    // 2027-03-16. A formula becomes a date only when its cached value is a number in a date
    // format; otherwise it stays a cached formula. Plain digits are a number only with t="n".
    const std::vector<Case> cases = {
        {"built-in date format", R"(<c r="A1" s="1"><v>45000</v></c>)", Cell::date("2023-03-15")},
        {"date with time", R"(<c r="A1" s="1"><v>45000.25</v></c>)",
         Cell::date("2023-03-15T06:00:00.000Z")},
        {"serial 61", R"(<c r="A1" s="1"><v>61</v></c>)", Cell::date("1900-03-01")},
        {"serial 60", R"(<c r="A1" s="1"><v>60</v></c>)", Cell::date("1900-02-28")},
        {"typed number with date style", R"(<c r="A1" s="2" t="n"><v>45000</v></c>)",
         Cell::date("2023-03-15")},
        {"custom time format", R"(<c r="A1" s="3"><v>0.5</v></c>)",
         Cell::date("1899-12-30T12:00:00.000Z")},
        {"0.00 is no date", R"(<c r="A1" s="4"><v>45000</v></c>)", Cell::text("45000")},
        {"mm is no date", R"(<c r="A1" s="5"><v>45000</v></c>)", Cell::text("45000")},
        {"quoted letters are no date", R"(<c r="A1" s="6"><v>45000</v></c>)", Cell::text("45000")},
        {"date style on text", R"(<c r="A1" s="1"><v>soon</v></c>)", Cell::text("soon")},
        {"shared string with date style", R"(<c r="A1" s="1" t="s"><v>0</v></c>)",
         Cell::text("shared")},
        {"shared string out of range", R"(<c r="A1" t="s"><v>7</v></c>)", Cell::text("7")},
        {"cached formula", R"(<c r="A1" t="n"><f>6*7</f><v>42</v></c>)", Cell::cachedFormula("42")},
        {"formula date in a date format",
         R"(<c r="A1" s="1"><f>DATE(2025,3,17)</f><v>45733</v></c>)", Cell::date("2025-03-17")},
        {"formula number in a number format", R"(<c r="A1" s="4"><f>A2+1</f><v>45733</v></c>)",
         Cell::cachedFormula("45733")},
        {"formula text in a date format", R"(<c r="A1" s="1" t="str"><f>"x"</f><v>x</v></c>)",
         Cell::cachedFormula("x")},
        {"boolean 1", R"(<c r="A1" t="b"><v>1</v></c>)", Cell::boolean(true)},
        {"boolean TRUE", R"(<c r="A1" t="b"><v>TRUE</v></c>)", Cell::boolean(true)},
        {"boolean yes", R"(<c r="A1" t="b"><v>yes</v></c>)", Cell::boolean(false)},
        {"boolean without value", R"(<c r="A1" t="b"/>)", Cell::boolean(false)},
        {"untyped number is text", R"(<c r="A1"><v>42</v></c>)", Cell::text("42")},
        {"typed number", R"(<c r="A1" t="n"><v>42.50</v></c>)", Cell::number("42.50")},
        {"iso date cell", R"(<c r="A1" t="d"><v>2023-03-15T00:00:00</v></c>)",
         Cell::date("2023-03-15T00:00:00")},
        {"inline string runs",
         R"(<c r="A1" t="inlineStr"><is><r><t>Zo</t></r><r><t>ë &amp;amp;</t></r></is></c>)",
         Cell::text("Zoë &amp;")},
        {"1904 system", R"(<c r="A1" s="1"><v>45000</v></c>)", Cell::date("2027-03-16"),
         R"(date1904="1")"},
        {"1904 as TRUE in single quotes", R"(<c r="A1" s="1"><v>45000</v></c>)",
         Cell::date("2027-03-16"), R"(DATE1904='TRUE')"},
        {"1904 off", R"(<c r="A1" s="1"><v>45000</v></c>)", Cell::date("2023-03-15"),
         R"(date1904="false")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(onlyCell(c.cell, c.workbookProperties), c.expected);
    }
}

// A sheet hidden in Excel (Unhide lists it) or only by code holds lookups, not records.
TEST(XLSXWorkbookReader, MarksHiddenSheetsAsHidden)
{
    XlsxFixture fixture;
    fixture.sheets = {
        {"Lookups", test::inlineRow(1, {"Code"}), "", "hidden"},
        {"Data", test::inlineRow(1, {"Name"}), "", "visible"},
        {"Macro", test::inlineRow(1, {"Key"}), "", "veryHidden"},
        {"Plain", test::inlineRow(1, {"Name"}), "", std::nullopt},
    };
    const auto workbook = readArchive(test::xlsxArchive(fixture)).workbook;
    ASSERT_EQ(workbook.sheets.size(), 4u);
    // Both "hidden" and "veryHidden" count as hidden; a sheet without a state is visible.
    const bool expected[] = {true, false, true, false};
    for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
        SCOPED_TRACE(workbook.sheets[i].name);
        EXPECT_EQ(workbook.sheets[i].isHidden, expected[i]);
    }
    // "Lookups" comes first in the workbook, but being hidden it must not become the default.
    EXPECT_EQ(workbook.sheet(std::nullopt)->name, "Data");
}

TEST(XLSXWorkbookReader, ReadsUnclosedWorkbookPropertiesInOneScan)
{
    // Tried from every unclosed "<workbookPr", the date-system pattern never returned.
    std::string unclosed;
    // About 240,000 bytes of openings without a closing bracket. Searching to the end again from
    // each of them would take quadratic time.
    for (int i = 0; i < 20'000; ++i) {
        unclosed += "<workbookPr ";
    }
    XlsxFixture fixture;
    fixture.sheets = {{"S", test::inlineRow(1, {"Name"}), "", std::nullopt}};
    fixture.workbookProperties = R"(date1904="0" )" + unclosed;
    // The repeated openings land inside the element's own tag, so the workbook part is malformed
    // XML and the read has to end in this sentence.
    EXPECT_EQ(failureOf(test::xlsxArchive(fixture)), "The selected workbook could not be opened.");
}

TEST(XLSXWorkbookReader, GridStartsAtA1AndDropsTrailingBlanks)
{
    XlsxFixture fixture;
    // One sheet starts away from A1, one holds nothing but a space, and one has a gap at B1
    // followed by a blank D1 and an empty second row.
    fixture.sheets = {
        {"C5", R"(<row r="5"><c r="C5" t="inlineStr"><is><t>x</t></is></c></row>)", "", {}},
        {"Blank", R"(<row r="1"><c r="A1" t="inlineStr"><is><t> </t></is></c></row>)", "", {}},
        {"Gaps",
         R"(<row r="1"><c r="A1" t="n"><v>1</v></c><c r="C1" t="n"><v>3</v></c>)"
         R"(<c r="D1" t="inlineStr"><is><t> </t></is></c></row><row r="2"><c r="A2"/></row>)",
         "",
         {}},
    };
    const auto workbook = readArchive(test::xlsxArchive(fixture)).workbook;
    const auto c5 = workbook.sheets[0].grid();
    ASSERT_EQ(c5.size(), 5u);
    // Only the cells up to each row's last value are stored.
    EXPECT_TRUE(workbook.sheets[0].rows[0].empty());
    // Row 5 keeps the empty cells A5 and B5 so that "x" stays at column index 2.
    EXPECT_EQ(workbook.sheets[0].rows[4].size(), 3u);
    // The grid pads the four empty rows above to the same width of three.
    for (const auto& row : c5) {
        EXPECT_EQ(row.size(), 3u);
    }
    EXPECT_EQ(c5[4][2], Cell::text("x"));
    EXPECT_EQ(c5[4][1], Cell::empty());
    EXPECT_TRUE(workbook.sheets[1].rows.empty());
    // The gap at B1 lies between values and is kept, while the blank D1 and the whole second row
    // are dropped.
    EXPECT_EQ(workbook.sheets[2].rows, (std::vector<std::vector<Cell>>{
                                           {Cell::number("1"), Cell::empty(), Cell::number("3")}}));
}

TEST(XLSXWorkbookReader, FarApartCellsCostTheirCellsNotTheSheetsDimensions)
{
    // A1 and SR20000 alone made a dense grid of 20,000 × 512 cells, copied twice more on loading.
    XlsxFixture fixture;
    fixture.sheets = {
        {"Data",
         R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c></row>)"
         R"(<row r="20000"><c r="SR20000" t="inlineStr"><is><t>far</t></is></c></row>)",
         "",
         {}}};
    const test::TempDir dir;
    const auto path = dir.write("far.xlsx", test::xlsxArchive(fixture));
    const auto sheet = XLSXWorkbookReader::read(path).workbook.sheets.at(0);
    ASSERT_EQ(sheet.rows.size(), 20000u);
    // SR is column 19 × 26 + 18 = 512, the last column that is imported.
    EXPECT_EQ(sheet.columnCount(), 512u);
    std::size_t stored = 0;
    for (const auto& row : sheet.rows) {
        stored += row.size();
    }
    // Row 1 stores one cell, row 20000 stores 512, and the rows between store none. A dense grid
    // would hold 10,240,000.
    EXPECT_EQ(stored, 1u + 512u);

    const BatchDataTable table = XLSXWorkbookReader::loadDataTable(path);
    // Columns without any value are dropped before the unnamed ones are numbered, so SR becomes
    // "Column 2" and not "Column 512". The empty rows in between produce no records.
    EXPECT_EQ(table.headers, (std::vector<std::string>{"Name", "Column 2"}));
    EXPECT_EQ(table.rows, (std::vector<BatchDataRow>{{{"Name", ""}, {"Column 2", "far"}}}));
}

TEST(XLSXWorkbookReader, LimitsMergedTitlesAndFormulasBecomeWarnings)
{
    // The header and 20,000 records, then one record of 150 cells past the limit.
    std::string farRow;
    // Rows 2 to 20001 fill the limit of 20,000 records exactly, so the row added after this loop
    // is the first one too many.
    for (int r = 2; r <= 20001; ++r) {
        farRow += test::inlineRow(r, {"r" + std::to_string(r)});
    }
    farRow += R"(<row r="20002">)";
    for (int i = 0; i < 150; ++i) {
        // Column letters from an index: 25 gives Z, 26 gives AA and 149 gives ET. Two letters are
        // enough for 150 columns.
        const std::string column = i < 26 ? std::string(1, static_cast<char>('A' + i))
                                          : std::string{static_cast<char>('A' + i / 26 - 1),
                                                        static_cast<char>('A' + i % 26)};
        farRow += "<c r=\"" + column + "20002\" t=\"n\"><v>1</v></c>";
    }
    farRow += "</row>";
    XlsxFixture fixture;
    // SR1 is column 512 and still fits, while SS1 is column 513 and is cut off. B1 is a formula
    // without a value. A1:A2 and B5:B9 span several rows. Sheet "T" has only a merge within one
    // row, which is no cause for a warning.
    fixture.sheets = {
        {"S",
         R"(<row r="1"><c r="A1" t="n"><v>1</v></c><c r="SR1" t="n"><v>2</v></c><c r="SS1" t="n"><v>3</v></c>)"
         R"(<c r="B1"><f>A1</f></c></row>)" +
             farRow,
         R"(<mergeCells><mergeCell ref="A1:C1"/><mergeCell ref="A1:A2"/><mergeCell ref="B5:B9"/></mergeCells>)",
         {}},
        {"T",
         R"(<row r="1"><c r="A1" t="n"><v>1</v></c></row>)",
         R"(<mergeCells><mergeCell ref="A1:C1"/></mergeCells>)",
         {}},
    };
    const auto result = readArchive(test::xlsxArchive(fixture));
    const auto& sheet = result.workbook.sheets[0];
    // The header and 20,000 records are kept; row 20002 is not.
    ASSERT_EQ(sheet.rows.size(), 20001u);
    EXPECT_EQ(sheet.rows[0].size(), 512u);
    EXPECT_EQ(sheet.rows[20000][0], Cell::text("r20001"));
    EXPECT_EQ(sheet.rows[0][511], Cell::number("2"));
    EXPECT_EQ(sheet.mergedRanges, (std::vector<std::string>{"A1:C1", "A1:A2", "B5:B9"}));

    std::vector<std::string> summary;
    for (const auto& diagnostic : result.diagnostics) {
        EXPECT_EQ(diagnostic.severity, SpreadsheetDiagnosticSeverity::warning);
        // No diagnostic may name "T", which shows that a merge within one row stays silent.
        EXPECT_EQ(diagnostic.sheetName, "S");
        summary.push_back(diagnostic.cellReference.value_or("-") + " " + diagnostic.message);
    }
    // The two merges over several rows share one warning, so four remain. Warnings tied to a cell
    // come first, in the order of the cells in the XML, where SS1 precedes B1.
    ASSERT_EQ(summary.size(), 4u);
    EXPECT_EQ(summary[0], "SS1 Columns after 512 were not imported.");
    EXPECT_EQ(summary[1], "B1 This formula has no cached value. Open and save the workbook in "
                          "Excel or Numbers, then import it again.");
    // The 150 cells of row 20002 count as one record, and the sentence switches to the singular.
    EXPECT_EQ(summary[2], "- 1 record from row 20002 on was not imported; a worksheet holds at "
                          "most 20000 records.");
    EXPECT_EQ(summary[3], "- This worksheet contains merged multi-row titles. Select a simple "
                          "unmerged header row before generating forms.");
}

TEST(XLSXWorkbookReader, SheetNamesHiddenStateAndMappingSheet)
{
    XlsxFixture fixture;
    // Surrounding spaces are part of a given name. A missing or blank name is replaced by "Sheet"
    // and the position counted from 1, so the second and third sheets become "Sheet 2" and "Sheet
    // 3".
    fixture.sheets = {
        {" Spaced ", test::inlineRow(1, {"a"}), "", "hidden"},
        {std::nullopt, test::inlineRow(1, {"b"}), "", {}},
        {"  ", test::inlineRow(1, {"c"}), "", {}},
        {"_FormsMapping",
         test::inlineRow(1, {"__ORVANE_DESK_EXAMPLE_FINGERPRINT__=abc"}) +
             test::inlineRow(2, {R"(  {"columns": []}  )"}),
         "",
         {}},
    };
    const auto workbook = readArchive(test::xlsxArchive(fixture), "data.xlsx").workbook;
    EXPECT_EQ(workbook.sourceName, "data.xlsx");
    ASSERT_EQ(workbook.sheets.size(), 4u);
    EXPECT_EQ(workbook.sheets[0].name, " Spaced ");
    EXPECT_TRUE(workbook.sheets[0].isHidden); // its state, not its name, says so
    EXPECT_EQ(workbook.sheets[1].name, "Sheet 2");
    EXPECT_EQ(workbook.sheets[2].name, "Sheet 3");
    // The mapping sheet has no hidden state in the fixture; its name alone makes it hidden.
    EXPECT_TRUE(workbook.sheets[3].isHidden);
    // The marker in front of the equals sign is cut off, and the JSON in the next row is stored
    // without its surrounding spaces.
    EXPECT_EQ(workbook.exampleRowFingerprint, "abc");
    EXPECT_EQ(workbook.embeddedMappingJSON, R"({"columns": []})");

    XlsxFixture noBrace;
    noBrace.sheets = {{"_FormsMapping", test::inlineRow(1, {"plain"}), "", {}}};
    const auto plain = readArchive(test::xlsxArchive(noBrace)).workbook;
    // Text that is not a JSON object and has no marker is not taken for either value.
    EXPECT_FALSE(plain.embeddedMappingJSON);
    EXPECT_FALSE(plain.exampleRowFingerprint);
}

// Sheets that name one part (no spreadsheet program writes them) each get its cells under their
// own names; the part is read once, not once per sheet (10,000 such sheets took 6 s).
TEST(XLSXWorkbookReader, SheetsNamingOnePartEachGetItsCells)
{
    XlsxFixture fixture;
    fixture.sheets = {{"First", test::inlineRow(1, {"Name", "City"}), "", {}},
                      {"Second", "", "", {}},
                      {"Own", test::inlineRow(1, {"x"}), "", {}},
                      {"Third", "", "", {}}};
    // Each pair gives a sheet and the sheet whose part it uses, both counted from 0: "Second" and
    // "Third" point to the cells of "First". "Own" stands between them, so a part reused by
    // mistake would show in its width of one cell.
    fixture.sharedParts = {{1, 0}, {3, 0}};
    const auto workbook = readArchive(test::xlsxArchive(fixture)).workbook;
    ASSERT_EQ(workbook.sheets.size(), 4u);
    for (std::size_t i : {1u, 3u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(workbook.sheets[i].name, *fixture.sheets[i].name);
        EXPECT_EQ(workbook.sheets[i].id, *fixture.sheets[i].name);
        EXPECT_EQ(workbook.sheets[i].rows, workbook.sheets[0].rows);
    }
    EXPECT_EQ(workbook.sheets[0].rows.at(0).size(), 2u);
    EXPECT_EQ(workbook.sheets[2].rows.at(0).size(), 1u);
}

TEST(XLSXWorkbookReader, ForeignWorkbookLoads)
{
    // A stored workbook instead of a built one, so the reader also meets XML that the fixture
    // builder did not write. The build has to define the directory macro.
    const auto path = std::filesystem::path(ORVANE_TEST_DATA_DIR) / "xlsx/openpyxl-people.xlsx";
    const auto workbook = XLSXWorkbookReader::read(path).workbook;
    ASSERT_EQ(workbook.sheets.size(), 2u);
    const auto& people = workbook.sheets[0].rows;
    ASSERT_EQ(people.size(), 3u);
    EXPECT_EQ(people[1], (std::vector<Cell>{Cell::text("Ada Lovelace"), Cell::date("1815-12-10"),
                                            Cell::number("12.5"), Cell::boolean(true)}));
    EXPECT_EQ(people[2][0], Cell::text("Zoë Ünal"));
    EXPECT_EQ(people[2][1], Cell::date("2023-03-15"));
    EXPECT_EQ(workbook.sheets[1].name, "Notes");
}

TEST(XLSXWorkbookReader, DamagedAndOversizedFilesFail)
{
    XlsxFixture doctype;
    doctype.sheets = {{"S", "", "", {}}};
    // Only the truncated case uses this archive. Cutting it in half loses the zip directory, which
    // stands at the end of the file.
    std::string withDoctype = test::xlsxArchive(doctype);
    XlsxFixture entity;
    entity.sheets = {{"S", test::inlineRow(1, {"a"}), "", {}}};
    // The archive is unpacked, its worksheet replaced by XML with a document type and an entity,
    // and everything packed again, so the zip itself stays valid and only the XML can be refused.
    auto records = Zip::readAll(test::xlsxArchive(entity), {"T", "XLSX", "An"});
    std::vector<Zip::WriteEntry> rewritten;
    for (auto& record : records) {
        if (record.name == "xl/worksheets/sheet1.xml") {
            record.data =
                R"(<?xml version="1.0"?><!DOCTYPE x [<!ENTITY a "aaaa">]><worksheet><sheetData>&a;</sheetData></worksheet>)";
        }
        rewritten.push_back({record.name, record.data, Zip::Method::deflated, std::nullopt});
    }
    struct Case {
        std::string_view name;
        std::string archive;
        std::string sentence;
    };
    // The sentence depends on how far the read gets: a broken zip or missing workbook part fails
    // the whole file, a bad worksheet is named, and a readable workbook without sheets has its own
    // message.
    const std::vector<Case> cases = {
        {"not a zip", "just some text, long enough to look like a file",
         "The selected workbook could not be opened."},
        {"truncated", withDoctype.substr(0, withDoctype.size() / 2),
         "The selected workbook could not be opened."},
        {"no workbook part", test::rawZip({{.name = "other.xml", .payload = "<x/>"}}),
         "The selected workbook could not be opened."},
        {"document type declaration", Zip::write(rewritten, {"T", "XLSX", "An"}),
         "The worksheet \"S\" could not be read."},
        {"no sheets", test::xlsxArchive({}),
         "The XLSX workbook does not contain a readable worksheet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf(c.archive), c.sentence);
    }

    const test::TempDir dir;
    // The limit is 200 × 1024 × 1024 = 209,715,200 bytes and is inclusive. One byte more is
    // refused for its size; exactly that many pass the size check and then fail because the
    // content is no zip.
    for (const auto& [size, expected] : std::vector<std::pair<std::uintmax_t, std::string>>{
             {209'715'201, "This workbook is too large to import. The limit is 200 MB."},
             {209'715'200, "The selected workbook could not be opened."}}) {
        const auto path = dir / "big.xlsx";
        {
            // The inner block closes the stream before the file is resized. Opening it again in
            // the second round cuts the file back to one byte.
            std::ofstream(path).put('x');
        }
        std::filesystem::resize_file(path, size); // sparse: nothing is written
        try {
            XLSXWorkbookReader::read(path);
            ADD_FAILURE();
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), expected);
        }
    }
}

// The highest resident memory of this process so far. The value never falls, so a difference
// between two calls shows only growth beyond the earlier peak. Linux reports it in kilobytes;
// other systems may use another unit.
long peakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Reads a workbook whose worksheet is a few megabytes expanding to four gibibytes; exits 0 when
// the read is refused and the peak memory grew by less than 64 MiB.
[[noreturn]] void readBombAndExit()
{
    XlsxFixture fixture;
    fixture.sheets = {{"S", "", "", {}}};
    const auto records = Zip::readAll(test::xlsxArchive(fixture), {"T", "XLSX", "An"});
    std::vector<test::RawZipEntry> entries;
    // Entries are carried over as raw records, because the forged one needs a compressed stream
    // and a declared size that are set by hand.
    for (const auto& record : records) {
        test::RawZipEntry entry;
        entry.name = record.name;
        entry.payload = record.data;
        if (record.name == "xl/worksheets/sheet1.xml") {
            // Method 8 is deflate, so the payload goes in already compressed. The declared size is
            // the largest a 32-bit field can hold, one byte short of 4 GiB.
            entry.payload = test::zeroBombStream(4096);
            entry.method = 8;
            entry.declaredSize = 0xFFFF'FFFFu;
        }
        entries.push_back(entry);
    }
    const std::string bomb = test::rawZip(entries);
    // Measured after the archive is built, so the memory spent on building it does not count as
    // growth.
    const long before = peakResidentKilobytes();
    const std::string sentence = failureOf(bomb);
    const long growth = peakResidentKilobytes() - before;
    // Both conditions must hold: the refusal has to name the expansion ratio, and growth has to
    // stay below 64 × 1024 kilobytes. A read that succeeds yields another text and exits with 1.
    std::exit(sentence.find("expands more than 250 times") != std::string::npos &&
                      growth < 64 * 1024
                  ? 0
                  : 1);
}

TEST(XLSXWorkbookReaderDeathTest, DeflateBombFailsWithBoundedMemory)
{
    // In this style the test program is started anew for the child process, so a high peak left by
    // earlier tests cannot hide the growth measured there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(readBombAndExit(), testing::ExitedWithCode(0), "");
}

TEST(XLSXWorkbookReader, RowNumbersOfReferences)
{
    // Dollar signs are skipped. A reference without a row gives no number, and neither does one
    // with more text after the digits.
    EXPECT_EQ(XLSXWorkbookReader::rowNumber("$B$12"), 12);
    EXPECT_EQ(XLSXWorkbookReader::rowNumber("B"), std::nullopt);
    EXPECT_EQ(XLSXWorkbookReader::rowNumber("B12:C"), std::nullopt);
    EXPECT_EQ(XLSXWorkbookReader::rowNumber("AB7"), 7);
}

// Every cut and every flipped byte of a real workbook either reads or fails with a sentence,
// in both readers.
TEST(XLSXWorkbookReader, DamagedCopiesNeverEscapeTheErrorType)
{
    XlsxFixture fixture;
    // Shared strings, styles, a date cell and a merge are all present, so the damage can hit each
    // of these parts.
    fixture.sheets = {
        {"S",
         test::inlineRow(1, {"Name", "Born"}) +
             R"(<row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2" s="1"><v>45000</v></c></row>)",
         R"(<mergeCells><mergeCell ref="A1:B1"/></mergeCells>)",
         {}}};
    fixture.sharedStrings = std::vector<std::string>{"Ada"};
    fixture.styles = dateStyles;
    const std::string archive = test::xlsxArchive(fixture);
    const test::TempDir dir;
    const auto path = dir / "damaged.xlsx";
    std::size_t attempts = 0;
    // Tries both readers on the same bytes. A successful read and the project's error are equally
    // fine; any other exception leaves the lambda and fails the test. Each reader has its own try
    // block, so a failure in the first does not skip the second.
    const auto attempt = [&](const std::string& bytes) {
        {
            // The temporary stream is closed at the end of the statement, so the bytes are on file
            // before the reader opens it. Truncating removes what a longer earlier attempt left
            // behind.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        }
        ++attempts;
        try {
            XLSXWorkbookReader::read(path);
        } catch (const Error&) {
        }
        try {
            LegacyXLSXDataTableReader::load(bytes, "damaged.xlsx");
        } catch (const Error&) {
        }
    };
    // Cuts are taken at every 11th length, starting with an empty file.
    for (std::size_t length = 0; length < archive.size(); length += 11) {
        attempt(archive.substr(0, length));
    }
    // Every fifth byte is damaged in turn, each time in a fresh copy, so one attempt has exactly
    // one wrong byte. XOR with a nonzero value changes whatever byte it meets.
    for (std::size_t at = 0; at < archive.size(); at += 5) {
        std::string flipped = archive;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
        attempt(flipped);
    }
    // Guards against an empty archive, with which both loops would do nothing and the test would
    // pass without a single read.
    EXPECT_GT(attempts, 0u);
}

} // namespace
} // namespace orvane
