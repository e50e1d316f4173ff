#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/batchdata/BatchDataTable.h"
#include "core/spreadsheet/SpreadsheetWorkbookModel.h"

// Cell-reference arithmetic and Excel serial dates shared by the XLSX readers.
namespace orvane::spreadsheet::detail {

enum class ExcelDateSystem { system1900, system1904 };

// Upper-cased letters as base 26 with A = 1; saturates instead of overflowing; 0 without letters.
std::uint64_t columnIndex(std::string_view letters);
// The leading letters of a reference ("AB" of "AB12").
std::string_view columnLetters(std::string_view reference);
// 0 gives "A", 26 gives "AA".
std::string columnName(std::size_t zeroBasedColumn);
// "2023-03-15" for whole serials, "2023-03-15T06:00:00.000Z" otherwise; none when the raw text
// is not wholly a finite number.
std::optional<std::string> stableExcelDate(const std::optional<std::string>& raw,
                                           ExcelDateSystem system);

// Cell text carries characters XML would change (a carriage return becomes a line feed) as
// "_xHHHH_", a UTF-16 code unit in hexadecimal; a literal "_xHHHH_" is written "_x005F_xHHHH_".
std::string decodedCellText(std::string_view text);
// The escape above for a carriage return and for literal escapes; XML's own escaping comes after.
std::string encodedCellText(std::string_view text);

// Puts the cell's trimmed text into the record; a shared string is referred to, not copied.
void setTrimmedCell(BatchDataRow& record, std::size_t column, const SpreadsheetCellValue& cell);

} // namespace orvane::spreadsheet::detail
