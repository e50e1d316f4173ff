/*
 * Merges data files that hold one record each into a single table. A folder is listed and a ZIP is
 * checked and unpacked, and both routes end in the overload that takes a list of files, which
 * filters, sorts, loads and compares them. The order after sorting decides both the row order and
 * which file's headers the others must match. A file that does not fit makes the whole import
 * fail, so no partial table is returned.
 */
#include "core/business/BusinessInputInspector.h"

#include <algorithm>
#include <system_error>

#include "core/batch/BatchFormEngine.h"
#include "core/business/detail/PackageZip.h"
#include "core/business/detail/ScratchFolder.h"
#include "core/common/Error.h"
#include "core/common/Text.h"

namespace orvane::BusinessInputInspector {

namespace {

namespace fs = std::filesystem;
namespace zip = business::detail;

Error inputError(const std::string& sentence)
{
    return Error(std::string(errorDomain), 1, sentence);
}

// Looks at the last extension only and ignores case: "A.CSV" is accepted, "a.csv.bak" is not.
bool isSupportedPath(std::string_view path)
{
    const std::string extension =
        Text::lowercased(fs::path(std::string(path)).extension().string());
    return extension == ".csv" || extension == ".tsv" || extension == ".txt" ||
           extension == ".xlsx";
}

bool isSafe(std::string_view path)
{
    return !path.starts_with("/") && !zip::hasParentComponent(path);
}

BusinessDataImport loadFromArchive(const fs::path& archivePath, const fs::path& temporaryFolder)
{
    // The pointers collected in `chosen` refer to entries owned by the reader, so the reader has
    // to outlive them.
    const zip::ZipArchiveReader reader = zip::ZipArchiveReader::open(archivePath);
    std::vector<const zip::ZipEntryInfo*> chosen;
    for (const zip::ZipEntryInfo& entry : reader.entries()) {
        if (entry.isRegularFile && isSupportedPath(entry.name)) {
            chosen.push_back(&entry);
        }
    }
    if (chosen.empty()) {
        throw inputError("The ZIP does not contain CSV, TSV, TXT, or XLSX data files.");
    }
    // The limit counts the data files that were chosen. Other members, such as pictures, are
    // neither counted nor extracted.
    if (chosen.size() > Zip::SystemLimits::maximumEntries) {
        throw inputError("The ZIP contains too many files and was not opened.");
    }
    // Must stay alive until the load in the return statement is done, because the extracted files
    // are read from it there.
    const zip::ScratchFolder folder(temporaryFolder, "OrvaneDesk-OneRecord-");
    zip::ExpansionBudget budget;
    std::vector<fs::path> extracted;
    // Each entry is checked just before it is extracted, so earlier files may already be on disk
    // when a later one is refused; the scratch folder's removal takes them away. The budget is
    // shared by all chosen entries.
    for (const zip::ZipEntryInfo* entry : chosen) {
        if (!isSafe(entry->name)) {
            throw inputError("The ZIP contains an unsafe path and was not opened.");
        }
        if (zip::compressionRatio(*entry) > Zip::SystemLimits::maximumRatio) {
            throw inputError(
                "The ZIP contains a file with an unsafe compression ratio and was not opened.");
        }
        if (!budget.admit(entry->size)) {
            throw inputError("The ZIP expands beyond the supported package size.");
        }
        extracted.push_back(zip::extractTo(reader, *entry, folder.path()));
    }
    // The table is named after the ZIP, not after the scratch folder.
    return loadOneRecordFiles(extracted, archivePath.filename().string());
}

} // namespace

BusinessDataImport loadOneRecordFiles(const std::filesystem::path& location,
                                      const std::filesystem::path& temporaryFolder)
{
    std::error_code error;
    // A trailing "/" counts as a folder even if nothing exists there, so a missing folder is
    // reported as unreadable and not as a wrong choice of file.
    const bool isFolder = location.string().ends_with("/") || fs::is_directory(location, error);
    if (isFolder) {
        std::vector<fs::path> files;
        fs::directory_iterator entries(location, error);
        // A failed increment ends the loop with `error` set, and the check after the loop then
        // throws, so a half-read listing is never used.
        for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
            const std::string name = entries->path().filename().string();
            if (!name.starts_with(".") && isSupportedPath(name)) {
                files.push_back(entries->path());
            }
        }
        if (error) {
            throw Error("OrvaneDesk.FileIO", 1,
                        "The folder \"" + location.string() + "\" could not be read (" +
                            error.message() + ").");
        }
        // A folder given with a trailing "/" has an empty last component.
        std::string folderName = location.filename().string();
        // For "/data/people/" the parent path is "/data/people", which gives "people".
        if (folderName.empty()) {
            folderName = location.parent_path().filename().string();
        }
        return loadOneRecordFiles(files, folderName);
    }
    if (Text::lowercased(location.extension().string()) == ".zip") {
        return loadFromArchive(location, temporaryFolder);
    }
    throw inputError("Choose a folder or ZIP containing one-row CSV, TSV, TXT, or XLSX files.");
}

BusinessDataImport loadOneRecordFiles(std::span<const std::filesystem::path> files,
                                      std::string_view sourceName)
{
    std::vector<fs::path> supported;
    for (const fs::path& file : files) {
        if (isSupportedPath(file.filename().string())) {
            supported.push_back(file);
        }
    }
    // Only file names are compared, not folders, so two files of the same name from different
    // folders keep the order they were given in.
    std::stable_sort(supported.begin(), supported.end(), [](const fs::path& a, const fs::path& b) {
        return Text::less(a.filename().string(), b.filename().string());
    });
    if (supported.empty()) {
        throw inputError("No CSV, TSV, TXT, or XLSX data files were found.");
    }
    std::vector<BatchDataTable> tables;
    for (const fs::path& file : supported) {
        // Keeps tables[i] in step with supported[i]; the loop below relies on that to name the
        // file at fault.
        tables.push_back(BatchFormEngine::loadDelimitedFile(file));
    }
    BusinessDataImport result;
    result.table.sourceName = std::string(sourceName);
    // With a.csv, b.csv and c.csv, the headers of a.csv become the reference. If a.csv is the odd
    // one out, the error therefore names b.csv.
    result.table.headers = tables.front().headers;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const std::string name = supported[i].filename().string();
        if (tables[i].headers != result.table.headers) {
            throw inputError(name +
                             " has different headers. Every one-person file must use the same "
                             "table shape.");
        }
        // A file with headers only (0 records) is refused just like one with 2. This check also
        // has to come before front() below.
        if (tables[i].rowCount() != 1) {
            throw inputError(name + " has " + std::to_string(tables[i].rowCount()) +
                             " records. One-person files must contain exactly one data row.");
        }
        // The row and its file name are added together, so sourceFiles[i] names the origin of row
        // i.
        result.table.rows.push_back(std::move(tables[i].rows.front()));
        result.sourceFiles.push_back(name);
    }
    return result;
}

} // namespace orvane::BusinessInputInspector
