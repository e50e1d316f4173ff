#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/spreadsheet/SpreadsheetWorkbookExport.h"

// Writes data templates and data members as XLSX: the sheets "Data", "Field Guide" and the hidden
// "_FormsMapping", in exactly eight deflated entries. Stateless; safe on any thread.
namespace orvane::XLSXWorkbookWriter {

constexpr std::string_view errorDomain = "OrvaneDesk.XLSXWriter";
constexpr std::string_view exampleRowStatusHeader = "Example status";
constexpr std::string_view exampleRowMarker =
    "EXAMPLE ONLY - change any sample value to import this row";
// The hidden sheet that carries the template's mapping.
constexpr std::string_view mappingSheetName = "_FormsMapping";
constexpr std::string_view exampleFingerprintPrefix = "__ORVANE_DESK_EXAMPLE_FINGERPRINT__=";

// Replaces the destination through a temporary file beside it; creates a missing parent folder.
// Throws "An exported workbook requires at least one Data column." before touching the disk,
// or the file error.
void write(const SpreadsheetWorkbookExport& workbook, const std::filesystem::path& url,
           std::chrono::system_clock::time_point modified = std::chrono::system_clock::now());
// The archive bytes that write() stores.
std::string archiveData(const SpreadsheetWorkbookExport& workbook,
                        std::chrono::system_clock::time_point modified);

// 64 lower-case hexadecimal digits over the trimmed, non-empty headers and their values.
std::string exampleRowFingerprint(const std::vector<std::string>& headers,
                                  const std::vector<std::string>& values);

// The text of one worksheet part, on one line.
std::string worksheetXML(const std::vector<std::vector<std::string>>& rows, bool wideStatusColumn);

} // namespace orvane::XLSXWorkbookWriter
