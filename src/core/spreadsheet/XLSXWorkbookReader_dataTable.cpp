/*
 * Turns one sheet of a read workbook into a table of named columns and records. Both loading
 * functions read the workbook and hand the result to tableOf, which settles the header row first,
 * since the columns and the data rows depend on it. The columns are then chosen from the header
 * and the rows below it, and that choice serves both to recognise example rows and to copy cells.
 * Rows are looked at in place, so the read result must outlive these steps. Sheet row numbers
 * count from 1, while indexes into rows and columns count from 0.
 */
#include "core/spreadsheet/XLSXWorkbookReader.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <span>

#include "core/common/Text.h"
#include "core/spreadsheet/XLSXWorkbookWriter.h"
#include "core/spreadsheet/detail/XlsxCells.h"

namespace orvane::XLSXWorkbookReader {
namespace {

constexpr std::string_view olderExampleMarker = "__ORVANE_DESK_EXAMPLE_ROW__";

// Throws a plain Error and not ArchiveFailure, because a wrong choice of sheet or header row is no
// reason to try the fallback reader.
[[noreturn]] void fail(const std::string& sentence)
{
    throw Error(std::string(errorDomain), 1, sentence);
}

using Row = std::vector<SpreadsheetCellValue>;

// A row may be shorter than the sheet is wide, so a column past its end reads as empty text. The
// result is a view and must not outlive the row.
std::string_view cellText(const Row& row, std::size_t column)
{
    return column < row.size() ? row[column].textView() : std::string_view();
}

// A row without cells counts as blank, since all_of holds for an empty range.
bool isBlankRow(const Row& row)
{
    return std::all_of(row.begin(), row.end(), [](const SpreadsheetCellValue& cell) {
        return Text::isBlank(cell.textView());
    });
}

// A range without a colon is a single cell and serves as both ends. "A5:C7" contains rows 5 to 7;
// an end without a readable row number gives false.
bool mergedRangeContainsRow(std::string_view range, long long row)
{
    const std::size_t colon = range.find(':');
    const std::string_view first = range.substr(0, colon);
    const std::string_view last = colon == std::string_view::npos ? first : range.substr(colon + 1);
    const auto top = rowNumber(first);
    const auto bottom = rowNumber(last);
    return top && bottom && *top <= row && row <= *bottom;
}

// Names are compared in lower case but keep their own spelling: "Name", "name" and "" become
// "Name", "name 2" and "Column 3". The number in "Column 3" is the place among the headers passed
// in, not the sheet's column.
std::vector<std::string> normalizedHeaders(const std::vector<std::string>& headers)
{
    std::set<std::string> taken;
    std::vector<std::string> names;
    // The next suffix to try for each name, so that many equal names are numbered in one pass.
    std::map<std::string, int> nextSuffix;
    for (std::size_t k = 0; k < headers.size(); ++k) {
        std::string base = Text::trimmedOfWhiteSpaceAndLineBreaks(headers[k]);
        if (base.empty()) {
            base = "Column " + std::to_string(k + 1);
        }
        std::string candidate = base;
        std::string key = Text::lowercased(candidate);
        // A numbered name can itself be taken, so each candidate is tested: "A", "A 2", "A" gives
        // "A 3" for the last. The suffix is a reference into the map, so the next equal name
        // carries on from there.
        if (taken.contains(key)) {
            int& suffix = nextSuffix.try_emplace(key, 2).first->second;
            do {
                candidate = base + " " + std::to_string(suffix++);
                key = Text::lowercased(candidate);
            } while (taken.contains(key));
        }
        taken.insert(std::move(key));
        names.push_back(std::move(candidate));
    }
    return names;
}

// Each of the sheet's warnings once, in the order found: a table is not the place for one
// sentence per dropped cell, nor for the reader's count of those not listed.
std::vector<std::string> sheetWarnings(const std::vector<SpreadsheetImportDiagnostic>& diagnostics,
                                       const std::string& sheetName)
{
    std::vector<std::string> warnings;
    std::set<std::string_view> seen;
    for (const SpreadsheetImportDiagnostic& diagnostic : diagnostics) {
        // The insert stands last, so that only messages passing the other tests enter the set.
        // Placed earlier, a sentence from another sheet would hide the same one from this sheet.
        if (diagnostic.sheetName == sheetName &&
            diagnostic.message.find(repeatedWarningsSentence) == std::string::npos &&
            seen.insert(diagnostic.message).second) {
            warnings.push_back(diagnostic.message);
        }
    }
    return warnings;
}

// The row holding the column names: the one asked for, or the first that is not blank. A row that
// is part of a merged title over several rows is refused.
std::size_t headerRowIndex(const SpreadsheetSheet& sheet, const std::optional<long long>& headerRow)
{
    const auto& rows = sheet.rows;
    // Searched even when a header row was asked for, so that a wholly blank sheet gets its own
    // message and not one about the row number.
    const auto firstNonBlank = std::find_if_not(rows.begin(), rows.end(), isBlankRow);
    if (firstNonBlank == rows.end()) {
        fail("The selected worksheet does not contain a header row.");
    }
    std::size_t headerIndex = static_cast<std::size_t>(firstNonBlank - rows.begin());
    if (headerRow) {
        const long long n = *headerRow;
        if (n < 1 || n > static_cast<long long>(rows.size())) {
            fail("Header row " + std::to_string(n) + " is outside the selected worksheet.");
        }
        if (isBlankRow(rows[static_cast<std::size_t>(n - 1)])) {
            fail("Header row " + std::to_string(n) +
                 " is empty. Choose a row containing column names.");
        }
        headerIndex = static_cast<std::size_t>(n - 1);
    }
    // Back to the numbering from 1 that merged ranges use: index 2 is row 3.
    const long long h = static_cast<long long>(headerIndex) + 1;
    for (const std::string& range : sheet.mergedRanges) {
        const std::size_t colon = range.find(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 == range.size()) {
            continue;
        }
        const auto top = rowNumber(std::string_view(range).substr(0, colon));
        const auto bottom = rowNumber(std::string_view(range).substr(colon + 1));
        // A merge within one row, such as "A1:C1", is allowed. "A1:C2" refuses both row 1 and row
        // 2, also when the row was found and not asked for.
        if (top && bottom && *top != *bottom && mergedRangeContainsRow(range, h)) {
            fail("Header row " + std::to_string(h) +
                 " participates in a merged multi-row title. Choose a simple unmerged header row "
                 "in Advanced import options.");
        }
    }
    return headerIndex;
}

// Which columns of the sheet become the table's: every column but the example-row marks, and
// blank-headed columns only where some data cell holds text.
struct SheetColumns {
    // Refers to the caller's row, which must outlive this object.
    const Row& header;
    std::size_t width = 0;
    std::optional<std::size_t> statusColumn;
    std::vector<std::size_t> kept;
    std::vector<std::string> keptHeaders;

    SheetColumns(const Row& headerRow, std::span<const Row> dataRows) : header(headerRow)
    {
        // Rows differ in length, so the width is that of the longest one, the header included.
        width = header.size();
        for (const Row& row : dataRows) {
            width = std::max(width, row.size());
        }
        std::optional<std::size_t> olderMarkerColumn;
        for (std::size_t column = 0; column < width; ++column) {
            if (!olderMarkerColumn && isBlankHeader(column) &&
                std::any_of(dataRows.begin(), dataRows.end(), [&](const Row& row) {
                    return cellText(row, column) == olderExampleMarker;
                })) {
                olderMarkerColumn = column;
            }
            if (!statusColumn && headerText(column) == XLSXWorkbookWriter::exampleRowStatusHeader) {
                statusColumn = column;
            }
        }
        for (std::size_t column = 0; column < width; ++column) {
            // An empty optional equals no column number, so nothing is skipped when a mark was not
            // found.
            if (column == olderMarkerColumn || column == statusColumn) {
                continue;
            }
            // A column kept without a header gets its "Column N" name later, in normalizedHeaders.
            // Cells holding just the older marker do not count as text here.
            if (!isBlankHeader(column) ||
                std::any_of(dataRows.begin(), dataRows.end(), [&](const Row& row) {
                    const std::string text =
                        Text::trimmedOfWhiteSpaceAndLineBreaks(cellText(row, column));
                    return !text.empty() && text != olderExampleMarker;
                })) {
                kept.push_back(column);
            }
        }
        // The headers stay as the sheet has them, because isExampleRow passes them to the
        // fingerprint. Entry k belongs to sheet column kept[k].
        for (std::size_t column : kept) {
            keptHeaders.push_back(headerText(column));
        }
    }

    std::string headerText(std::size_t column) const
    {
        return std::string(cellText(header, column));
    }
    bool isBlankHeader(std::size_t column) const { return Text::isBlank(cellText(header, column)); }
};

// An example row the template writer put in: one marked by the older marker, one whose status
// cell carries the fingerprint of its own cells, or one whose kept cells match the workbook's
// recorded example fingerprint.
bool isExampleRow(const Row& row, const SheetColumns& columns,
                  const std::optional<std::string>& exampleRowFingerprint)
{
    if (std::any_of(row.begin(), row.end(), [](const SpreadsheetCellValue& cell) {
            return cell.textView() == olderExampleMarker;
        })) {
        return true;
    }
    // The status cell reads as the marker, a space and the fingerprint in square brackets, so an
    // ending of " [ab12]" stores "ab12".
    const std::string statusPrefix = std::string(XLSXWorkbookWriter::exampleRowMarker) + " [";
    const std::string status =
        columns.statusColumn ? std::string(cellText(row, *columns.statusColumn)) : std::string();
    if (columns.statusColumn && status.starts_with(statusPrefix) && status.ends_with("]") &&
        status.size() > statusPrefix.size()) {
        const std::string stored =
            status.substr(statusPrefix.size(), status.size() - statusPrefix.size() - 1);
        std::vector<std::string> headers;
        std::vector<std::string> values;
        for (std::size_t column = 0; column < columns.width; ++column) {
            if (column != columns.statusColumn) {
                headers.push_back(columns.headerText(column));
                values.push_back(Text::trimmedOfWhiteSpaceAndLineBreaks(cellText(row, column)));
            }
        }
        // This answer is final for a row with such a status cell: if its cells no longer give the
        // stored fingerprint, it is kept as data and the workbook's fingerprint is not tried.
        return XLSXWorkbookWriter::exampleRowFingerprint(headers, values) == stored;
    }
    // Needs no mark in the row itself. Here only the kept columns count, while the status
    // fingerprint above takes in every column but its own.
    if (exampleRowFingerprint) {
        std::vector<std::string> values;
        for (std::size_t column : columns.kept) {
            values.push_back(Text::trimmedOfWhiteSpaceAndLineBreaks(cellText(row, column)));
        }
        return XLSXWorkbookWriter::exampleRowFingerprint(columns.keptHeaders, values) ==
               *exampleRowFingerprint;
    }
    return false;
}

BatchDataTable tableOf(const SpreadsheetImportResult& imported,
                       const std::optional<std::string>& sheetName,
                       const std::optional<long long>& headerRow)
{
    const SpreadsheetSheet* sheet = imported.workbook.find(sheetName);
    if (sheet == nullptr) {
        fail("This workbook has no non-empty data sheet. Choose a worksheet that contains a header "
             "row and data rows.");
    }
    const auto& rows = sheet->rows;
    const std::size_t headerIndex = headerRowIndex(*sheet, headerRow);
    // With the header at index 2, the data starts at index 3, which is sheet row 4. A header in
    // the last row gives an empty span, and so a table without records.
    const std::span<const Row> dataRows(rows.begin() + static_cast<std::ptrdiff_t>(headerIndex) + 1,
                                        rows.end());
    const SheetColumns columns(rows[headerIndex], dataRows);

    BatchDataTable table;
    table.sourceName = imported.workbook.sourceName;
    table.headers = normalizedHeaders(columns.keptHeaders);
    // All records share this one set of columns, so it is built after the names are final.
    const auto tableColumns = std::make_shared<const BatchDataColumns>(table.headers);
    const SpreadsheetCellValue none;
    for (const Row& row : dataRows) {
        if (isBlankRow(row) ||
            isExampleRow(row, columns, imported.workbook.exampleRowFingerprint)) {
            continue;
        }
        BatchDataRow& record = table.rows.emplace_back(tableColumns);
        // The table's column k and the sheet's column differ once a column was dropped: with kept
        // columns 0 and 2, sheet column 2 fills field 1.
        for (std::size_t k = 0; k < columns.kept.size(); ++k) {
            const std::size_t column = columns.kept[k];
            spreadsheet::detail::setTrimmedCell(record, k,
                                                column < row.size() ? row[column] : none);
        }
    }
    // Uses the name of the sheet found, as the requested name may be absent.
    table.warnings = sheetWarnings(imported.diagnostics, sheet->name);
    return table;
}

} // namespace

BatchDataTable loadDataTable(const std::filesystem::path& url,
                             const std::optional<std::string>& sheetName,
                             const std::optional<long long>& headerRow)
{
    // The read result is a temporary that lives until tableOf returns, which covers the references
    // into its rows.
    return tableOf(read(url), sheetName, headerRow);
}

BatchDataTable loadDataTable(std::string_view bytes, const std::string& sourceName,
                             const std::optional<std::string>& sheetName,
                             const std::optional<long long>& headerRow)
{
    return tableOf(read(bytes, sourceName), sheetName, headerRow);
}

} // namespace orvane::XLSXWorkbookReader
