#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/batchdata/BatchDataTable.h"
#include "core/batchdata/BatchFieldMapping.h"
#include "core/batchdata/BatchGenerationResult.h"
#include "core/batchdata/BatchRecoveryResult.h"
#include "core/batchdata/BatchTemplateKind.h"

namespace orvane {

// One data column bound to one template field, as the package's mapping file lists it.
struct BatchPackageColumn {
    std::string column;
    std::string fieldID;
    std::string fieldName;
    std::string displayName;
    std::string note;

    bool operator==(const BatchPackageColumn&) const = default;
};

// What goes into a business package besides the archive's own manifest and mapping members: the
// members by path and the run-dependent manifest values. The package archive wraps them.
struct BatchPackageContents {
    std::map<std::string, std::string> files;
    std::vector<BatchPackageColumn> columns;
    std::int64_t recordCount = 0;
    std::optional<std::string> formID;
    std::optional<std::string> primaryDataFile;
    std::string reportFile;
    bool csvHasUTF8BOM = false;

    bool operator==(const BatchPackageContents&) const = default;
};

namespace BatchFormEngine {

// The generated forms ("forms/…"), the run's reports, the merged PDF and, with a table, its CSV
// and XLSX copies (and one pair per record with `oneRecordPerFile`). Throws "No generated forms
// were available for packaging." when no form was written, and file errors for unreadable files.
// `shouldCancel` is asked before each record's members; when it answers true the contents are
// dropped with CancelledError (so in recoveryPackageContents too).
BatchPackageContents generationPackageContents(const BatchGenerationResult& result,
                                               std::span<const BatchFieldMapping> mappings,
                                               const std::string& templateFingerprint,
                                               const std::optional<std::string>& formID,
                                               const BatchDataTable* table, bool oneRecordPerFile,
                                               const std::function<bool()>& shouldCancel = {});

// The chosen columns (all when empty) as CSV and XLSX, the full result as JSON and CSV, and the
// template with a README when its bytes are given. Throws "Recovery could not preserve an exact
// mapping for every selected column." when a chosen column has no recovered field.
BatchPackageContents recoveryPackageContents(
    const BatchRecoveryResult& result, std::span<const std::string> selectedColumns,
    const std::map<std::string, std::string>& displayNames, const std::string& templateFingerprint,
    BatchTemplateKind templateKind, bool oneRecordPerFile, bool includeUTF8BOM,
    const std::optional<std::string>& templateData, std::string_view templateFileName,
    const std::function<bool()>& shouldCancel = {});

// A recovery as loose files in `folder` (created when missing): the chosen columns in the given
// order (none when the list is empty) as "recovered-data.csv" and ".xlsx", the full result in
// "raw/", and a README. Stops at the first failure and throws it; files written before stay.
void writeRecoveryPackage(const BatchRecoveryResult& result,
                          std::span<const std::string> selectedColumns,
                          const std::map<std::string, std::string>& displayNames,
                          const std::filesystem::path& folder);

// Workbook bytes with the mapping embedded and a field guide made from it; nothing touches disk.
std::string temporaryXLSXData(const std::vector<std::string>& headers,
                              const std::vector<std::vector<std::string>>& rows,
                              std::span<const BatchPackageColumn> columns,
                              const std::string& templateFingerprint);

// The last path component with ".." and "/" made "_", trimmed; "template.pdf" or
// "template.docx" when nothing is left.
std::string sanitizedRecoveryTemplateName(std::string_view name, BatchTemplateKind kind);

} // namespace BatchFormEngine

} // namespace orvane
