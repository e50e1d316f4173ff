/*
 * Checks that exported workbooks come out as well-formed XLSX packages and survive being read
 * back. An export goes through write to a file in a temporary folder, or through archiveData to
 * bytes in memory, and is then read by the project's own reader, by unzip or by openpyxl, so a
 * mistake shared by writer and reader can still show. Raw entries are picked by position, 5 for
 * the Data sheet and 7 for the hidden mapping sheet, which relies on the entry order that one test
 * pins. One case feeds a hand-built archive to two readers instead. The unzip and Python checks
 * need those programs on the machine.
 */
#include "core/spreadsheet/XLSXWorkbookWriter.h"

#include <gtest/gtest.h>

#include "core/common/Error.h"
#include "core/common/Zip.h"
#include "core/spreadsheet/LegacyXLSXDataTableReader.h"
#include "core/spreadsheet/XLSXWorkbookReader.h"
#include "core/spreadsheet/detail/XlsxCells.h"
#include "support/TempDir.h"
#include "support/XlsxFixtureBuilder.h"
#include "support/ZipFixtureBuilder.h"

namespace orvane {
namespace {

// The sample holds one case for each trimming step: a third text with no header above it, and two
// empty records at the end. With the marker set, the Data sheet gains a leading status column, so
// Name moves from column A to column B.
SpreadsheetWorkbookExport templateExport()
{
    SpreadsheetWorkbookExport workbook;
    workbook.headers = {"Name", "Street"};
    workbook.rows = {{"Ada", "1 Main St", "dropped"}, {}, {}};
    workbook.fieldGuide = {{"Name", "name-id", "Who signs", "text", "Full name", "", "Ada"}};
    workbook.mappingJSON = R"({"columns":["Name"]})";
    workbook.exampleRowMarker = std::string(XLSXWorkbookWriter::exampleRowMarker);
    return workbook;
}

// A python3 script run over a workbook, as the test's peers read it.
test::CommandResult runPython(const test::TempDir& dir, std::string_view script,
                              const std::filesystem::path& workbook)
{
    const auto file = dir.write("read.py", script);
    // The workbook's path reaches the script as sys.argv[1]. Both paths are quoted because a
    // temporary folder may have a shell-special character in its name, and -W ignore silences
    // Python warnings, since callers compare the output exactly.
    return test::runCommand("/usr/bin/python3 -W ignore " + test::shellQuoted(file.string()) + " " +
                            test::shellQuoted(workbook.string()));
}

TEST(XLSXWorkbookWriter, ExampleRowFingerprintTrimsHeadersAndSkipsUnnamedColumns)
{
    // The record is shorter than the headers, which is allowed. Comparing with a fixed digest
    // catches a change of the hashing that a comparison of two computed values would miss.
    EXPECT_EQ(XLSXWorkbookWriter::exampleRowFingerprint({"Name", "Street"}, {"Ada"}),
              "f34f2b29438b2eb1c7ac98b72720abf18f5aa7c8a0af0bc8c91115054ab353e3");
    // The second header is blank in both calls, so its column is skipped and the values x and y
    // make no difference. "Name" and " Name " count as the same header.
    const auto base = XLSXWorkbookWriter::exampleRowFingerprint({"Name", " "}, {"Ada", "x"});
    EXPECT_EQ(base, XLSXWorkbookWriter::exampleRowFingerprint({" Name ", ""}, {"Ada", "y"}));
    // Only headers are trimmed. The leading space in " Ada" is part of the value and changes the
    // fingerprint.
    EXPECT_NE(base, XLSXWorkbookWriter::exampleRowFingerprint({"Name", ""}, {" Ada", "x"}));
    // SHA-256 of no bytes.
    EXPECT_EQ(XLSXWorkbookWriter::exampleRowFingerprint({}, {}),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(XLSXWorkbookWriter, ColumnNames)
{
    // Indexes start at zero and the letters have no zero digit: A to Z take 0 to 25, AA to ZZ take
    // the next 676, ending at 26 + 676 - 1 = 701, and 702 starts the three-letter names.
    EXPECT_EQ(spreadsheet::detail::columnName(0), "A");
    EXPECT_EQ(spreadsheet::detail::columnName(26), "AA");
    EXPECT_EQ(spreadsheet::detail::columnName(701), "ZZ");
    EXPECT_EQ(spreadsheet::detail::columnName(702), "AAA");
}

TEST(XLSXWorkbookWriter, WritesEightEntriesThatOurReaderReadsBack)
{
    const test::TempDir dir;
    const auto path = dir / "nested/folder/template.xlsx";
    // Neither nested nor folder exists yet, so write has to create the missing parent folders
    // itself.
    XLSXWorkbookWriter::write(templateExport(), path);

    const auto list = test::runCommand("unzip -Z1 " + test::shellQuoted(path.string()));
    // The order matters as well as the names: other tests here fetch sheet1.xml as entry 5 and
    // sheet3.xml as entry 7, counting from zero.
    EXPECT_EQ(list.output, "[Content_Types].xml\n_rels/.rels\nxl/workbook.xml\n"
                           "xl/_rels/workbook.xml.rels\nxl/styles.xml\nxl/worksheets/sheet1.xml\n"
                           "xl/worksheets/sheet2.xml\nxl/worksheets/sheet3.xml\n");
    // unzip -t unpacks each entry and compares its checksum, which the listing above does not do.
    const auto check = test::runCommand("unzip -t " + test::shellQuoted(path.string()));
    EXPECT_EQ(check.exitCode, 0) << check.output;

    const auto workbook = XLSXWorkbookReader::read(path).workbook;
    ASSERT_EQ(workbook.sheets.size(), 3u);
    const auto& data = workbook.sheets[0].rows;
    ASSERT_EQ(data.size(), 2u); // the blank records at the end are not part of the grid
    EXPECT_EQ(data[0][0].stringValue(), "Example status");
    EXPECT_EQ(data[0][1].stringValue(), "Name");
    // The expected value is computed from the two texts that have headers. The status column and
    // the dropped third text take no part in it.
    const std::string fingerprint =
        XLSXWorkbookWriter::exampleRowFingerprint({"Name", "Street"}, {"Ada", "1 Main St"});
    EXPECT_EQ(data[1][0].stringValue(),
              std::string(XLSXWorkbookWriter::exampleRowMarker) + " [" + fingerprint + "]");
    EXPECT_EQ(data[1][2].stringValue(), "1 Main St");
    EXPECT_EQ(data[1].size(), 3u);                                  // the third text has no header
    EXPECT_EQ(workbook.sheets[1].rows[1][2].stringValue(), "text"); // type before purpose
    EXPECT_TRUE(workbook.sheets[2].isHidden);
    EXPECT_EQ(workbook.exampleRowFingerprint, fingerprint);
    EXPECT_EQ(workbook.embeddedMappingJSON, R"({"columns":["Name"]})");
}

TEST(XLSXWorkbookWriter, PythonOpenpyxlReadsTheSheets)
{
    const test::TempDir dir;
    const auto path = dir / "template.xlsx";
    XLSXWorkbookWriter::write(templateExport(), path);
    const auto result =
        runPython(dir,
                  "import openpyxl,sys\n"
                  "wb=openpyxl.load_workbook(sys.argv[1])\n"
                  "for ws in wb.worksheets:\n"
                  "    print(ws.title, ws.sheet_state, ws['B1'].value, "
                  "ws['A1'].value.split('=')[0] if ws.title=='_FormsMapping' else '')\n",
                  path);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // print puts a space before its last argument even when that is empty, hence the trailing
    // spaces on the first two lines. The mapping sheet fills only column A, so its B1 is None.
    EXPECT_EQ(result.output, "Data visible Name \n"
                             "Field Guide visible Field ID \n"
                             "_FormsMapping hidden None __ORVANE_DESK_EXAMPLE_FINGERPRINT__\n");
}

TEST(XLSXWorkbookWriter, CarriageReturnsAndLiteralEscapesReadBackUnchanged)
{
    // The first two values hold real carriage returns, the next two hold text that looks like a
    // complete escape, and the last two only resemble the start of one and must not be altered.
    const std::vector<std::string> values{"line 1\r\nline 2", "bare\rreturn", "_x000D_",
                                          "a _x263A_ b",      "_x00",         "snake_x_case"};
    SpreadsheetWorkbookExport workbook;
    workbook.headers = {"Text"};
    for (const std::string& value : values) {
        workbook.rows.push_back({value});
    }
    const test::TempDir dir;
    const auto path = dir / "returns.xlsx";
    XLSXWorkbookWriter::write(workbook, path);

    const auto entries =
        Zip::readAll(XLSXWorkbookWriter::archiveData(workbook, {}), {"T", "XLSX", "An"});
    const std::string& sheetXML = entries.at(5).data;
    // An XML parser turns a raw CR LF or a lone CR into LF, so a carriage return written as is
    // would be lost on reading. It has to be stored as _x000D_.
    EXPECT_EQ(sheetXML.find('\r'), std::string::npos);
    EXPECT_NE(sheetXML.find("line 1_x000D_\nline 2"), std::string::npos);
    // Text that already reads _x000D_ gets its first underscore written as _x005F_. Without that,
    // a reader would turn it into a carriage return.
    EXPECT_NE(sheetXML.find(">_x005F_x000D_<"), std::string::npos);

    const auto rows = XLSXWorkbookReader::read(path).workbook.sheets.at(0).rows;
    ASSERT_EQ(rows.size(), values.size() + 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i]);
        // Row 0 is the header, so value i sits in row i + 1. No marker is set here, which leaves
        // Text in the first column.
        EXPECT_EQ(rows[i + 1].at(0).stringValue(), values[i]);
    }

    // openpyxl 3.0 hands cell text over still escaped; its own unescape gives the values back.
    const auto result = runPython(dir,
                                  "import openpyxl,sys\n"
                                  "from openpyxl.utils.escape import unescape\n"
                                  "ws=openpyxl.load_workbook(sys.argv[1])['Data']\n"
                                  "for row in ws.iter_rows(min_row=2, values_only=True):\n"
                                  "    print(repr(unescape(row[0])))\n",
                                  path);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "'line 1\\r\\nline 2'\n'bare\\rreturn'\n'_x000D_'\n"
                             "'a _x263A_ b'\n'_x00'\n'snake_x_case'\n");
}

TEST(XLSXWorkbookWriter, ReadersDecodeCellTextEscapes)
{
    test::XlsxFixture fixture;
    // The last string closes the text element around it and opens two rich-text runs, so that one
    // escape is cut in half between them.
    fixture.sharedStrings = {{"Name", "a_x000D_b_x005F_x0041_ _xD83D__xDE00_ _xd800_ _x12G4_",
                              "</t><r><t>split_x00</t></r><r><t>0D_</t></r><t>"}};
    fixture.sheets.push_back(
        {.name = "Data",
         .sheetData =
             R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)"
             R"(<row r="2"><c r="A2" t="s"><v>1</v></c></row>)"
             R"(<row r="3"><c r="A3" t="inlineStr"><is><t>in_x000D_line</t></is></c></row>)"
             R"(<row r="4"><c r="A4" t="s"><v>2</v></c></row>)",
         .afterSheetData = "",
         .state = std::nullopt});
    const std::string archive = test::xlsxArchive(fixture);
    // _x005F_ becomes an underscore and the result is not scanned again, so _x0041_ stays as text.
    // The pair D83D DE00 joins into one four-byte UTF-8 character, while a lone surrogate and the
    // non-hex 12G4 are kept as written. Runs are decoded before they are joined, so split_x000D_
    // stays literal too.
    const std::vector<std::string> expected{"a\rb_x0041_ \xF0\x9F\x98\x80 _xd800_ _x12G4_",
                                            "in\rline", "split_x000D_"};
    const BatchDataTable main =
        XLSXWorkbookReader::loadDataTable(std::string_view(archive), "escapes.xlsx");
    const BatchDataTable fallback = LegacyXLSXDataTableReader::load(archive, "escapes.xlsx");
    // Both readers must agree on each value, so that the result does not depend on which one
    // loaded the file.
    for (const BatchDataTable* table : {&main, &fallback}) {
        ASSERT_EQ(table->rows.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(table->rows[i].at("Name"), expected[i]);
        }
    }
}

TEST(XLSXWorkbookWriter, MarkerWithoutRecordsAndNoMarkerNoMapping)
{
    SpreadsheetWorkbookExport markerOnly;
    markerOnly.headers = {"A", "B"};
    // A marker that is set but empty still counts as a marker: the first column becomes wide and
    // the mapping sheet carries a fingerprint, here of the headers with an empty record.
    markerOnly.exampleRowMarker = "";
    const std::string archive = XLSXWorkbookWriter::archiveData(markerOnly, {});
    const auto records = Zip::readAll(archive, {"T", "XLSX", "An"});
    const std::string& data = records.at(5).data;
    EXPECT_NE(data.find(R"(<cols><col min="1" max="1" width="52" customWidth="1"/></cols>)"),
              std::string::npos);
    EXPECT_EQ(data.find("Example status"), std::string::npos);
    EXPECT_NE(records.at(7).data.find("__ORVANE_DESK_EXAMPLE_FINGERPRINT__=" +
                                      XLSXWorkbookWriter::exampleRowFingerprint({"A", "B"}, {})),
              std::string::npos);

    SpreadsheetWorkbookExport plain;
    plain.headers = {"A"};
    plain.mappingJSON = std::string("\xFF\xFE", 2); // not UTF-8: left out
    const auto plainRecords =
        Zip::readAll(XLSXWorkbookWriter::archiveData(plain, {}), {"T", "XLSX", "An"});
    // The mapping sheet is still written, and still hidden, when there is nothing to put in it.
    // Its A1 is then an empty text, which keeps the package at the same eight entries.
    EXPECT_NE(
        plainRecords.at(7).data.find(
            R"(<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve"></t></is></c></row>)"),
        std::string::npos);
    EXPECT_NE(plainRecords.at(2).data.find(R"(state="hidden")"), std::string::npos);
}

TEST(XLSXWorkbookWriter, NoHeadersFailsWithoutTouchingTheDisk)
{
    const test::TempDir dir;
    const auto path = dir / "missing/book.xlsx";
    try {
        // The header check has to come before any folder is created, as the missing parent folder
        // is looked for at the end. Reaching the next line means that nothing was thrown.
        XLSXWorkbookWriter::write({}, path);
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), "OrvaneDesk.XLSXWriter");
        EXPECT_EQ(std::string(error.what()),
                  "An exported workbook requires at least one Data column.");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

} // namespace
} // namespace orvane
