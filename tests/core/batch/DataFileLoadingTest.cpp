/*
 * Checks how a data file on disk becomes a batch table, and which error turns a file away. One
 * test writes nearly the same small table in several encodings, delimiters and file types and
 * expects BatchFormEngine::loadDelimitedFile to give the same headers, row count and email. The
 * other feeds it bad inputs and compares the domain of the Error and, where one is given, its full
 * sentence. The domain tells which stage refused: the form engine, file access or the XLSX reader.
 * Each test writes into a temporary folder of its own.
 */
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/batch/BatchFormEngine.h"
#include "core/common/Error.h"
#include "support/TempDir.h"
#include "support/XlsxFixtureBuilder.h"

namespace orvane {
namespace {

using namespace std::string_literals;

// Widens each byte to a little-endian UTF-16 unit by adding a zero high byte, so 'n' becomes 6E
// 00. This holds for ASCII input only: a multi-byte UTF-8 character would come out as several
// wrong units.
std::string utf16le(std::string_view ascii, bool withMark)
{
    std::string out = withMark ? "\xFF\xFE"s : ""s;
    for (const char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// Holds the same header and Ada row as the CSV text in the first test, so the workbook case can
// share its expectations.
std::string workbook()
{
    test::XlsxFixture fixture;
    test::XlsxSheetFixture sheet;
    sheet.name = "Data";
    sheet.sheetData =
        test::inlineRow(1, {"name", "email"}) + test::inlineRow(2, {"Ada", "ada@example.com"});
    fixture.sheets.push_back(sheet);
    return test::xlsxArchive(fixture);
}

TEST(BatchDataFileLoading, ReadsEveryTextEncodingAndDelimiterLikeItsUtf8Twin)
{
    const test::TempDir folder;
    const std::string csv = "name,email\nAda,ada@example.com\n";
    struct Case {
        std::string_view name;
        std::string fileName;
        std::string bytes;
    };
    const Case cases[] = {
        {"utf-8", "people.csv", csv},
        {"utf-16 with mark", "people16.csv", utf16le(csv, true)},
        {"utf-16 without mark", "people16n.csv", utf16le(csv, false)},
        {"tsv in capitals", "people.TSV", "name\temail\nAda\tada@example.com\n"},
        {"txt with more tabs", "people.txt", "name\temail\nAda\tada@example.com\n"},
        {"workbook", "people.xlsx", workbook()},
        {"semicolons only inside quoted values", "quoted.csv",
         "\"name\",\"email\"\n\"Ada; Countess\",ada@example.com\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BatchDataTable table =
            BatchFormEngine::loadDelimitedFile(folder.write(c.fileName, c.bytes));
        // Only the start of the source name is compared, with the file name minus its extension,
        // so the loader may add to it.
        EXPECT_TRUE(
            table.sourceName.starts_with(std::filesystem::path(c.fileName).stem().string()));
        EXPECT_EQ(table.headers, (std::vector<std::string>{"name", "email"}));
        // Stops the test here on a wrong count, because the next line indexes the first row.
        ASSERT_EQ(table.rowCount(), 1);
        EXPECT_EQ(table.rows[0].at("email"), "ada@example.com");
    }
}

TEST(BatchDataFileLoading, RefusesWhatIsNotADataTable)
{
    const test::TempDir folder;
    const std::string refused = "Import a CSV, TSV, TXT, or XLSX data table. Markdown and "
                                "document files are not valid batch data.";
    struct Case {
        std::string_view name;
        std::filesystem::path path;
        std::string sentence; // empty: only the domain is checked
        std::string domain;
    };
    // The block below writes four bytes and then stretches the file to one byte over the cap, so
    // the size is wrong but the name and the first line are fine.
    const std::filesystem::path tooLarge = folder / "huge.csv";
    {
        const auto path = folder.write("huge.csv", "a,b\n");
        std::filesystem::resize_file(path, BatchFormEngine::maximumDataFileBytes + 1);
    }
    // The path "missing.docx" is never written. Getting the file type sentence for it, and not a
    // FileIO error, shows that the extension is judged before the file is opened.
    const Case cases[] = {
        {"markdown", folder.write("notes.md", "a,b\n1,2"), refused,
         "OrvaneAIForms.BatchFormEngine"},
        {"docx, never read", folder / "missing.docx", refused, "OrvaneAIForms.BatchFormEngine"},
        {"no extension", folder.write("data", "a,b\n1,2"), refused,
         "OrvaneAIForms.BatchFormEngine"},
        {"windows-1252 text says how to save it",
         folder.write("latin.csv", "name,city\nZo\xEB,Caf\xE9\n"),
         "latin.csv is not saved as UTF-8 text: it looks like a \u201cCSV (Comma delimited)\u201d "
         "file in a Windows or Mac character set. Save it again as \u201cCSV UTF-8 (Comma "
         "delimited)\u201d (in Excel: File > Save As) and import that file.",
         "OrvaneAIForms.BatchFormEngine"},
        {"binary bytes are no text", folder.write("binary.csv", "name\n\x01\x02\xE9\xFF"),
         "The selected data file could not be decoded as text.", "OrvaneAIForms.BatchFormEngine"},
        {"semicolons between values says how to save it",
         folder.write("people.csv", "Name;SSN;Amount\nZo;123-45-6789;1,5\nAl;987-65-4321;2,25\n"),
         "people.csv separates its values with semicolons (;). Save it again as \u201cCSV UTF-8 "
         "(Comma delimited)\u201d with commas between values, or as an XLSX workbook, and import "
         "that file.",
         "OrvaneAIForms.BatchFormEngine"},
        {"missing file", folder / "missing.csv", "", "OrvaneDesk.FileIO"},
        {"larger than the cap, refused before reading", tooLarge, "", "OrvaneDesk.FileIO"},
        {"workbook neither reader can open, with the fallback's error",
         folder.write("broken.xlsx", "PK\x03\x04"), "", "OrvaneAIForms.XLSXZipReader"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A load that succeeds adds a failure without leaving the loop, so the remaining cases
        // still run.
        try {
            BatchFormEngine::loadDelimitedFile(c.path);
            ADD_FAILURE() << "loaded";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), c.domain);
            if (!c.sentence.empty()) {
                EXPECT_EQ(error.what(), c.sentence);
            }
        }
    }
}

} // namespace
} // namespace orvane
