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
#include "core/business/BusinessColumnMappingFile.h"
#include "core/business/BusinessPackageManifest.h"
#include "core/documents/PDFFormField.h"
#include "core/docx/DocxFormField.h"

namespace orvane {

// A package that was read and verified. `files` holds every regular entry by path, the manifest,
// the mapping member and entries the manifest does not list included.
struct BusinessPackageContents {
    BusinessPackageManifest manifest;
    BusinessColumnMappingFile mapping;
    std::map<std::string, std::string> files;

    bool operator==(const BusinessPackageContents&) const = default;
};

// The verified ZIP that carries a business run's outputs: "manifest.json", a column mapping file
// and members, each listed in the manifest with its SHA-256 and size. Stateless; safe on any
// thread. Own errors: domain "OrvaneDesk.BusinessPackage", code 1; ZIP, file and JSON errors
// pass through.
namespace BusinessPackageArchive {

constexpr std::string_view errorDomain = "OrvaneDesk.BusinessPackage";

enum class WritePhase { packaging, verifying, finalizing };
using OnPhase = std::function<void(WritePhase)>;

// Asked while a package is made, between members and within a large one's compression; must not
// throw. An empty test never cancels.
using ShouldCancel = std::function<bool()>;

// Adds the mapping file, lists every member with its digest in path order, writes the manifest
// and the deflated ZIP (in memory, so nothing is left on disk), reads it back with every guard
// and checksum, and returns its bytes. The caller's `members` are ignored. When `shouldCancel`
// answers true it stops with CancelledError and keeps nothing.
std::string archiveData(BusinessPackageManifest manifest, const BusinessColumnMappingFile& mapping,
                        const std::map<std::string, std::string>& files,
                        const OnPhase& onPhase = {}, const ShouldCancel& shouldCancel = {});
// archiveData written atomically to `destination`, its missing parent folders created; a
// cancelled package writes nothing.
void write(const BusinessPackageManifest& manifest, const BusinessColumnMappingFile& mapping,
           const std::map<std::string, std::string>& files,
           const std::filesystem::path& destination, const OnPhase& onPhase = {},
           const ShouldCancel& shouldCancel = {});

// Refuses more than 10,000 entries, unsafe paths, ratios above 250 and more than 524,288,000
// expanded bytes before extracting the entry concerned; then checks every listed member.
BusinessPackageContents read(const std::filesystem::path& path);
// The same over bytes already in memory.
BusinessPackageContents read(std::string_view archiveBytes);
// Checks again a package this program wrote and kept (a prepared package before it is exported
// again): every guard and checksum of `read` except the count of entries, which a package of
// 10,000 records with its manifest, mapping and reports passes. Nothing is kept.
void verifyPrepared(std::string_view archiveBytes);

// The primary data table: CSV parsed with ","; an XLSX member is written to a file in
// `temporaryFolder` for the workbook reader and removed again on every path.
BatchDataTable dataTable(const BusinessPackageContents& contents,
                         const std::filesystem::path& temporaryFolder);

// "sha256:" and the lower-case hexadecimal SHA-256 of the bytes.
std::string templateFingerprint(std::string_view bytes);
// Says that the template's file was replaced or edited after it was opened and mapped.
std::string templateChangedSentence(std::string_view fileName);

BusinessMappingCompatibility exactBatchMappings(const BusinessPackageContents& contents,
                                                const std::string& templateFingerprint,
                                                std::span<const PDFFormField> fields);
// None unless the package's mapping applies exactly; scores are 1.0.
std::optional<std::vector<BatchFieldMapping>>
exactPDFMappings(const BusinessPackageContents& contents, const std::string& templateFingerprint,
                 std::span<const PDFFormField> fields);
std::optional<std::vector<BatchFieldMapping>>
exactDOCXMappings(const BusinessPackageContents& contents, const std::string& templateFingerprint,
                  std::span<const DocxFormField> fields);

// An empty path, a leading "/" or "~", or a ".." component.
bool isUnsafePath(std::string_view path);

} // namespace BusinessPackageArchive

} // namespace orvane
