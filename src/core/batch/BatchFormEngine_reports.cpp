#include "core/batch/BatchFormEngine.h"

#include <algorithm>
#include <system_error>

#include "core/batch/ZipPackageWriter.h"
#include "core/batch/detail/RecoveredTableCheck.h"
#include "core/common/Cancelled.h"
#include "core/common/FileIO.h"
#include "core/common/Json.h"
#include "core/common/Text.h"
#include "core/common/Zip.h"
#include "core/spreadsheet/SpreadsheetWorkbookExport.h"
#include "core/spreadsheet/XLSXWorkbookWriter.h"

namespace orvane {

namespace {

// A cell that begins with a mark joining what stands before it (a combining mark) or ends with
// one joining what follows (a prepended mark) would make one character of it and the delimiter
// beside it; quoted, the reader takes its quotation marks byte by byte.
bool joinsItsNeighbours(std::string_view cell)
{
    if (cell.empty() || (static_cast<unsigned char>(cell.front()) < 0x80 &&
                         static_cast<unsigned char>(cell.back()) < 0x80)) {
        return false;
    }
    const auto characters = Text::graphemes("," + std::string(cell) + ",");
    return characters.front() != "," || characters.back() != ",";
}

// What a spreadsheet takes for the start of a formula (or a command, for a tab or CR).
bool startsFormula(std::string_view cell)
{
    const std::size_t first = cell.find_first_not_of('\'');
    return first != std::string_view::npos &&
           std::string_view("=+-@\t\r").find(cell[first]) != std::string_view::npos;
}

void appendEscaped(std::string_view text, std::string& out)
{
    const std::string safe = BatchFormEngine::spreadsheetSafeCell(Text::wellFormedUtf8(text));
    const std::string_view cell = safe;
    // A lone carriage return is quoted too, so no reader takes it for the end of a record.
    if (cell.find_first_of(",\"\n\r") == std::string_view::npos && !joinsItsNeighbours(cell)) {
        out += cell;
        return;
    }
    out += '"';
    for (const char c : cell) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

} // namespace

namespace BatchFormEngine {

std::string spreadsheetSafeCell(std::string_view cell)
{
    return startsFormula(cell) ? "'" + std::string(cell) : std::string(cell);
}

std::string cellFromSpreadsheetSafe(std::string_view cell)
{
    return cell.size() > 1 && cell.front() == '\'' && startsFormula(cell.substr(1))
               ? std::string(cell.substr(1))
               : std::string(cell);
}

std::string csvData(const std::vector<std::vector<std::string>>& records, bool includeUTF8BOM)
{
    std::string out = includeUTF8BOM ? "\xEF\xBB\xBF" : "";
    for (const auto& record : records) {
        for (std::size_t i = 0; i < record.size(); ++i) {
            if (i > 0) {
                out += ',';
            }
            appendEscaped(record[i], out);
        }
        out += "\r\n";
    }
    return out;
}

void writeReports(const BatchGenerationResult& result, const std::filesystem::path& directory)
{
    // Each report is read back from the disk before the run may say it is done.
    const std::string json = JsonText::write(Json(result));
    FileIO::writeOutput(directory / "batch-report.json", json);
    batch::detail::checkGenerationReportReadsBack(
        "batch-report.json", FileIO::readFile(directory / "batch-report.json"), result);

    std::vector<std::vector<std::string>> records{
        {"row", "status", "output", "errors", "warnings", "message"}};
    for (const BatchRowResult& row : result.rows) {
        records.push_back({std::to_string(row.rowNumber),
                           std::string(BatchRowStatuses::rawValue(row.status)),
                           row.outputFileName.value_or(""), std::to_string(row.errorCount()),
                           std::to_string(row.warningCount()), row.message.value_or("")});
    }
    FileIO::writeOutput(directory / "batch-report.csv", csvData(records, false));
    batch::detail::checkReportCSVReadsBack(
        "batch-report.csv", FileIO::readFile(directory / "batch-report.csv"), records);
}

void writeBatchSourceXLSX(const BatchDataTable& table, const std::filesystem::path& directory)
{
    SpreadsheetWorkbookExport workbook;
    workbook.headers = table.headers;
    for (const auto& row : table.rows) {
        std::vector<std::string> cells;
        cells.reserve(table.headers.size());
        for (const std::string& header : table.headers) {
            cells.push_back(row.text(header));
        }
        workbook.rows.push_back(std::move(cells));
    }
    XLSXWorkbookWriter::write(workbook, directory / "source-data.xlsx");
}

} // namespace BatchFormEngine

namespace ZipPackageWriter {

void writeDirectoryContents(const std::filesystem::path& directory,
                            const std::filesystem::path& destination,
                            const std::function<bool()>& shouldCancel)
{
    namespace fs = std::filesystem;
    const std::string destinationName = destination.filename().string();
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator entries(directory, error);
    if (error) {
        throw FileIO::error(FileIOError::readFailed, directory, error);
    }
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".") || name == destinationName) {
            continue;
        }
        std::error_code statusError;
        // Links are not followed: only files that live in the folder itself are packed.
        if (entry.is_symlink(statusError) || !entry.is_regular_file(statusError) || statusError) {
            continue;
        }
        names.push_back(name);
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return Text::less(a, b); });

    std::vector<Zip::WriteEntry> zipEntries;
    zipEntries.reserve(names.size());
    for (const std::string& name : names) {
        stopIfCancelled(shouldCancel);
        zipEntries.push_back({name, FileIO::readFile(directory / name), Zip::Method::stored, {}});
    }
    const std::string archive =
        Zip::write(zipEntries, {"OrvaneAIForms.ZipPackageWriter", "ZIP", "A"});
    stopIfCancelled(shouldCancel);
    FileIO::writeOutput(destination, archive);
    try {
        batch::detail::checkZipReadsBack(destinationName, FileIO::readFile(destination),
                                         zipEntries);
    } catch (const Error&) {
        // An archive that does not hold what was packed is not left for the user to hand on.
        std::error_code ignored;
        std::filesystem::remove(destination, ignored);
        throw;
    }
}

} // namespace ZipPackageWriter

} // namespace orvane
