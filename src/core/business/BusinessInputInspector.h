#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/batchdata/BatchDataTable.h"
#include "core/business/BusinessWizardTask.h"

namespace orvane {

// One-record files merged into one table, one row per file.
struct BusinessDataImport {
    BatchDataTable table;
    BusinessDataLayout layout = BusinessDataLayout::oneRecordPerFile;
    std::vector<std::string> sourceFiles; // file names in row order

    bool operator==(const BusinessDataImport&) const = default;
};

// Turns a folder or ZIP of one-person data files (CSV, TSV, TXT, XLSX; a header row and exactly
// one data row each) into one table. Stateless; safe on any thread. Own errors: domain
// "OrvaneDesk.BusinessInput", code 1; file, ZIP and data-file errors pass through.
namespace BusinessInputInspector {

constexpr std::string_view errorDomain = "OrvaneDesk.BusinessInput";

// A folder (its direct, visible entries) or a ZIP. A ZIP is unpacked into a new folder inside
// `temporaryFolder`, which is removed again on every path.
BusinessDataImport loadOneRecordFiles(const std::filesystem::path& location,
                                      const std::filesystem::path& temporaryFolder);
// Supported files only, sorted by file name (scalar order, case-sensitive, stable).
BusinessDataImport loadOneRecordFiles(std::span<const std::filesystem::path> files,
                                      std::string_view sourceName);

} // namespace BusinessInputInspector

} // namespace orvane
