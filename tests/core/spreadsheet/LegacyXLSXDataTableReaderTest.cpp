/*
 * Tests the fallback reader, which gets a table out of an XLSX archive by scanning for elements
 * instead of parsing strict XML. The helpers sheet, loadEntries and listedWorkbook build small
 * archives in memory, some damaged on purpose, and the reader turns the first row with a value
 * into headers and later ones into records. The tests cover cell types, unclosed tags, checksums,
 * the choice of sheet, the record limit and bounded unpacking. XLSXDataTableReader, which tries
 * the workbook reader first and then this one, is tested as well.
 */
#include "core/spreadsheet/LegacyXLSXDataTableReader.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "core/common/Error.h"
#include "core/common/Zip.h"
#include "core/spreadsheet/XLSXDataTableReader.h"
#include "core/spreadsheet/XLSXWorkbookReader.h"
#include "support/TempDir.h"
#include "support/XlsxFixtureBuilder.h"
#include "support/ZipFixtureBuilder.h"

namespace orvane {
namespace {

using test::RawZipEntry;

// The bare wrapper has no namespace, row count or XML declaration; the fallback reader manages
// without them.
std::string sheet(std::string_view sheetData)
{
    return R"(<worksheet><sheetData>)" + std::string(sheetData) + "</sheetData></worksheet>";
}

// The name passed along is only a label for the result, which comes back as sourceName; no file is
// opened.
BatchDataTable loadEntries(const std::vector<RawZipEntry>& entries)
{
    return LegacyXLSXDataTableReader::load(test::rawZip(entries), "legacy.xlsx");
}

TEST(LegacyXLSXDataTableReader, ReadsCellsByRegularExpressions)
{
    // The items get indexes 0 to 3: "zero", "richph", an empty text and "three &amp;amp;".
    // Entities are decoded once, so the last one ends as "three &amp;" and not as "three &".
    const std::string shared =
        R"(<sst><si><t>zero</t></si><si><r><t>ri</t></r><r><t>ch</t></r><rPh><t>ph</t></rPh></si>)"
        R"(<si><t/></si><si><t>three &amp;amp;</t></si></sst>)";
    // Phonetic runs are joined like any other run.
    const std::string rows =
        R"(<row r="9"><c r="A9" t="s"><v>0</v></c><c r="C9" t="inlineStr"><is><t>Second</t></is></c>)"
        R"(<c r="D9" t="s"><v>1</v></c></row>)"
        R"(<ROW><C R="A10" T="s"><V>3</V></C><c r="B10" s="2"/><c r="C10" t="b"><v>1</v></c>)"
        R"(<c r="D10" t="e"><v>#N/A</v></c><c r="E10"><v>99</v></c></ROW>)"
        R"(<row><c t="b"><v>true</v></c><c><v> 42 </v></c></row>)"
        R"(<row><c r="A12"><v>  </v></c></row>)";
    const BatchDataTable table =
        loadEntries({{.name = "xl/sharedStrings.xml", .payload = shared},
                     {.name = "xl/worksheets/sheet1.xml", .payload = sheet(rows)}});
    EXPECT_EQ(table.sourceName, "legacy.xlsx");
    // Column B has no cell in the header row, so its header is an empty string, and the value
    // below it is stored under that empty key.
    EXPECT_EQ(table.headers, (std::vector<std::string>{"zero", "", "Second", "richph"}));
    ASSERT_EQ(table.rows.size(), 2u);
    // Tags and attributes match in any case, so ROW, C, T and V read like their lower-case forms.
    // The cell in E10 lies beyond the four headers and is dropped.
    EXPECT_EQ(table.rows[0],
              (std::map<std::string, std::string>{
                  {"zero", "three &amp;"}, {"", ""}, {"Second", "TRUE"}, {"richph", "#N/A"}}));
    // Only the value 1 reads as TRUE, so the word "true" in a boolean cell gives FALSE. These
    // cells have no reference and take their columns by position, A and then B; the number is
    // trimmed, and column D is filled with an empty string. The blank row after it makes no
    // record.
    EXPECT_EQ(table.rows[1].at("zero"), "FALSE");
    EXPECT_EQ(table.rows[1].at(""), "42");
    EXPECT_EQ(table.rows[1].at("richph"), "");
}

TEST(LegacyXLSXDataTableReader, ReadsUnclosedElementsInOneScan)
{
    // Searched again from every unclosed start tag, these took minutes; each is read once now.
    // The behaviour is the lazy pattern's: an element ends at the first end tag after it.
    std::string unclosedRows;
    std::string unclosedCells;
    std::string unclosedItems;
    std::string unclosedRuns;
    // With 20,000 start tags, a search repeated from each of them to the end of the text passes
    // some 200 million tags, while a single scan passes 20,000.
    for (int i = 0; i < 20'000; ++i) {
        unclosedRows += "<row>";
        unclosedCells += "<c r=\"B1\">";
        unclosedItems += "<si>";
        unclosedRuns += "<t>";
    }
    const std::string header = R"(<row><c t="inlineStr"><is><t>Name</t></is></c></row>)";
    struct Case {
        std::string_view name;
        std::string shared;
        std::string rows;
        std::vector<std::string> headers;
        std::size_t rowCount;
    };
    // In the second case the first start tag runs to the only end tag, which makes one row without
    // cells, and the header row follows it. In the third the middle row yields no value and is
    // dropped, so the repeated header row is the one record. In the fourth no shared string is
    // complete, and the cell keeps its index "0" as text. In the last the item is complete but its
    // runs are not, which gives an empty string.
    const std::vector<Case> cases{
        {"rows without an end", "", header + unclosedRows, {"Name"}, 0},
        {"rows after an unclosed start", "", unclosedRows + "</row>" + header, {"Name"}, 0},
        {"cells without an end",
         "",
         header + "<row>" + unclosedCells + R"(<c r="A1" t="inlineStr"/></row>)" + header,
         {"Name"},
         1},
        {"shared strings without an end",
         unclosedItems,
         R"(<row><c t="s"><v>0</v></c></row>)",
         {"0"},
         0},
        {"runs without an end",
         "<si>" + unclosedRuns + "</si>",
         R"(<row><c t="inlineStr"><is><t>Name</t></is></c><c t="s"><v>0</v></c></row>)",
         {"Name", ""},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RawZipEntry> entries{
            {.name = "xl/worksheets/sheet1.xml", .payload = sheet(c.rows)}};
        // Leaving the part out when a case has no shared strings shows that the reader does not
        // require it.
        if (!c.shared.empty()) {
            entries.push_back(
                {.name = "xl/sharedStrings.xml", .payload = "<sst>" + c.shared + "</sst>"});
        }
        const BatchDataTable table = loadEntries(entries);
        EXPECT_EQ(table.headers, c.headers);
        EXPECT_EQ(table.rows.size(), c.rowCount);
    }
}

TEST(LegacyXLSXDataTableReader, RefusesEntriesThatFailTheirChecksum)
{
    const std::string rows = R"(<row><c t="inlineStr"><is><t>Name</t></is></c></row>)"
                             R"(<row><c t="inlineStr"><is><t>Ada</t></is></c></row>)";
    // The same rows load when the builder sets the checksum, so the failure below can only come
    // from the altered one.
    EXPECT_EQ(
        loadEntries({{.name = "xl/worksheets/sheet1.xml", .payload = sheet(rows)}}).rows.size(),
        1U);
    try {
        loadEntries({{.name = "xl/worksheets/sheet1.xml", .payload = sheet(rows), .crc = 1234}});
        // ADD_FAILURE records the failure without throwing, so it does not end up in the catch
        // block.
        ADD_FAILURE() << "damaged values were read";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), std::string(LegacyXLSXDataTableReader::zipErrorDomain));
    }
}

TEST(LegacyXLSXDataTableReader, SheetChoiceAndFailures)
{
    // Without a workbook part the sheet is chosen by its entry name compared as text: "sheet10"
    // sorts before "sheet2" because "1" comes before "2". The order in the archive does not
    // matter.
    const BatchDataTable tenth = loadEntries(
        {{.name = "xl/worksheets/sheet2.xml", .payload = sheet(R"(<row><c><v>two</v></c></row>)")},
         {.name = "xl/worksheets/sheet10.xml",
          .payload = sheet(R"(<row><c><v>ten</v></c></row>)")}});
    EXPECT_EQ(tenth.headers, (std::vector<std::string>{"ten"}));

    struct Case {
        std::string_view name;
        std::string archive;
        std::string domain;
        std::string sentence;
    };
    const std::string good = test::rawZip(
        {{.name = "xl/worksheets/sheet1.xml", .payload = sheet(R"(<row><c><v>a</v></c></row>)")}});
    // The local header case changes one byte of the first signature and leaves the directory
    // intact, so the reader gets as far as the entry. An unsupported method fails the load even in
    // docProps, a part that holds no table data. The cut stream declares 3100 bytes, more than the
    // 3046 of the full sheet, so it fails for ending early and not for its size. Bytes that are
    // not UTF-8 count as no readable worksheet.
    const std::vector<Case> cases = {
        {"not a zip", "no archive here, just a sentence of text", "OrvaneAIForms.XLSXZipReader",
         "The XLSX zip directory could not be found."},
        {"no entries", test::rawZip({}), "OrvaneAIForms.XLSXDataTableReader",
         "The XLSX workbook does not contain a readable worksheet."},
        {"local header", std::string("PK\x03\x05", 4) + good.substr(4),
         "OrvaneAIForms.XLSXZipReader", "An XLSX local file header is invalid."},
        {"bzip2 entry anywhere",
         test::rawZip({{.name = "docProps/app.xml", .payload = "BZ", .method = 12},
                       {.name = "xl/worksheets/sheet1.xml", .payload = sheet("")}}),
         "OrvaneAIForms.XLSXZipReader", "Unsupported XLSX zip compression method 12."},
        {"truncated deflate",
         test::rawZip({{.name = "xl/worksheets/sheet1.xml",
                        .payload = test::deflatedBytes(sheet(std::string(3000, ' '))).substr(0, 20),
                        .method = 8,
                        .declaredSize = 3100}}),
         "OrvaneAIForms.XLSXZipReader", "XLSX decompression failed with status -5."},
        {"only blank rows",
         test::rawZip({{.name = "xl/worksheets/sheet1.xml",
                        .payload = sheet(R"(<row><c><v> </v></c></row>)")}}),
         "OrvaneAIForms.XLSXDataTableReader", "The XLSX workbook does not contain a header row."},
        {"worksheet not UTF-8",
         test::rawZip({{.name = "xl/worksheets/sheet1.xml", .payload = "\xFF\xFE"}}),
         "OrvaneAIForms.XLSXDataTableReader",
         "The XLSX workbook does not contain a readable worksheet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            LegacyXLSXDataTableReader::load(c.archive, "x.xlsx");
            // Reached only when load returned, so a damaged archive that is accepted fails the
            // test.
            ADD_FAILURE() << "loaded";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), c.domain);
            EXPECT_EQ(std::string(error.what()), c.sentence);
        }
    }
}

// A workbook of sheets named by their first cell, each listed with a state ("" for visible).
std::vector<RawZipEntry>
listedWorkbook(const std::vector<std::pair<std::string, std::string>>& headerAndState)
{
    // Header and state are put into the XML as they are, so they must not contain markup
    // characters such as < or &.
    std::string sheets;
    std::string relationships;
    std::vector<RawZipEntry> entries;
    for (std::size_t i = 0; i < headerAndState.size(); ++i) {
        const auto& [header, state] = headerAndState[i];
        // One number ties the parts together: the first sheet gets sheetId 1, relationship rId1
        // and the entry sheet1.xml. If they differed, the workbook would point at the wrong sheet
        // or at none.
        const std::string n = std::to_string(i + 1);
        sheets += R"(<sheet name="S)" + n + R"(" sheetId=")" + n + R"(" r:id="rId)" + n + "\"" +
                  (state.empty() ? "" : R"( state=")" + state + "\"") + "/>";
        relationships += R"(<Relationship Id="rId)" + n +
                         R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/)"
                         R"(relationships/worksheet" Target="/xl/worksheets/sheet)" +
                         n + R"(.xml"/>)";
        // An empty header makes a sheet without rows, which stands for a visible sheet that holds
        // no value.
        const std::string rows = header.empty() ? ""
                                                : R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)" +
                                                      header + R"(</t></is></c></row>)";
        entries.push_back({.name = "xl/worksheets/sheet" + n + ".xml", .payload = sheet(rows)});
    }
    entries.push_back(
        {.name = "xl/workbook.xml",
         .payload = R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/)"
                    R"(main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/)"
                    R"(relationships"><sheets>)" +
                    sheets + "</sheets></workbook>"});
    entries.push_back(
        {.name = "xl/_rels/workbook.xml.rels",
         .payload = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/)"
                    R"(relationships">)" +
                    relationships + "</Relationships>"});
    return entries;
}

// The fallback takes the sheet the workbook reader takes when none is named: hidden sheets (a
// lookup, the program's own mapping sheet) only when no visible sheet holds a value.
TEST(LegacyXLSXDataTableReader, SkipsHiddenSheetsAsTheWorkbookReaderDoes)
{
    struct Case {
        std::string_view name;
        std::vector<std::pair<std::string, std::string>> sheets;
        std::string header;
    };
    // Visible sheets are tried in workbook order and the first with a value wins. The hidden ones
    // come into play after that: in the fifth case the visible sheet is empty, so Lookup is read.
    const std::vector<Case> cases = {
        {"hidden first sheet", {{"Lookup", "hidden"}, {"Name", ""}}, "Name"},
        {"very hidden first sheet", {{"Lookup", "veryHidden"}, {"Name", ""}}, "Name"},
        {"visible sheets in order", {{"First", ""}, {"Second", ""}}, "First"},
        {"an empty visible sheet is passed over", {{"", ""}, {"Name", ""}}, "Name"},
        {"only hidden sheets hold values", {{"", ""}, {"Lookup", "hidden"}}, "Lookup"},
        {"every sheet hidden", {{"One", "hidden"}, {"Two", "hidden"}}, "One"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string archive = test::rawZip(listedWorkbook(c.sheets));
        EXPECT_EQ(LegacyXLSXDataTableReader::load(archive, "x.xlsx").headers,
                  (std::vector<std::string>{c.header}));
        // Both readers get the same archive, so a change to the sheet choice in one of them alone
        // fails here.
        EXPECT_EQ(XLSXWorkbookReader::loadDataTable(std::string_view(archive), "x.xlsx").headers,
                  (std::vector<std::string>{c.header}));
    }
}

TEST(LegacyXLSXDataTableReader, KeepsTheLimitOfRecordsAndSaysWhatItLeftOut)
{
    // A title row, the header, 20,000 records, a blank row and two more records.
    std::string rows = R"(<row r="1"><c t="inlineStr"><is><t>Payees</t></is></c></row>)";
    rows += R"(<row r="2"><c t="inlineStr"><is><t>Name</t></is></c></row>)";
    // Row r holds the text "n" followed by r, so the last kept value tells at which row the reader
    // stopped.
    for (int r = 3; r <= 20002; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\"><c t=\"inlineStr\"><is><t>n" +
                std::to_string(r) + "</t></is></c></row>";
    }
    rows += R"(<row r="20003"><c><v> </v></c></row>)";
    rows += R"(<row r="20004"><c><v>late</v></c></row><row r="20005"><c><v>later</v></c></row>)";
    const BatchDataTable table =
        loadEntries({{.name = "xl/worksheets/sheet1.xml", .payload = sheet(rows)}});
    // This reader takes the first row for the header: "Name" is its first record.
    ASSERT_EQ(table.rows.size(), 20000u);
    // With row 1 as the header, the 20,000 records kept are rows 2 to 20001. Rows 20002, 20004 and
    // 20005 are left over, which makes three; the blank row 20003 is not counted. The warning
    // names the first row left out.
    EXPECT_EQ(table.rows.back().text("Payees"), "n20001");
    EXPECT_EQ(table.warnings, (std::vector<std::string>{"3 records from row 20002 on were not "
                                                        "imported; a worksheet holds at most "
                                                        "20000 records."}));
}

TEST(XLSXDataTableReader, FallsBackOnlyWhenTheWorkbookReaderFailsOnTheFile)
{
    const test::TempDir dir;
    // No workbook part: the main reader cannot open it, the fallback reads the sheet.
    const auto bare = dir.write(
        "bare.xlsx",
        test::rawZip(
            {{.name = "xl/worksheets/sheet1.xml",
              .payload = sheet(R"(<row><c t="inlineStr"><is><t>Name</t></is></c></row>)"
                               R"(<row><c t="inlineStr"><is><t>Ada</t></is></c></row>)")}}));
    const BatchDataTable table = XLSXDataTableReader::load(bare);
    EXPECT_EQ(table.headers, (std::vector<std::string>{"Name"}));
    EXPECT_EQ(table.rows.at(0).at("Name"), "Ada");

    // A readable workbook without a header row is the user's choice to fix, not a reason to retry.
    test::XlsxFixture empty;
    empty.sheets = {{"S", "", "", {}}};
    try {
        XLSXDataTableReader::load(dir.write("empty.xlsx", test::xlsxArchive(empty)));
        ADD_FAILURE();
    } catch (const Error& error) {
        // This domain differs from the OrvaneAIForms ones that the fallback raises, so it shows
        // that the error of the main reader was passed on.
        EXPECT_EQ(error.domain(), "OrvaneDesk.XLSX");
    }
}

// Linux reports ru_maxrss in kilobytes. It is the highest value so far and does not fall when
// memory is released, so a brief peak inside a call still shows in the difference of two readings.
long peakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs in a child process and reports through its exit code, 0 only when both the message and the
// memory use are as expected.
[[noreturn]] void readBombAndExit()
{
    test::RawZipEntry entry;
    entry.name = "xl/worksheets/sheet1.xml";
    entry.payload = test::zeroBombStream(4096);
    entry.method = 8;
    // The directory states one million bytes, and the stream unpacks to more. The reader has to
    // stop at the stated size rather than unpack everything and compare afterwards.
    entry.declaredSize = 1'000'000;
    const std::string bomb = test::rawZip({entry});
    // Taken after the archive is built, so the memory used for building it is already part of the
    // starting value.
    const long before = peakResidentKilobytes();
    std::string sentence;
    try {
        LegacyXLSXDataTableReader::load(bomb, "bomb.xlsx");
    } catch (const Error& error) {
        sentence = error.what();
    }
    const long growth = peakResidentKilobytes() - before;
    // If load returns normally, the sentence stays empty and the exit code is 1. The limit of 64 *
    // 1024 kilobytes is 64 MiB, ample room for the stated million bytes.
    std::exit(sentence == "An entry of the XLSX archive is larger than its directory states." &&
                      growth < 64 * 1024
                  ? 0
                  : 1);
}

TEST(LegacyXLSXDataTableReaderDeathTest, DeflateBombFailsWithBoundedMemory)
{
    // In this style the child starts the test program afresh and runs just this test, so the
    // measurement is made in a process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(readBombAndExit(), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace orvane
