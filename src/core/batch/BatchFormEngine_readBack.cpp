/*
 * Parses written output again and compares it with the data it was made from, throwing an error
 * that names the first difference found. CSV and XLSX are turned into plain rows of text and meet
 * in compareRecords, JSON is decoded into the result types, and a zip archive is matched entry by
 * entry against what was packed. The checks keep no state between calls; the caller must pass the
 * same records or result that the writer was given.
 */
#include "core/batch/detail/RecoveredTableCheck.h"

#include "core/batch/BatchFormEngine.h"
#include "core/batch/detail/DelimitedText.h"
#include "core/batchdata/BatchError.h"
#include "core/common/Json.h"
#include "core/common/Text.h"
#include "core/spreadsheet/XLSXWorkbookReader.h"

#include <algorithm>
#include <exception>
#include <set>

namespace orvane::batch::detail {

namespace {

enum class Carrier { csv, xlsx };

// What each format can hold of a value: well-formed UTF-8, and in XLSX no control character XML
// cannot carry (they are left out on writing).
std::string carried(std::string_view value, Carrier carrier)
{
    std::string text = Text::wellFormedUtf8(value);
    if (carrier == Carrier::xlsx) {
        std::erase_if(text, [](char c) {
            // Where char is signed, a byte such as 0xC3 would be negative, pass the < 0x20 test
            // and be cut out of its letter. With the cast, bytes of multi-byte UTF-8 sequences are
            // 0x80 or more and stay.
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 && c != '\t' && c != '\n' && c != '\r';
        });
    }
    return text;
}

[[noreturn]] void refuseFile(const std::string& subject, const std::string& reason)
{
    throw batchError(subject + " could not be read back: " + reason);
}

[[noreturn]] void refuse(std::string_view fileName, const std::string& reason)
{
    refuseFile("The recovered data in " + std::string(fileName), reason);
}

// Record 0 is the header; a value is named by its record and its column's header.
void compareRecords(const std::string& subject, const TableRecords& expected,
                    const std::vector<std::vector<std::string>>& read, Carrier carrier)
{
    const auto refuse = [&subject](const std::string& reason) { refuseFile(subject, reason); };
    if (read.size() != expected.size()) {
        refuse("it holds " + std::to_string(read.size()) + " rows where " +
               std::to_string(expected.size()) + " were written.");
    }
    for (std::size_t r = 0; r < expected.size(); ++r) {
        for (std::size_t c = 0; c < expected[r].size(); ++c) {
            // A row that came back shorter is treated as padded with empty cells, so a reader may
            // drop trailing blanks: a written row of "a" and "" matches a read row of "a" alone.
            const std::string& got = c < read[r].size() ? read[r][c] : std::string();
            if (got == carried(expected[r][c], carrier)) {
                continue;
            }
            // A record can be longer than the header; a cell past its end is named by its
            // position, so index 4 under a four-column header is called "5".
            const std::string column =
                c < expected.front().size() ? expected.front()[c] : std::to_string(c + 1);
            refuse(r == 0 ? "the header \"" + column + "\" does not come back."
                          : "the value of \"" + column + "\" in row " + std::to_string(r) +
                                " does not come back.");
        }
        // Surplus cells are refused even when blank, unlike missing ones.
        if (read[r].size() > expected[r].size()) {
            refuse("row " + std::to_string(r) + " holds more cells than were written.");
        }
    }
}

void checkCSV(const std::string& subject, std::string_view data, const TableRecords& records)
{
    const auto parsed = readRecords(data, U',');
    if (parsed.isOverBudget || parsed.endsInQuotes) {
        refuseFile(subject, "its quotation marks do not close.");
    }
    auto read = parsed.records;
    removeByteOrderMarks(read);
    // The writer ends every record with a line break, which the reader may give as a last,
    // empty record.
    if (!read.empty() && read.size() == records.size() + 1 && isBlankRecord(read.back())) {
        // Dropped only when there is exactly one record too many, so a blank record that was
        // really written stays and is compared.
        read.pop_back();
    }
    // The expected records are compared as given, so this conversion has to happen on the read
    // side, header included.
    for (auto& record : read) {
        for (auto& cell : record) {
            cell = BatchFormEngine::cellFromSpreadsheetSafe(cell);
        }
    }
    compareRecords(subject, records, read, Carrier::csv);
}

} // namespace

void checkCSVReadsBack(std::string_view fileName, std::string_view data,
                       const TableRecords& records)
{
    checkCSV("The recovered data in " + std::string(fileName), data, records);
}

// Compares the first sheet only, with each cell reduced to its stringValue, so cell types play no
// part in the result.
void checkXLSXReadsBack(std::string_view fileName, std::string_view data,
                        const TableRecords& records)
{
    SpreadsheetImportResult result;
    try {
        result = XLSXWorkbookReader::read(data, std::string(fileName));
    } catch (const std::exception& error) {
        refuse(fileName, error.what());
    }
    if (result.workbook.sheets.empty()) {
        refuse(fileName, "it holds no sheet.");
    }
    std::vector<std::vector<std::string>> read;
    for (const auto& row : result.workbook.sheets.front().rows) {
        std::vector<std::string> cells;
        for (const auto& cell : row) {
            cells.push_back(cell.stringValue());
        }
        read.push_back(std::move(cells));
    }
    compareRecords("The recovered data in " + std::string(fileName), records, read, Carrier::xlsx);
}

// Rows are paired by position once their counts agree. Each written column must be present with
// its value, so a column lost together with an empty value is refused here, where the table check
// would accept a missing trailing cell.
void checkJSONReadsBack(std::string_view fileName, std::string_view data,
                        const BatchRecoveryResult& result)
{
    BatchRecoveryResult read;
    try {
        read = JsonText::parse(data).get<BatchRecoveryResult>();
    } catch (const std::exception& error) {
        refuse(fileName, error.what());
    }
    if (read.rows.size() != result.rows.size()) {
        refuse(fileName, "it holds " + std::to_string(read.rows.size()) + " records where " +
                             std::to_string(result.rows.size()) + " were written.");
    }
    for (std::size_t r = 0; r < result.rows.size(); ++r) {
        for (const auto& [column, value] : result.rows[r].values) {
            const auto found = read.rows[r].values.find(Text::wellFormedUtf8(column));
            if (found == read.rows[r].values.end() ||
                found->second != Text::wellFormedUtf8(value)) {
                // Records count from 1 because there is no header among them; in compareRecords
                // the header is 0, so r is printed as it is.
                refuse(fileName, "the value of \"" + Text::wellFormedUtf8(column) +
                                     "\" in record " + std::to_string(r + 1) +
                                     " does not come back.");
            }
        }
    }
}

// Both sides end as Json made by the same conversion from BatchGenerationResult, so they differ by
// content and not by how the file is laid out.
void checkGenerationReportReadsBack(std::string_view fileName, std::string_view data,
                                    const BatchGenerationResult& result)
{
    const std::string subject = "The report " + std::string(fileName);
    Json written = Json(result);
    Json read;
    try {
        read = JsonText::parse(data);
        // Decoded as a result, so that a report our own reader refuses never passes.
        read = Json(read.get<BatchGenerationResult>());
    } catch (const std::exception& error) {
        refuseFile(subject, error.what());
    }
    if (read == written) {
        return;
    }
    const Json& readRows = read["rows"];
    const Json& writtenRows = written["rows"];
    // Finds the first differing row so that it can be named by its own rowNumber. If the written
    // rows all match, the difference lies elsewhere, for example in the other members or in extra
    // rows, and the last refusal reports it.
    for (std::size_t r = 0; r < writtenRows.size(); ++r) {
        if (r >= readRows.size() || readRows[r] != writtenRows[r]) {
            refuseFile(subject,
                       "row " + std::to_string(result.rows[r].rowNumber) + " does not come back.");
        }
    }
    refuseFile(subject, "its summary does not come back.");
}

void checkReportCSVReadsBack(std::string_view fileName, std::string_view data,
                             const TableRecords& records)
{
    checkCSV("The report " + std::string(fileName), data, records);
}

void checkZipReadsBack(std::string_view fileName, std::string_view archive,
                       std::span<const Zip::WriteEntry> entries)
{
    const std::string subject = "The package " + std::string(fileName);
    // Names and pointers refer into entries and are not copies. If a name occurs twice, emplace
    // keeps the first.
    std::map<std::string_view, const Zip::WriteEntry*> expected;
    std::uint64_t totalBytes = 0;
    for (const Zip::WriteEntry& entry : entries) {
        expected.emplace(entry.name, &entry);
        totalBytes += entry.data.size();
    }
    try {
        // The run's own archive holds what the run made: the outside readers' size limits
        // would refuse a large batch that was written whole.
        Zip::Limits limits;
        limits.maximumEntries = std::max(limits.maximumEntries, entries.size());
        limits.maximumTotalBytes = std::max(limits.maximumTotalBytes, totalBytes);
        limits.rejectUnsafeNames = true;
        limits.verifyCrc = true;
        const Zip::Reader reader(archive, {"OrvaneAIForms.ZipPackageWriter", "ZIP", "A"}, limits);
        std::set<std::string_view> seen;
        for (const Zip::Entry& entry : reader.entries()) {
            const auto found = expected.find(entry.name);
            // insert gives false for a name already seen, so an entry stored twice is refused even
            // when both copies match.
            if (found == expected.end() || !seen.insert(entry.name).second) {
                refuseFile(subject, "it holds an entry \"" + Text::wellFormedUtf8(entry.name) +
                                        "\" that was not packed once.");
            }
            const std::string& bytes = found->second->data;
            // Size and checksum are compared first; the entry's bytes are read out only when both
            // agree.
            if (entry.uncompressedSize != bytes.size() || entry.crc32 != Zip::crc32(bytes) ||
                reader.read(entry) != bytes) {
                refuseFile(subject, "the entry \"" + entry.name + "\" does not come back.");
            }
        }
        for (const auto& [name, entry] : expected) {
            if (!seen.contains(name)) {
                refuseFile(subject, "the file \"" + std::string(name) + "\" is missing from it.");
            }
        }
    } catch (const Error& error) {
        // Refusals from the loops above are thrown inside this try and already carry the subject;
        // wrapping them again would repeat it. Other errors, such as the reader's own, get that
        // wording here.
        if (error.domain() == batchErrorDomain) {
            throw;
        }
        refuseFile(subject, error.what());
    }
}

} // namespace orvane::batch::detail
