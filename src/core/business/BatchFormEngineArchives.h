#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/batch/BatchPackageContents.h"
#include "core/batchdata/BatchDataTable.h"
#include "core/batchdata/BatchFieldMapping.h"
#include "core/batchdata/BatchGenerationResult.h"
#include "core/batchdata/BatchRecoveryResult.h"
#include "core/batchdata/BatchTemplateKind.h"
#include "core/business/BusinessPackageArchive.h"
#include "core/business/BusinessPackageManifest.h"
#include "core/business/BusinessWizardTask.h"

namespace orvane {

// The batch engine's business packages. They live beside the package archive because the archive
// reads tables through the batch engine; what goes into a package is decided in the batch folder
// (BatchPackageContents.h). Each throws the contents' errors ("No generated forms were available
// for packaging.", "Recovery could not preserve an exact mapping for every selected column."),
// file errors and the archive's own, unchanged.
namespace BatchFormEngine {

// The verified package of a finished generation run, read from its output folder. `table` may be
// null (no data members then). Both package makers ask `shouldCancel` before each record's
// members and while the archive is written, and stop with CancelledError when it answers true.
std::string generationArchiveData(const BatchGenerationResult& result,
                                  std::span<const BatchFieldMapping> mappings,
                                  const std::string& templateFingerprint,
                                  const std::optional<std::string>& formID,
                                  BatchTemplateKind templateKind, BusinessDataLayout dataLayout,
                                  const BatchDataTable* table,
                                  const std::optional<BusinessPackageExtensions>& packageExtensions,
                                  const BusinessPackageArchive::OnPhase& onArchivePhase = {},
                                  const BusinessPackageArchive::ShouldCancel& shouldCancel = {});

// The verified package of a recovery; `selectedColumns` empty means every column.
std::string recoveryArchiveData(
    const BatchRecoveryResult& result, std::span<const std::string> selectedColumns,
    const std::map<std::string, std::string>& displayNames, const std::string& templateFingerprint,
    BatchTemplateKind templateKind, BusinessDataLayout dataLayout, bool includeUTF8BOM,
    const std::optional<BusinessPackageExtensions>& packageExtensions,
    const std::optional<std::string>& templateData, std::string_view templateFileName,
    const BusinessPackageArchive::OnPhase& onArchivePhase = {},
    const BusinessPackageArchive::ShouldCancel& shouldCancel = {});

// The same packages without extensions, written atomically to `destination` (its missing parent
// folders created).
void writeGenerationArchive(const BatchGenerationResult& result,
                            std::span<const BatchFieldMapping> mappings,
                            const std::string& templateFingerprint,
                            const std::optional<std::string>& formID,
                            BatchTemplateKind templateKind, BusinessDataLayout dataLayout,
                            const BatchDataTable* table, const std::filesystem::path& destination,
                            const BusinessPackageArchive::OnPhase& onArchivePhase = {});
void writeRecoveryArchive(const BatchRecoveryResult& result,
                          std::span<const std::string> selectedColumns,
                          const std::map<std::string, std::string>& displayNames,
                          const std::string& templateFingerprint, BatchTemplateKind templateKind,
                          BusinessDataLayout dataLayout, bool includeUTF8BOM,
                          const std::optional<std::string>& templateData,
                          std::string_view templateFileName,
                          const std::filesystem::path& destination,
                          const BusinessPackageArchive::OnPhase& onArchivePhase = {});

} // namespace BatchFormEngine

} // namespace orvane
