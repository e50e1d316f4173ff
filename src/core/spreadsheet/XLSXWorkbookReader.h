#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/batchdata/BatchDataTable.h"
#include "core/common/Error.h"
#include "core/spreadsheet/SpreadsheetWorkbookModel.h"

// Reads XLSX workbooks within SpreadsheetLimits. Worksheets and shared strings are streamed, so
// a sheet's XML is never held whole. Stateless; safe on any thread.
namespace orvane::XLSXWorkbookReader {

constexpr std::string_view errorDomain = "OrvaneDesk.XLSX";

// A failure of the archive or of its XML, as opposed to a limit or a choice of sheet or header
// row: the only failures after which the fallback reader may try the file.
class ArchiveFailure : public Error {
  public:
    using Error::Error;
};

// Throws orvane::Error of domain "OrvaneDesk.XLSX" (ArchiveFailure where the file is damaged),
// or the file error when the file cannot be read.
SpreadsheetImportResult read(const std::filesystem::path& url);
// The file's bytes within the size limit; throws like read.
std::string workbookBytes(const std::filesystem::path& url);
// The same over bytes already read (a workbook's whole file).
SpreadsheetImportResult read(std::string_view bytes, const std::string& sourceName);

// One sheet as a data table: the header row found or given (a sheet row number from 1), the
// template's example row and status column dropped, header names made unique. The table's
// warnings are the reader's for that sheet, each sentence once.
BatchDataTable loadDataTable(const std::filesystem::path& url,
                             const std::optional<std::string>& sheetName = std::nullopt,
                             const std::optional<long long>& headerRow = std::nullopt);
BatchDataTable loadDataTable(std::string_view bytes, const std::string& sourceName,
                             const std::optional<std::string>& sheetName = std::nullopt,
                             const std::optional<long long>& headerRow = std::nullopt);

// Joins the count and the message of a warning repeated more often than the reader lists.
constexpr std::string_view repeatedWarningsSentence = " more warnings like this were not listed: ";

// "$B$12" gives 12; none for "B" or "B12:C".
std::optional<long long> rowNumber(std::string_view reference);

} // namespace orvane::XLSXWorkbookReader
