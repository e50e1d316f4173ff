#pragma once

#include "core/batchdata/BatchGenerationResult.h"
#include "core/batchdata/BatchRecoveryResult.h"
#include "core/common/Zip.h"

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Reading a recovered table back with the program's own readers before the run is reported done:
// a file no reader of ours can open, or one that does not give every value back in its place,
// is a failed run, never a completed one.
namespace orvane::batch::detail {

using TableRecords = std::vector<std::vector<std::string>>;

// The records of the recovered CSV: the header (record_id, source_file, errors, warnings and the
// columns by their display names), then one record per recovered row.
TableRecords recoveredRecords(const BatchRecoveryResult& result,
                              std::span<const std::string> columns,
                              const std::map<std::string, std::string>& displayNames);

// Each throws batchError naming the file and the first problem: the reader's own sentence, a
// record count or the cell (row and column header) that does not come back.
void checkCSVReadsBack(std::string_view fileName, std::string_view data,
                       const TableRecords& records);
// `records` holds the header as its first record, as in the CSV.
void checkXLSXReadsBack(std::string_view fileName, std::string_view data,
                        const TableRecords& records);
void checkJSONReadsBack(std::string_view fileName, std::string_view data,
                        const BatchRecoveryResult& result);

// A generation run's reports, each throwing batchError naming the report and the first row or
// part that does not come back. The CSV report's `records` hold its header first.
void checkGenerationReportReadsBack(std::string_view fileName, std::string_view data,
                                    const BatchGenerationResult& result);
void checkReportCSVReadsBack(std::string_view fileName, std::string_view data,
                             const TableRecords& records);

// A ZIP the run wrote: opened with the program's own reader, every entry's CRC-32 checked, and
// every file packed listed once with its size and bytes, nothing more. Throws batchError naming
// the archive and the first entry that does not come back.
void checkZipReadsBack(std::string_view fileName, std::string_view archive,
                       std::span<const Zip::WriteEntry> entries);

} // namespace orvane::batch::detail
