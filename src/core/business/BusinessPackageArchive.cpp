/*
 * Builds, verifies and reads the ZIP packages of business runs, and turns a verified package into
 * a data table or into field mappings for a template. Writing and reading share one checker,
 * readArchive: archiveData passes its own finished bytes through it before returning them, and the
 * read functions and verifyPrepared use it too. The checker needs the manifest before anything
 * else, because the manifest names the mapping file and lists the digests. The mapping functions
 * at the end yield mappings only when the saved mapping fits the template exactly.
 */
#include "core/business/BusinessPackageArchive.h"

#include <set>
#include <unordered_map>

#include "core/batch/BatchFormEngine.h"
#include "core/business/detail/PackageZip.h"
#include "core/common/Cancelled.h"
#include "core/common/FileIO.h"
#include "core/common/Hashing.h"
#include "core/common/Text.h"
#include "core/common/TextEncoding.h"
#include "core/common/Uuid.h"
#include "core/docx/DocxFormEngine.h"

namespace orvane::BusinessPackageArchive {

namespace {

namespace zip = business::detail;

Error packageError(const std::string& sentence)
{
    return Error(std::string(errorDomain), 1, sentence);
}

// JSON nested deeper than this is refused before parsing, which would take memory and time in
// proportion to its depth times its size.
constexpr std::size_t maximumJsonDepth = 64;

Json packageJson(std::string_view text, const std::string& name)
{
    // Depth 64 is still read; 65 is refused.
    if (JsonText::nestingDepth(text) > maximumJsonDepth) {
        throw packageError("The package file " + name + " is nested more than " +
                           std::to_string(maximumJsonDepth) + " levels deep and was not read.");
    }
    return JsonText::parse(text);
}

// Measured from the inflated bytes, to be compared with what the manifest lists for the same path.
struct Digest {
    std::int64_t byteCount = 0;
    std::string sha256;
};

// Every declared size is checked before anything is inflated. With `keepFiles` off (the writer's
// read-back) only the two JSON files are kept and every other member is hashed and dropped, so
// verifying never holds the package twice. The entry count guards against outside ZIPs; a package
// this program wrote holds a batch's files plus its manifest, mapping and reports, so a batch of
// 10,000 records passes that count, and its own read-back leaves the count out.
BusinessPackageContents readArchive(const zip::ZipArchiveReader& reader, bool keepFiles,
                                    bool countEntries = true, const ShouldCancel& shouldCancel = {})
{
    const auto& entries = reader.entries();
    // Folder entries count towards this limit, although both loops below skip them.
    if (countEntries && entries.size() > Zip::SystemLimits::maximumEntries) {
        throw packageError("The ZIP contains too many files and was not opened.");
    }
    zip::ExpansionBudget budget;
    const zip::ZipEntryInfo* manifestEntry = nullptr;
    // This pass uses only the sizes and names in the ZIP's entry list. It must finish before the
    // first read below, so that one bad entry refuses the package before any member is inflated.
    for (const zip::ZipEntryInfo& entry : entries) {
        if (!entry.isRegularFile) {
            continue;
        }
        if (isUnsafePath(entry.name)) {
            throw packageError("The ZIP contains an unsafe path and was not opened.");
        }
        if (zip::compressionRatio(entry) > Zip::SystemLimits::maximumRatio) {
            throw packageError(
                "The ZIP contains a file with an unsafe compression ratio and was not opened.");
        }
        if (!budget.admit(entry.size)) {
            throw packageError("The ZIP expands beyond the supported package size.");
        }
        if (entry.name == "manifest.json") {
            manifestEntry = &entry;
        }
    }
    if (manifestEntry == nullptr) {
        throw packageError("This ZIP is not a Orvane Desk package.");
    }
    BusinessPackageContents contents;
    // The manifest is inflated here and once more in the loop below, where it is hashed and kept
    // like the other entries.
    contents.manifest =
        packageJson(reader.read(*manifestEntry), "manifest.json").get<BusinessPackageManifest>();
    // Checked before the mapping name and the member list are used, since their meaning depends on
    // the version.
    if (contents.manifest.schemaVersion != 1) {
        throw packageError("This package uses an unsupported version.");
    }

    std::map<std::string, Digest> digests;
    std::map<std::string, std::string> files;
    for (const zip::ZipEntryInfo& entry : entries) {
        if (!entry.isRegularFile) {
            continue;
        }
        stopIfCancelled(shouldCancel);
        std::string bytes = reader.read(entry);
        // The size and hash must be taken before `bytes` is moved into `files` below.
        digests[entry.name] = {static_cast<std::int64_t>(bytes.size()), Hashing::sha256Hex(bytes)};
        // The mapping file is kept even when `keepFiles` is off, because the lookup after the loop
        // needs it in both modes.
        if (keepFiles || entry.name == "manifest.json" ||
            entry.name == contents.manifest.mappingFile) {
            files[entry.name] = std::move(bytes);
        }
    }
    const auto mappingEntry = files.find(contents.manifest.mappingFile);
    if (mappingEntry == files.end()) {
        throw packageError("The package mapping file is missing.");
    }
    contents.mapping =
        packageJson(mappingEntry->second, mappingEntry->first).get<BusinessColumnMappingFile>();
    // Goes by the manifest's list: a listed path that is absent from the ZIP fails just like one
    // with a different size or hash. Entries the manifest does not list are not compared with
    // anything.
    for (const BusinessPackageMember& member : contents.manifest.members) {
        const auto found = digests.find(member.path);
        if (found == digests.end() || found->second.byteCount != member.byteCount ||
            found->second.sha256 != member.sha256) {
            throw packageError("The package checksum verification failed for " + member.path + ".");
        }
    }
    contents.files = std::move(files);
    return contents;
}

} // namespace

bool isUnsafePath(std::string_view path)
{
    return path.empty() || path.starts_with("/") || path.starts_with("~") ||
           zip::hasParentComponent(path);
}

std::string archiveData(BusinessPackageManifest manifest, const BusinessColumnMappingFile& mapping,
                        const std::map<std::string, std::string>& files, const OnPhase& onPhase,
                        const ShouldCancel& shouldCancel)
{
    // Covers the caller's files only. The mapping file's own name is checked when the finished
    // archive is read back.
    for (const auto& [path, bytes] : files) {
        if (isUnsafePath(path)) {
            throw packageError("The package contains an unsafe path.");
        }
    }
    // Both files are produced below; a caller's file under either name would be replaced in
    // `members` without notice.
    if (files.contains(manifest.mappingFile) || files.contains("manifest.json")) {
        throw packageError("Package content must not override manifest.json or mapping.json.");
    }
    // Views into the caller's bytes: a package of many large members is not copied.
    std::map<std::string, std::string_view> members(files.begin(), files.end());
    // `members` holds only views, so this string and `manifestBytes` must stay alive until the
    // archive has been written.
    const std::string mappingBytes = JsonText::write(Json(mapping));
    members[manifest.mappingFile] = mappingBytes;
    // The manifest is this function's own copy, so the caller's list stays as it was. The map is
    // ordered by path, which gives the list its order: "data.csv" comes before "mapping.json".
    manifest.members.clear();
    for (const auto& [path, bytes] : members) {
        stopIfCancelled(shouldCancel);
        manifest.members.push_back(
            {path, Hashing::sha256Hex(bytes), static_cast<std::int64_t>(bytes.size())});
    }
    // Written after the list is complete and added to `members` only then, so the manifest has no
    // entry for itself; its digest would depend on its own text.
    const std::string manifestBytes = JsonText::write(Json(manifest));
    members["manifest.json"] = manifestBytes;

    if (onPhase) {
        onPhase(WritePhase::packaging);
    }
    const std::string archive =
        zip::writeDeflatedArchive({members.begin(), members.end()}, shouldCancel);
    if (onPhase) {
        onPhase(WritePhase::verifying);
    }
    // The result is dropped on purpose: only an exception matters here, and it keeps the
    // unverified bytes from being returned.
    readArchive(zip::ZipArchiveReader::fromBytes(archive), false, false, shouldCancel);
    // Reported before the bytes are returned, so when called from `write` this phase comes before
    // the destination is touched.
    if (onPhase) {
        onPhase(WritePhase::finalizing);
    }
    return archive;
}

void write(const BusinessPackageManifest& manifest, const BusinessColumnMappingFile& mapping,
           const std::map<std::string, std::string>& files,
           const std::filesystem::path& destination, const OnPhase& onPhase,
           const ShouldCancel& shouldCancel)
{
    // Building and verifying come first, so a failed or cancelled package does not even create the
    // destination's folder.
    const std::string bytes = archiveData(manifest, mapping, files, onPhase, shouldCancel);
    // The user's own folder: created when missing, its mode left as it is.
    std::error_code error;
    std::filesystem::create_directories(destination.parent_path(), error);
    if (error) {
        throw Error("OrvaneDesk.FileIO", 4,
                    "The folder \"" + destination.parent_path().string() +
                        "\" could not be created (" + error.message() + ").");
    }
    FileIO::writeOutput(destination, bytes);
}

BusinessPackageContents read(const std::filesystem::path& path)
{
    // Archives from outside go through with the entry limit on and every file kept.
    return readArchive(zip::ZipArchiveReader::open(path), true);
}

BusinessPackageContents read(std::string_view archiveBytes)
{
    return readArchive(zip::ZipArchiveReader::fromBytes(archiveBytes), true);
}

void verifyPrepared(std::string_view archiveBytes)
{
    readArchive(zip::ZipArchiveReader::fromBytes(archiveBytes), false, false);
}

BatchDataTable dataTable(const BusinessPackageContents& contents,
                         const std::filesystem::path& temporaryFolder)
{
    const auto& primary = contents.manifest.primaryDataFile;
    // A manifest without a primary file and one that names a file not in the package both end as
    // end() and give the same error.
    const auto found = primary ? contents.files.find(*primary) : contents.files.end();
    if (found == contents.files.end()) {
        throw packageError("The package does not contain its primary data file.");
    }
    const std::string lowered = Text::lowercased(*primary);
    // The lower-case copy serves only to test the ending; the parser receives the path as the
    // manifest spells it.
    if (lowered.ends_with(".csv")) {
        if (!Text::isValidUtf8(found->second)) {
            throw packageError("The package CSV could not be decoded as UTF-8.");
        }
        return BatchFormEngine::parseDelimitedText(found->second, *primary, U',');
    }
    if (!lowered.ends_with(".xlsx")) {
        throw packageError("The package primary data file must be CSV or XLSX for direct import.");
    }
    // The fresh UUID keeps parallel imports in one folder from overwriting each other. Only the
    // last path component is used, so "data/people.xlsx" needs no subfolder and the name still
    // ends in ".xlsx".
    const std::filesystem::path workbook =
        temporaryFolder / ("OrvaneDesk-Package-" + Uuid::generate() + "-" +
                           std::filesystem::path(*primary).filename().string());
    // Set up before the file is written, so it also clears up after a failed write or load. The
    // error_code overload keeps the destructor from throwing, for instance when the file was never
    // created. It holds a reference, so `workbook` must be declared first.
    struct Remover {
        const std::filesystem::path& path;
        ~Remover()
        {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } remover{workbook};
    FileIO::writeAtomically(workbook, found->second);
    return BatchFormEngine::loadDelimitedFile(workbook);
}

std::string templateFingerprint(std::string_view bytes)
{
    return "sha256:" + Hashing::sha256Hex(bytes);
}

std::string templateChangedSentence(std::string_view fileName)
{
    return "The template \"" + std::string(fileName) +
           "\" was changed on disk after it was opened. Open it again and check the mapping "
           "before running.";
}

// Takes the verdict on the saved mapping and, if it is exact, rebuilds the columns with the names
// the template uses now.
BusinessMappingCompatibility exactBatchMappings(const BusinessPackageContents& contents,
                                                const std::string& templateFingerprint,
                                                std::span<const PDFFormField> fields)
{
    std::unordered_map<std::string, const PDFFormField*> byID;
    std::set<std::string> ids;
    for (const PDFFormField& field : fields) {
        // The pointers refer to the caller's fields. If two fields share an id, emplace keeps the
        // first.
        byID.emplace(field.id, &field);
        ids.insert(field.id);
    }
    BusinessMappingCompatibility verdict = BusinessTemplateCompatibility::mappingCompatibility(
        contents.mapping, templateFingerprint, ids);
    if (!verdict.isExact) {
        return verdict;
    }
    std::vector<BusinessColumnMapping> rebuilt;
    for (const BusinessColumnMapping& column : verdict.columns) {
        const auto found = byID.find(column.fieldID);
        // Not expected after an exact verdict: that verdict requires every id to be in `ids`,
        // which was filled from the same fields as `byID`.
        if (found == byID.end()) {
            continue;
        }
        const PDFFormField& field = *found->second;
        // The column name and note come from the package, the id and both names from the template.
        // A display name saved as "Name" is replaced if the field is now shown as "Full name".
        rebuilt.push_back(
            {column.column, field.id, field.fieldName, field.displayName, column.note});
    }
    return BusinessMappingCompatibility::exact(std::move(rebuilt));
}

std::optional<std::vector<BatchFieldMapping>>
exactPDFMappings(const BusinessPackageContents& contents, const std::string& templateFingerprint,
                 std::span<const PDFFormField> fields)
{
    const BusinessMappingCompatibility verdict =
        exactBatchMappings(contents, templateFingerprint, fields);
    if (!verdict.isExact) {
        return std::nullopt;
    }
    std::unordered_map<std::string, const PDFFormField*> byID;
    for (const PDFFormField& field : fields) {
        byID.emplace(field.id, &field);
    }
    std::vector<BatchFieldMapping> mappings;
    for (const BusinessColumnMapping& column : verdict.columns) {
        // at() finds every id, because an exact verdict holds only columns rebuilt from these same
        // fields.
        const PDFFormField& field = *byID.at(column.fieldID);
        // The semantic kind is not part of a saved mapping, so it is taken from the template's
        // field.
        mappings.push_back(
            {field.id, field.fieldName, field.displayName, column.column, 1.0, field.semanticKind});
    }
    return mappings;
}

std::optional<std::vector<BatchFieldMapping>>
exactDOCXMappings(const BusinessPackageContents& contents, const std::string& templateFingerprint,
                  std::span<const DocxFormField> fields)
{
    std::unordered_map<std::string, const DocxFormField*> byID;
    std::set<std::string> ids;
    for (const DocxFormField& field : fields) {
        byID.emplace(field.id, &field);
        ids.insert(field.id);
    }
    // Asks for the verdict directly, since exactBatchMappings works on PDF fields only. The saved
    // names are therefore still in the verdict, and the loop below replaces them.
    const BusinessMappingCompatibility verdict =
        BusinessTemplateCompatibility::mappingCompatibility(contents.mapping, templateFingerprint,
                                                            ids);
    if (!verdict.isExact) {
        return std::nullopt;
    }
    // Computed over all fields at once, not just the mapped ones. The span is copied into a vector
    // for the call.
    const auto shownNames =
        DocxFormEngine::displayNamesByID(std::vector<DocxFormField>(fields.begin(), fields.end()));
    std::vector<BatchFieldMapping> mappings;
    for (const BusinessColumnMapping& column : verdict.columns) {
        const auto found = byID.find(column.fieldID);
        if (found == byID.end()) {
            continue;
        }
        const auto shown = shownNames.find(column.fieldID);
        // The field's own display name is the fallback when the engine returns none for this id.
        const std::string& name =
            shown == shownNames.end() ? found->second->displayName : shown->second;
        // The shown name fills both name slots, where the PDF version keeps field name and display
        // name apart. No semantic kind is set.
        mappings.push_back({column.fieldID, name, name, column.column, 1.0, std::nullopt});
    }
    return mappings;
}

} // namespace orvane::BusinessPackageArchive
