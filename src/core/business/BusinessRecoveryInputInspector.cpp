/*
 * Finds the completed PDFs behind one chosen path. load picks the branch: a folder is walked, a
 * ZIP is unpacked into a scratch folder, and a single PDF is returned directly. The first two sort
 * their finds with the same text comparison and pass them through makeImport, which enforces the
 * count limits. PDFs are recognised by file name extension, not by content.
 */
#include "core/business/BusinessRecoveryInputInspector.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "core/business/detail/PackageZip.h"
#include "core/business/detail/ScratchFolder.h"
#include "core/common/Error.h"
#include "core/common/Text.h"

namespace orvane::BusinessRecoveryInputInspector {

namespace {

namespace fs = std::filesystem;
namespace zip = business::detail;

// All errors raised here share code 1, so the sentence is what tells them apart.
Error inputError(const std::string& sentence)
{
    return Error(std::string(errorDomain), 1, sentence);
}

bool isPDFName(const fs::path& path)
{
    // Lower-casing lets "Form.PDF" through. A file named just ".pdf" has no extension for
    // std::filesystem and is refused.
    return Text::lowercased(path.extension().string()) == ".pdf";
}

BusinessRecoveryPDFImport makeImport(std::vector<fs::path> urls,
                                     std::optional<fs::path> temporaryRoot)
{
    if (urls.empty()) {
        throw inputError("No completed PDF files were found.");
    }
    // Exactly 10,000 files are still accepted; 10,001 are not.
    if (urls.size() > maximumPDFCount) {
        throw inputError("Too many completed PDF files were selected.");
    }
    return {std::move(urls), std::move(temporaryRoot)};
}

// Every PDF below the folder. A folder that cannot be read is skipped and the walk goes on with
// the others; hidden entries and symbolic links are left out.
std::vector<fs::path> pdfsBelow(const fs::path& folder)
{
    std::vector<fs::path> found;
    std::vector<fs::path> pending{folder};
    // The list can grow to 10,001 paths, one past the limit, and that extra one is what makes
    // makeImport refuse the folder.
    while (!pending.empty() && found.size() <= maximumPDFCount) {
        // The path is moved out before pop_back destroys its slot. Folders are visited last in,
        // first out, which the final sort hides from callers.
        const fs::path current = std::move(pending.back());
        pending.pop_back();
        std::error_code error;
        fs::directory_iterator entries(current, error);
        for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
            const fs::path& path = entries->path();
            // Applies to folders too, so nothing below a hidden folder is looked at.
            if (path.filename().string().starts_with(".")) {
                continue;
            }
            std::error_code statusError;
            // Does not follow links, so a link to a parent folder cannot send the walk round in a
            // circle.
            const fs::file_status status = entries->symlink_status(statusError);
            if (statusError) {
                continue;
            }
            if (fs::is_directory(status)) {
                pending.push_back(path);
            } else if (fs::is_regular_file(status) && isPDFName(path)) {
                found.push_back(path);
            }
            // The walk can outgrow any useful import; past the limit the count alone matters.
            if (found.size() > maximumPDFCount) {
                break;
            }
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return Text::less(a.string(), b.string());
    });
    return found;
}

BusinessRecoveryPDFImport loadArchive(const fs::path& archivePath, const fs::path& temporaryFolder)
{
    const zip::ZipArchiveReader reader = zip::ZipArchiveReader::open(archivePath);
    // The pointers refer to the reader's own entries, so the reader must outlive this list.
    std::vector<const zip::ZipEntryInfo*> chosen;
    for (const zip::ZipEntryInfo& entry : reader.entries()) {
        // Other entries are passed over rather than refused: a ZIP with two PDFs and a text file
        // yields the two PDFs.
        if (entry.isRegularFile && isPDFName(fs::path(entry.name))) {
            chosen.push_back(&entry);
        }
    }
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const zip::ZipEntryInfo* a, const zip::ZipEntryInfo* b) {
                         return Text::less(a->name, b->name);
                     });
    // Both count checks come before the scratch folder is made, so a refusal here leaves nothing
    // on disk.
    if (chosen.empty()) {
        throw inputError("The ZIP does not contain any completed PDF files.");
    }
    if (chosen.size() > maximumPDFCount) {
        throw inputError("The ZIP contains too many PDF files and was not opened.");
    }
    zip::ScratchFolder folder(temporaryFolder, "OrvaneDesk-RecoveryInput-");
    zip::ExpansionBudget budget;
    std::vector<fs::path> extracted;
    // Each entry is checked just before it is extracted. If the third is refused, two files are
    // already on disk and go with the scratch folder. The one budget spans the loop, while the
    // ratio is judged entry by entry.
    for (const zip::ZipEntryInfo* entry : chosen) {
        if (entry->name.starts_with("/") || zip::hasParentComponent(entry->name)) {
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
    BusinessRecoveryPDFImport result = makeImport(std::move(extracted), folder.path());
    // Must stay after the last step that can throw; until then the scratch folder is still due for
    // removal. From here on the caller owns it through temporaryRoot.
    folder.keep();
    return result;
}

} // namespace

BusinessRecoveryPDFImport load(const std::filesystem::path& location,
                               const std::filesystem::path& temporaryFolder)
{
    std::error_code error;
    // A trailing "/" counts as a folder without asking the disk, so a missing "forms/" ends as an
    // empty walk and the error that no PDFs were found. This test comes before the extensions, so
    // a folder named "forms.zip" is walked.
    if (location.string().ends_with("/") || fs::is_directory(location, error)) {
        return makeImport(pdfsBelow(location), std::nullopt);
    }
    const std::string extension = Text::lowercased(location.extension().string());
    if (extension == ".zip") {
        return loadArchive(location, temporaryFolder);
    }
    if (extension == ".pdf") {
        // No temporary root, so the caller has nothing to clean up.
        return {{location}, std::nullopt};
    }
    throw inputError(
        "Choose completed PDF files, a folder containing PDFs, or a ZIP containing PDFs.");
}

} // namespace orvane::BusinessRecoveryInputInspector
