#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/batchdata/BatchDataTable.h"
#include "core/spreadsheet/SpreadsheetWorkbookModel.h"

// A second, self-contained way to read an XLSX data table: its own walk of the archive and
// regular expressions over the sheet the workbook reader would pick (hidden sheets only when no
// visible one holds a value). Cell values only: no styles, dates, merged cells or example rows.
// Bounded as every reader of outside ZIP data is.
namespace orvane::LegacyXLSXDataTableReader {

constexpr std::string_view errorDomain = "OrvaneAIForms.XLSXDataTableReader";
constexpr std::string_view zipErrorDomain = "OrvaneAIForms.XLSXZipReader";

// Over the bytes the workbook reader was given. Throws errors of "OrvaneAIForms.XLSXZipReader"
// for the archive, or of "OrvaneAIForms.XLSXDataTableReader" for a workbook without a worksheet
// or a header row.
BatchDataTable load(std::string_view archive, std::string sourceName);

std::string firstWorksheetXML(const std::map<std::string, std::string>& entries);
// Each shared string once; cells that show one refer to it.
using SharedStrings = std::vector<std::shared_ptr<const std::string>>;

SharedStrings parseSharedStrings(const std::optional<std::string>& bytes);
std::vector<std::vector<SpreadsheetCellValue>> parseRows(std::string_view sheetXML,
                                                         const SharedStrings& sharedStrings);
SpreadsheetCellValue cellValue(std::string_view cell, const SharedStrings& sharedStrings);
std::size_t columnIndexFromCellReference(std::string_view reference);

} // namespace orvane::LegacyXLSXDataTableReader
