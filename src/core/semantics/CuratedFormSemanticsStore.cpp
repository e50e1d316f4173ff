#include "core/semantics/CuratedFormSemanticsStore.h"

#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/Hashing.h"
#include "core/common/Paths.h"
#include "core/common/Text.h"
#include "core/semantics/detail/CuratedFormSemanticsReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include <sys/stat.h>

namespace orvane::CuratedFormSemanticsStore {

namespace {

struct I9Correction {
    std::string_view fieldName;
    std::string_view displayName;
    std::string_view profileFieldID;
    std::string_view helpText;
};

// The curated I-9 bindings proved unreliable, so only these fields are trusted with profile values.
constexpr std::array<I9Correction, 13> i9Corrections = {{
    {"Address Street Number and Name", "Employee street address", "address_line_1",
     "Enter the employee's street number and name."},
    {"City or Town", "Employee city or town", "city", "Enter the employee's city or town."},
    {"State", "Employee state", "state", "Select the employee's state."},
    {"ZIP Code", "Employee ZIP code", "zip", "Enter the employee's ZIP code."},
    {"Last Name (Family Name)", "Employee last name", "last_name",
     "Enter the employee's legal last name."},
    {"First Name Given Name", "Employee first name", "first_name",
     "Enter the employee's legal first name."},
    {"Employee Middle Initial (if any)", "Employee middle initial", "middle_name",
     "Enter the employee's middle initial, if any."},
    {"Date of Birth mmddyyyy", "Employee date of birth", "date_of_birth",
     "Enter the employee's date of birth."},
    {"US Social Security Number", "Employee Social Security number", "ssn",
     "Enter the employee's Social Security number."},
    {"Employees E-mail Address", "Employee email address", "email",
     "Enter the employee's email address."},
    {"Telephone Number", "Employee telephone number", "phone",
     "Enter the employee's telephone number."},
    {"3 A lawful permanent resident Enter USCIS or ANumber",
     "Employee lawful permanent resident USCIS or A-Number", "alien_number",
     "Enter the employee's USCIS or A-Number when lawful permanent resident status is selected."},
    {"USCIS ANumber", "Employee USCIS number", "alien_number",
     "Enter the employee's USCIS number when required."},
}};

constexpr std::string_view i9FormID = "i9";

std::optional<CuratedFormSemanticTemplate>
firstTemplate(const std::optional<CuratedFormSemanticsCatalog>& catalog, const std::string& formID)
{
    if (!catalog) {
        return std::nullopt;
    }
    for (const auto& candidate : catalog->templates) {
        if (Text::equal(candidate.formID, formID)) {
            return candidate;
        }
    }
    return std::nullopt;
}

bool fits(const CuratedFormSemanticTemplate& candidate,
          std::optional<std::string_view> documentBytes, std::int64_t pageCount,
          std::span<const std::string> fieldNames)
{
    if (!candidate.hasIdentityFields()) {
        return true;
    }
    if (candidate.pageCount && *candidate.pageCount != pageCount) {
        return false;
    }
    if (candidate.fieldCount &&
        *candidate.fieldCount != static_cast<std::int64_t>(fieldNames.size())) {
        return false;
    }
    if (candidate.fieldSetSHA256) {
        // The field set identifies the form even when the file was re-saved, so the file hash is
        // not consulted once it matched.
        return Text::lowercased(*candidate.fieldSetSHA256) ==
               Text::lowercased(fieldSetFingerprint(fieldNames));
    }
    if (candidate.pdfSHA256 && documentBytes) {
        return Text::lowercased(*candidate.pdfSHA256) ==
               Text::lowercased(Hashing::sha256Hex(*documentBytes));
    }
    return true;
}

std::optional<CuratedFormSemanticMapping> uniqueMapping(std::string_view fieldName,
                                                        const CuratedFormSemanticTemplate& in,
                                                        const std::string& formID)
{
    const CuratedFormSemanticMapping* match = nullptr;
    for (const auto& mapping : in.mappings) {
        if (!Text::equal(mapping.fieldName, fieldName)) {
            continue;
        }
        // A name listed twice is ambiguous curation: bind neither.
        if (match != nullptr) {
            return std::nullopt;
        }
        match = &mapping;
    }
    if (match == nullptr) {
        return std::nullopt;
    }
    return sanitizedMapping(*match, fieldName, formID);
}

// Which file a path names and the state it was in: a file rewritten in place changes its size or
// modification time, one replaced by a rename its inode.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stampOf(const std::filesystem::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileStamp{
        static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
        static_cast<std::int64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtim.tv_sec),
        static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

struct KeptRead {
    std::filesystem::path file;
    std::optional<std::string> formID;
    FileStamp stamp;
    std::optional<CuratedFormSemanticsCatalog> catalogue;
};

// Every scan of an identified form reads the catalogue, and a batch scans thousands: what was read
// is kept for as long as the file stays as it was.
class KeptReads {
  public:
    std::optional<std::optional<CuratedFormSemanticsCatalog>>
    find(const std::filesystem::path& file, std::optional<std::string_view> formID,
         const FileStamp& stamp) const
    {
        const std::lock_guard lock(m_mutex);
        for (const KeptRead& kept : m_reads) {
            if (kept.stamp == stamp && kept.formID == formID && kept.file == file) {
                return kept.catalogue;
            }
        }
        return std::nullopt;
    }

    void keep(KeptRead read)
    {
        const std::lock_guard lock(m_mutex);
        std::erase_if(m_reads, [&read](const KeptRead& kept) {
            return kept.file == read.file && kept.formID == read.formID;
        });
        // A handful of forms and catalogue files are in use at a time.
        if (m_reads.size() >= maxKept) {
            m_reads.erase(m_reads.begin());
        }
        m_reads.push_back(std::move(read));
    }

  private:
    static constexpr std::size_t maxKept = 64;
    mutable std::mutex m_mutex;
    std::vector<KeptRead> m_reads;
};

KeptReads& keptReads()
{
    static KeptReads reads;
    return reads;
}

std::optional<CuratedFormSemanticsCatalog>
readCatalogueFile(const std::filesystem::path& catalogFile,
                  std::optional<std::string_view> onlyFormID)
{
    const auto stamp = stampOf(catalogFile);
    if (stamp) {
        if (auto kept = keptReads().find(catalogFile, onlyFormID, *stamp)) {
            return std::move(*kept);
        }
    }
    // Every failure means "no curated bindings": the program works without the catalogue.
    std::optional<CuratedFormSemanticsCatalog> catalogue;
    try {
        catalogue = semantics::detail::readCatalogue(FileIO::readFile(catalogFile), onlyFormID);
    } catch (const Error&) {
        catalogue = std::nullopt;
    }
    // Kept only when the file did not change while it was read.
    if (stamp && stampOf(catalogFile) == stamp) {
        keptReads().keep({catalogFile,
                          onlyFormID ? std::optional<std::string>(*onlyFormID) : std::nullopt,
                          *stamp, catalogue});
    }
    return catalogue;
}

} // namespace

std::filesystem::path defaultCatalogFile()
{
    return Resources::file(resourceName);
}

std::optional<CuratedFormSemanticsCatalog> load()
{
    return load(defaultCatalogFile());
}

std::optional<CuratedFormSemanticsCatalog> load(const std::filesystem::path& catalogFile)
{
    return readCatalogueFile(catalogFile, std::nullopt);
}

std::optional<CuratedFormSemanticsCatalog> loadFor(std::string_view formID)
{
    return loadFor(formID, defaultCatalogFile());
}

std::optional<CuratedFormSemanticsCatalog> loadFor(std::string_view formID,
                                                   const std::filesystem::path& catalogFile)
{
    return readCatalogueFile(catalogFile, formID);
}

std::optional<CuratedFormSemanticTemplate> templateFor(const std::optional<std::string>& formID)
{
    return templateFor(formID, defaultCatalogFile());
}

std::optional<CuratedFormSemanticTemplate> templateFor(const std::optional<std::string>& formID,
                                                       const std::filesystem::path& catalogFile)
{
    if (!formID) {
        return std::nullopt;
    }
    return firstTemplate(loadFor(*formID, catalogFile), *formID);
}

std::optional<CuratedFormSemanticTemplate>
templateFor(const std::optional<std::string>& formID,
            const std::optional<CuratedFormSemanticsCatalog>& catalogue)
{
    if (!formID) {
        return std::nullopt;
    }
    return firstTemplate(catalogue, *formID);
}

std::optional<CuratedFormSemanticTemplate>
compatibleTemplate(const std::optional<std::string>& formID,
                   std::optional<std::string_view> documentBytes, std::int64_t pageCount,
                   std::span<const std::string> fieldNames,
                   const std::optional<CuratedFormSemanticsCatalog>& catalogue)
{
    auto found = templateFor(formID, catalogue);
    if (!found || !fits(*found, documentBytes, pageCount, fieldNames)) {
        return std::nullopt;
    }
    return found;
}

std::string fieldSetFingerprint(std::span<const std::string> fieldNames)
{
    std::vector<std::string_view> names(fieldNames.begin(), fieldNames.end());
    // Stable, so the first spelling of canonically equivalent names is the one hashed.
    std::stable_sort(names.begin(), names.end(),
                     [](std::string_view a, std::string_view b) { return Text::less(a, b); });
    names.erase(std::unique(names.begin(), names.end(),
                            [](std::string_view a, std::string_view b) {
                                return Text::compare(a, b) == 0;
                            }),
                names.end());
    std::string joined;
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (index > 0) {
            joined += '\n';
        }
        joined += names[index];
    }
    return sha256(joined);
}

std::optional<CuratedFormSemanticMapping>
mappingIn(std::string_view fieldName, const std::optional<CuratedFormSemanticTemplate>& in)
{
    if (!in) {
        return std::nullopt;
    }
    return uniqueMapping(fieldName, *in, in->formID);
}

std::optional<CuratedFormSemanticMapping> mappingForFormID(std::string_view fieldName,
                                                           const std::optional<std::string>& formID)
{
    return mappingForFormID(fieldName, formID, defaultCatalogFile());
}

std::optional<CuratedFormSemanticMapping> mappingForFormID(std::string_view fieldName,
                                                           const std::optional<std::string>& formID,
                                                           const std::filesystem::path& catalogFile)
{
    const auto found = templateFor(formID, catalogFile);
    if (!found) {
        return std::nullopt;
    }
    return uniqueMapping(fieldName, *found, *formID);
}

CuratedFormSemanticMapping sanitizedMapping(CuratedFormSemanticMapping mapping,
                                            std::string_view fieldName,
                                            const std::optional<std::string>& formID)
{
    if (!formID || !Text::equal(*formID, i9FormID)) {
        return mapping;
    }
    for (const auto& row : i9Corrections) {
        if (Text::equal(row.fieldName, fieldName)) {
            mapping.displayName = std::string(row.displayName);
            mapping.profileFieldID = std::string(row.profileFieldID);
            mapping.helpText = std::string(row.helpText);
            mapping.semanticKind = CuratedFormSemanticKind::profile;
            return mapping;
        }
    }
    mapping.profileFieldID.reset();
    if (mapping.semanticKind == CuratedFormSemanticKind::profile) {
        mapping.semanticKind = CuratedFormSemanticKind::text;
    }
    return mapping;
}

std::string sha256(std::string_view bytes)
{
    return Hashing::sha256Hex(bytes);
}

} // namespace orvane::CuratedFormSemanticsStore
