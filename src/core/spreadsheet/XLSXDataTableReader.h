#pragma once

#include <filesystem>

#include "core/batchdata/BatchDataTable.h"

// The XLSX entry of batch data import: the workbook reader first; the fallback reader only when
// the workbook reader fails on the archive or its XML.
namespace orvane::XLSXDataTableReader {

// Throws the workbook reader's error, or the fallback's error when the fallback ran and failed.
BatchDataTable load(const std::filesystem::path& url);

} // namespace orvane::XLSXDataTableReader
