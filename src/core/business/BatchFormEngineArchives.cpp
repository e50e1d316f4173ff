/*
 * Packs the outcome of a generation or recovery run into a business package, either returned as
 * bytes or written to a path. Every route first has the batch engine build the package contents,
 * then derives the manifest and the column mapping from them, and passes these with the files to
 * the archive code. The helpers keep the two forms of each task alike, so a change to the manifest
 * or mapping reaches all four entry points.
 */
#include "core/business/BatchFormEngineArchives.h"

#include <chrono>

namespace orvane {

namespace {

// Combines what the caller chose (task, template, layout, extensions) with what the finished
// contents report (form ID, record count, file names). It can therefore run only after the
// contents have been built.
BusinessPackageManifest manifestFor(const BatchPackageContents& contents, BusinessWizardTask task,
                                    const std::string& templateFingerprint,
                                    BatchTemplateKind templateKind, BusinessDataLayout dataLayout,
                                    const std::optional<BusinessPackageExtensions>& extensions)
{
    BusinessPackageManifest manifest;
    manifest.task = task;
    // The time of packing, not the generatedAt or recoveredAt of the run. Packing the same result
    // twice gives two different manifests.
    manifest.createdAt = std::chrono::system_clock::now();
    manifest.templateFingerprint = templateFingerprint;
    manifest.formID = contents.formID;
    manifest.templateKind = templateKind;
    manifest.dataLayout = dataLayout;
    manifest.recordCount = contents.recordCount;
    manifest.primaryDataFile = contents.primaryDataFile;
    manifest.reportFile = contents.reportFile;
    // These three values are constants and are not derived from the contents, so they must be
    // changed together with the code that writes the CSV. Only the byte order mark varies, and its
    // flag comes from the contents.
    manifest.csvEncoding = "utf-8";
    manifest.csvDelimiter = ",";
    manifest.csvLineEnding = "crlf";
    manifest.csvHasUTF8BOM = contents.csvHasUTF8BOM;
    manifest.extensions = extensions;
    return manifest;
}

// Carries the same fingerprint as the manifest, because both are given the caller's value. Columns
// keep the order of the contents, and contents without columns give an empty list.
BusinessColumnMappingFile mappingFor(const BatchPackageContents& contents,
                                     const std::string& templateFingerprint)
{
    BusinessColumnMappingFile mapping;
    mapping.templateFingerprint = templateFingerprint;
    for (const BatchPackageColumn& column : contents.columns) {
        // A positional initialiser: the order must follow the members of the mapping file's column
        // type.
        mapping.columns.push_back(
            {column.column, column.fieldID, column.fieldName, column.displayName, column.note});
    }
    return mapping;
}

// Used by both generation routes, so that the bytes and the written file start from the same
// contents. The table is passed on as a pointer and is not read here.
BatchPackageContents generationContents(const BatchGenerationResult& result,
                                        std::span<const BatchFieldMapping> mappings,
                                        const std::string& templateFingerprint,
                                        const std::optional<std::string>& formID,
                                        BusinessDataLayout dataLayout, const BatchDataTable* table,
                                        const BusinessPackageArchive::ShouldCancel& shouldCancel)
{
    // The engine takes the layout as a yes or no: only oneRecordPerFile gives true, and any other
    // layout gives false.
    return BatchFormEngine::generationPackageContents(
        result, mappings, templateFingerprint, formID, table,
        dataLayout == BusinessDataLayout::oneRecordPerFile, shouldCancel);
}

// The recovery counterpart. It takes no form ID argument, since the manifest reads that from the
// contents, but it does take the byte order mark choice and the optional template data with its
// file name.
BatchPackageContents
recoveryContents(const BatchRecoveryResult& result, std::span<const std::string> selectedColumns,
                 const std::map<std::string, std::string>& displayNames,
                 const std::string& templateFingerprint, BatchTemplateKind templateKind,
                 BusinessDataLayout dataLayout, bool includeUTF8BOM,
                 const std::optional<std::string>& templateData, std::string_view templateFileName,
                 const BusinessPackageArchive::ShouldCancel& shouldCancel)
{
    return BatchFormEngine::recoveryPackageContents(
        result, selectedColumns, displayNames, templateFingerprint, templateKind,
        dataLayout == BusinessDataLayout::oneRecordPerFile, includeUTF8BOM, templateData,
        templateFileName, shouldCancel);
}

} // namespace

namespace BatchFormEngine {

std::string generationArchiveData(const BatchGenerationResult& result,
                                  std::span<const BatchFieldMapping> mappings,
                                  const std::string& templateFingerprint,
                                  const std::optional<std::string>& formID,
                                  BatchTemplateKind templateKind, BusinessDataLayout dataLayout,
                                  const BatchDataTable* table,
                                  const std::optional<BusinessPackageExtensions>& packageExtensions,
                                  const BusinessPackageArchive::OnPhase& onArchivePhase,
                                  const BusinessPackageArchive::ShouldCancel& shouldCancel)
{
    // The contents must stay alive through the archive call, which takes its files from them, and
    // are built once so that manifest, mapping and files describe the same package.
    const BatchPackageContents contents = generationContents(
        result, mappings, templateFingerprint, formID, dataLayout, table, shouldCancel);
    // The same cancel callback goes to both stages, building the contents and archiving them, so a
    // request can be noticed in either. The phase callback is given only to the archiving stage.
    return BusinessPackageArchive::archiveData(
        manifestFor(contents, BusinessWizardTask::generate, templateFingerprint, templateKind,
                    dataLayout, packageExtensions),
        mappingFor(contents, templateFingerprint), contents.files, onArchivePhase, shouldCancel);
}

// Follows the same steps as generationArchiveData, but marks the manifest as a recover task and
// lets the caller choose the columns, their display names and the byte order mark.
std::string recoveryArchiveData(
    const BatchRecoveryResult& result, std::span<const std::string> selectedColumns,
    const std::map<std::string, std::string>& displayNames, const std::string& templateFingerprint,
    BatchTemplateKind templateKind, BusinessDataLayout dataLayout, bool includeUTF8BOM,
    const std::optional<BusinessPackageExtensions>& packageExtensions,
    const std::optional<std::string>& templateData, std::string_view templateFileName,
    const BusinessPackageArchive::OnPhase& onArchivePhase,
    const BusinessPackageArchive::ShouldCancel& shouldCancel)
{
    const BatchPackageContents contents =
        recoveryContents(result, selectedColumns, displayNames, templateFingerprint, templateKind,
                         dataLayout, includeUTF8BOM, templateData, templateFileName, shouldCancel);
    return BusinessPackageArchive::archiveData(
        manifestFor(contents, BusinessWizardTask::recover, templateFingerprint, templateKind,
                    dataLayout, packageExtensions),
        mappingFor(contents, templateFingerprint), contents.files, onArchivePhase, shouldCancel);
}

// Writes to the destination instead of returning the bytes. Unlike generationArchiveData it takes
// neither extensions nor a cancel callback, so callers that need either must use that function.
void writeGenerationArchive(const BatchGenerationResult& result,
                            std::span<const BatchFieldMapping> mappings,
                            const std::string& templateFingerprint,
                            const std::optional<std::string>& formID,
                            BatchTemplateKind templateKind, BusinessDataLayout dataLayout,
                            const BatchDataTable* table, const std::filesystem::path& destination,
                            const BusinessPackageArchive::OnPhase& onArchivePhase)
{
    // The trailing {} is a default-constructed cancel callback, because this route has none to
    // pass on.
    const BatchPackageContents contents =
        generationContents(result, mappings, templateFingerprint, formID, dataLayout, table, {});
    BusinessPackageArchive::write(
        manifestFor(contents, BusinessWizardTask::generate, templateFingerprint, templateKind,
                    dataLayout, std::nullopt),
        mappingFor(contents, templateFingerprint), contents.files, destination, onArchivePhase);
}

// The file-writing form of recovery. The contents are complete before the destination is handed
// over, so an error while building them is raised before the archive code receives the path.
void writeRecoveryArchive(
    const BatchRecoveryResult& result, std::span<const std::string> selectedColumns,
    const std::map<std::string, std::string>& displayNames, const std::string& templateFingerprint,
    BatchTemplateKind templateKind, BusinessDataLayout dataLayout, bool includeUTF8BOM,
    const std::optional<std::string>& templateData, std::string_view templateFileName,
    const std::filesystem::path& destination, const BusinessPackageArchive::OnPhase& onArchivePhase)
{
    const BatchPackageContents contents =
        recoveryContents(result, selectedColumns, displayNames, templateFingerprint, templateKind,
                         dataLayout, includeUTF8BOM, templateData, templateFileName, {});
    // The manifest gets std::nullopt for its extensions, so a package written here records none,
    // whereas recoveryArchiveData records those it is given.
    BusinessPackageArchive::write(
        manifestFor(contents, BusinessWizardTask::recover, templateFingerprint, templateKind,
                    dataLayout, std::nullopt),
        mappingFor(contents, templateFingerprint), contents.files, destination, onArchivePhase);
}

} // namespace BatchFormEngine

} // namespace orvane
