/*
 * Checks the files a batch run writes: the CSV text, the generation reports, the source workbook
 * and the ZIP package. The CSV is tested twice, first against exact text for single cells and then
 * by reading hundreds of generated records back through parseDelimitedText. Files on disk go to
 * temporary folders and are examined partly with the unzip command, which must be installed, so
 * that a reader independent of the program's own confirms the format. The final test damages
 * reports and packages on purpose and expects the read-back checks to name what was lost.
 */
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/batch/BatchFormEngine.h"
#include "core/batch/ZipPackageWriter.h"
#include "core/batch/detail/RecoveredTableCheck.h"
#include "core/common/Json.h"
#include "core/common/Text.h"
#include "core/common/Zip.h"
#include "support/PdfOutputInspector.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

// A cell a spreadsheet would run as a formula gets a leading apostrophe.
TEST(BatchReports, CsvQuotesOnlyWhatNeedsIt)
{
    struct Case {
        std::string_view name;
        std::string cell;
        std::string written;
    };
    // Quoting and the apostrophe are separate decisions. A lone carriage return gets both, a
    // leading tab only the apostrophe, a comma only the quotes. Under Unicode text segmentation
    // U+0301 joins the character before it and U+0600 the one after it, so at the edge of a cell
    // they would join the separator; such cells are quoted, while a mark inside a cell needs
    // nothing.
    const Case cases[] = {
        {"plain", "abc", "abc"},
        {"double quote", "a\"b", "\"a\"\"b\""},
        {"comma", "a,b", "\"a,b\""},
        {"line feed", "a\nb", "\"a\nb\""},
        {"carriage return", "\r", "\"'\r\""},
        {"formula", "=1+2", "'=1+2"},
        {"minus", "-2", "'-2"},
        {"at sign", "@x", "'@x"},
        {"tab first", "\tx", "'\tx"},
        {"apostrophe before a formula", "'=x", "''=x"},
        {"apostrophe alone", "'x", "'x"},
        {"spaces", " a ", " a "},
        {"empty", "", ""},
        {"combining mark first", "\u0301a", "\"\u0301a\""},
        {"prepended mark last", "a\u0600", "\"a\u0600\""},
        {"combining mark inside", "e\u0301", "e\u0301"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second cell puts a separator right after the one under test, so its closing edge is
        // checked as well as its start.
        EXPECT_EQ(BatchFormEngine::csvData({{c.cell, "x"}}, false), c.written + ",x\r\n");
    }
    // With true the text begins with a UTF-8 byte order mark, and an empty record still writes its
    // line end. The literal is split because a is a hexadecimal digit and would otherwise be read
    // as part of the \xBF escape.
    EXPECT_EQ(BatchFormEngine::csvData({{"a"}, {}}, true), "\xEF\xBB\xBF"
                                                           "a\r\n\r\n");
}

// Every CSV the program writes reads back through its own reader into the same cells, also where
// a quotation mark, comma or line end stands next to a combining or prepended mark.
TEST(BatchReports, CsvReadsBackIntoTheSameCells)
{
    const std::vector<std::string> pieces = {"a",      "Zoe",    ",",      "\"",           "\n",
                                             "\u0301", "\u0600", "\u200d", "\u0915\u093f", "\u6771",
                                             "x y",    "\u00e9", "\"\""};
    // A fixed seed gives the same cells on each run, so a failure can be repeated. The unsigned
    // arithmetic wraps at 32 bits by definition, and the shift drops the low bits, which repeat
    // quickly in a generator of this kind.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const std::vector<std::string> headers = {"Name", "Note", "City", "Code"};
    std::vector<std::vector<std::string>> records{headers};
    for (int row = 0; row < 400; ++row) {
        std::vector<std::string> cells;
        for (std::size_t column = 0; column < headers.size(); ++column) {
            std::string cell;
            // Zero to four pieces, so empty cells occur too.
            const std::size_t length = next() % 5;
            for (std::size_t k = 0; k < length; ++k) {
                cell += pieces[next() % pieces.size()];
            }
            // The reader trims cells, and a record with every cell blank is no record.
            cell = Text::trimmedOfWhiteSpaceAndLineBreaks(cell);
            // The first column is never left empty; that alone keeps each record from being blank,
            // so the row counts can be compared.
            cells.push_back(column == 0 && cell.empty() ? "n" : cell);
        }
        records.push_back(std::move(cells));
    }
    const std::string written = BatchFormEngine::csvData(records, false);
    const BatchDataTable table =
        BatchFormEngine::parseDelimitedText(written, "source-data.csv", U',');
    EXPECT_EQ(table.headers, headers);
    // The header record is not counted as a row, hence one less here and row - 1 in the loop.
    ASSERT_EQ(table.rows.size(), records.size() - 1);
    for (std::size_t row = 1; row < records.size(); ++row) {
        for (std::size_t column = 0; column < headers.size(); ++column) {
            // text() gives "" for a value the row does not hold, so an empty cell matches whether
            // the reader stores it or leaves it out.
            ASSERT_EQ(table.rows[row - 1].text(headers[column]), records[row][column])
                << "row " << row << ", column " << headers[column];
        }
    }
}

TEST(BatchReports, ReportsAndSourceWorkbook)
{
    const test::TempDir folder;
    BatchGenerationResult result;
    // The first row has one warning and one error, which become the counts 1,1 in the CSV. The
    // second has no output name and no message, and both must come out as empty cells.
    result.rows = {{1,
                    BatchRowStatus::generated,
                    "001-Ana.pdf",
                    {{"f", "warning", "w"}, {"f", "error", "e"}},
                    "Generated",
                    {}},
                   {2, BatchRowStatus::failed, std::nullopt, {}, std::nullopt, {}}};
    BatchFormEngine::writeReports(result, folder.path());
    EXPECT_EQ(test::readAll(folder / "batch-report.csv"),
              "row,status,output,errors,warnings,message\r\n"
              "1,generated,001-Ana.pdf,1,1,Generated\r\n"
              "2,failed,,0,0,\r\n");
    const Json json = JsonText::parse(test::readAll(folder / "batch-report.json"));
    EXPECT_EQ(json.at("rows").size(), 2U);

    // The row holds a value under "extra", which is not among the headers. Only header columns
    // belong in the workbook, so the x must not appear in the sheet.
    const BatchDataTable table{"t.csv", {"a", "b"}, {{{"a", "1"}, {"extra", "x"}}}};
    BatchFormEngine::writeBatchSourceXLSX(table, folder.path());
    const auto listing = test::runCommand("unzip -p '" + (folder / "source-data.xlsx").string() +
                                          "' xl/worksheets/sheet1.xml");
    // Checked first because a failed unzip could print nothing, and the absence test below would
    // then pass without having seen the sheet.
    EXPECT_EQ(listing.exitCode, 0);
    EXPECT_EQ(listing.output.find(">x<"), std::string::npos) << listing.output;
}

// Packs a folder that already contains the target archive. The old out.zip must not end up inside
// the new one, and the hidden file, the subfolder and the file within it are left out, while the
// empty file is kept.
TEST(ZipPackageWriter, PacksVisibleFilesInNameOrder)
{
    const test::TempDir folder;
    folder.write("apple.txt", "a");
    folder.write("Zebra.txt", "zz");
    folder.write("Apple.txt", "A");
    folder.write("empty.txt", "");
    folder.write("Zürich.txt", "ü");
    folder.write(".hidden", "h");
    folder.write("out.zip", "old archive");
    std::filesystem::create_directory(folder / "sub");
    folder.write("sub/inner.txt", "i");

    const auto archive = folder / "out.zip";
    ZipPackageWriter::writeDirectoryContents(folder.path(), archive);
    const auto check = test::runCommand("unzip -t '" + archive.string() + "'");
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const std::string bytes = test::readAll(archive);
    std::vector<std::string> names;
    const Zip::Reader reader(bytes, {"test", "ZIP"});
    for (const Zip::Entry& entry : reader.entries()) {
        names.push_back(entry.name);
        // Stored, and a non-ASCII name says it is UTF-8.
        EXPECT_EQ(entry.method, 0);
        EXPECT_EQ((entry.flags & 0x800) != 0, entry.name == "Zürich.txt");
    }
    // The order is by byte value, not by alphabet: capitals come before small letters, and Zebra
    // before Zürich because e is 0x65 while the first UTF-8 byte of ü is 0xC3.
    EXPECT_EQ(names, (std::vector<std::string>{"Apple.txt", "Zebra.txt", "Zürich.txt", "apple.txt",
                                               "empty.txt"}));
    EXPECT_EQ(test::runCommand("unzip -p '" + archive.string() + "' Zebra.txt").output, "zz");

    const test::TempDir empty;
    folder.write(".only-hidden", "h");
    ZipPackageWriter::writeDirectoryContents(empty.path(), folder / "empty.zip");
    // Nothing to pack still gives a valid archive: the end record alone, a 4-byte signature and 18
    // zero bytes, 22 in all.
    EXPECT_EQ(test::readAll(folder / "empty.zip"),
              std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

// Replaces the first occurrence only. The text must occur: otherwise find returns npos and replace
// throws std::out_of_range.
std::string replacedBytes(std::string bytes, std::string_view from, std::string_view to)
{
    return bytes.replace(bytes.find(from), from.size(), to);
}

// A report or package that does not come back as written fails the run, naming the file and
// the first part that does not come back.
TEST(BatchReports, WhatDoesNotReadBackIsNamed)
{
    BatchGenerationResult result;
    result.rows = {{1, BatchRowStatus::generated, "001-Ana.pdf", {}, "Generated", {}},
                   {2, BatchRowStatus::failed, std::nullopt, {}, "No name", {}}};
    const std::string json = JsonText::write(Json(result));
    const batch::detail::TableRecords records = {{"row", "status"}, {"1", "generated"}};
    const std::vector<Zip::WriteEntry> entries = {{"a.pdf", "%PDF-1.7 a"}, {"b.pdf", "%PDF b"}};
    const std::string archive = Zip::write(entries, {"test", "ZIP"});

    struct Case {
        std::string_view name;
        std::function<void()> check;
        std::string sentence; // its start; empty when the file reads back
    };
    const Case cases[] = {
        {"report as written",
         [&] { batch::detail::checkGenerationReportReadsBack("r.json", json, result); }, ""},
        {"report with a row altered",
         [&] {
             // The replacement has the same length and leaves the JSON well formed, so the
             // difference can only show when the rows are compared.
             batch::detail::checkGenerationReportReadsBack(
                 "r.json", replacedBytes(json, "No name", "No game"), result);
         },
         "The report r.json could not be read back: row 2 does not come back."},
        {"report cut short",
         [&] {
             // Forty characters end in the middle of the object, so parsing already fails.
             batch::detail::checkGenerationReportReadsBack("r.json", json.substr(0, 40), result);
         },
         "The report r.json could not be read back: "},
        {"CSV report with a row missing",
         [&] { batch::detail::checkReportCSVReadsBack("r.csv", "row,status\r\n", records); },
         "The report r.csv could not be read back: it holds 1 rows where 2 were written."},
        {"package as written", [&] { batch::detail::checkZipReadsBack("p.zip", archive, entries); },
         ""},
        {"package with a file altered",
         [&] {
             // This finds the content literally because the archive stores it uncompressed. Equal
             // lengths keep the sizes and offsets in the archive correct, so only the content is
             // wrong.
             batch::detail::checkZipReadsBack("p.zip", replacedBytes(archive, "%PDF b", "%PDF c"),
                                              entries);
         },
         "The package p.zip could not be read back: "},
        {"package without a file",
         [&] {
             // The archive is sound but holds just a.pdf, while the check is given both entries.
             batch::detail::checkZipReadsBack(
                 "p.zip", Zip::write(std::span(entries).first(1), {"test", "ZIP"}), entries);
         },
         "The package p.zip could not be read back: the file \"b.pdf\" is missing from it."},
        {"package cut short",
         [&] { batch::detail::checkZipReadsBack("p.zip", archive.substr(0, 60), entries); },
         "The package p.zip could not be read back: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string thrown;
        try {
            c.check();
        } catch (const Error& error) {
            thrown = error.what();
        }
        // An empty sentence needs its own branch: each string starts with "", so starts_with would
        // also pass when an error was thrown.
        if (c.sentence.empty()) {
            EXPECT_EQ(thrown, "");
        } else {
            EXPECT_TRUE(thrown.starts_with(c.sentence)) << thrown;
        }
    }
}

} // namespace
} // namespace orvane
