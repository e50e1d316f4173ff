#include "core/batch/detail/RecoveredTableCheck.h"

#include "core/batch/BatchFormEngine.h"
#include "core/batch/detail/DelimitedText.h"
#include "core/batchdata/BatchError.h"
#include "core/common/Json.h"
#include "core/common/Text.h"
#include "core/spreadsheet/XLSXWorkbookReader.h"

#include <exception>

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
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 && c != '\t' && c != '\n' && c != '\r';
        });
    }
    return text;
}

[[noreturn]] void refuse(std::string_view fileName, const std::string& reason)
{
    throw batchError("The recovered data in " + std::string(fileName) +
                     " could not be read back: " + reason);
}

// Record 0 is the header; a value is named by its record and its column's header.
void compareRecords(std::string_view fileName, const TableRecords& expected,
                    const std::vector<std::vector<std::string>>& read, Carrier carrier)
{
    if (read.size() != expected.size()) {
        refuse(fileName, "it holds " + std::to_string(read.size()) + " rows where " +
                             std::to_string(expected.size()) + " were written.");
    }
    for (std::size_t r = 0; r < expected.size(); ++r) {
        for (std::size_t c = 0; c < expected[r].size(); ++c) {
            const std::string& got = c < read[r].size() ? read[r][c] : std::string();
            if (got == carried(expected[r][c], carrier)) {
                continue;
            }
            const std::string column =
                c < expected.front().size() ? expected.front()[c] : std::to_string(c + 1);
            refuse(fileName, r == 0 ? "the header \"" + column + "\" does not come back."
                                    : "the value of \"" + column + "\" in row " +
                                          std::to_string(r) + " does not come back.");
        }
        if (read[r].size() > expected[r].size()) {
            refuse(fileName, "row " + std::to_string(r) + " holds more cells than were written.");
        }
    }
}

} // namespace

void checkCSVReadsBack(std::string_view fileName, std::string_view data,
                       const TableRecords& records)
{
    const auto parsed = readRecords(data, U',');
    if (parsed.isOverBudget || parsed.endsInQuotes) {
        refuse(fileName, "its quotation marks do not close.");
    }
    auto read = parsed.records;
    removeByteOrderMarks(read);
    // The writer ends every record with a line break, which the reader may give as a last,
    // empty record.
    if (!read.empty() && read.size() == records.size() + 1 && isBlankRecord(read.back())) {
        read.pop_back();
    }
    for (auto& record : read) {
        for (auto& cell : record) {
            cell = BatchFormEngine::cellFromSpreadsheetSafe(cell);
        }
    }
    compareRecords(fileName, records, read, Carrier::csv);
}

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
    compareRecords(fileName, records, read, Carrier::xlsx);
}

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
                refuse(fileName, "the value of \"" + Text::wellFormedUtf8(column) +
                                     "\" in record " + std::to_string(r + 1) +
                                     " does not come back.");
            }
        }
    }
}

} // namespace orvane::batch::detail
