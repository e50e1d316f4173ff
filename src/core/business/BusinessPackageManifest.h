#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/batchdata/BatchTemplateKind.h"
#include "core/business/BusinessWizardTask.h"
#include "core/common/Json.h"

namespace orvane {

// One checksummed file of a package.
struct BusinessPackageMember {
    std::string path;   // relative, "/"-separated
    std::string sha256; // 64 lower-case hexadecimal digits
    std::int64_t byteCount = 0;

    bool operator==(const BusinessPackageMember&) const = default;
};

// Identifiers an organisation may attach to a package; written with snake-case keys.
struct EnterprisePackageExtension {
    std::optional<std::string> organizationID;
    std::optional<std::string> templateID;
    std::optional<std::string> policyID;
    std::optional<std::int64_t> policyVersion;
    std::optional<std::string> mappingID;
    std::optional<std::string> memberID;
    std::optional<std::string> auditID;
    std::optional<std::string> matterID;
    std::optional<std::string> jobID;

    bool operator==(const EnterprisePackageExtension&) const = default;
};

struct BusinessPackageExtensions {
    std::optional<EnterprisePackageExtension> enterprise;

    bool operator==(const BusinessPackageExtensions&) const = default;
};

// The content of a package's "manifest.json". `members` lists every entry but the manifest, in
// ascending order of path; the archive fills it itself.
struct BusinessPackageManifest {
    std::int64_t schemaVersion = 1;
    std::string product = "Orvane Desk";
    BusinessWizardTask task = BusinessWizardTask::generate;
    std::chrono::system_clock::time_point createdAt;
    std::string templateFingerprint;
    std::optional<std::string> formID;
    BatchTemplateKind templateKind = BatchTemplateKind::pdf;
    BusinessDataLayout dataLayout = BusinessDataLayout::multipleRecordsPerFile;
    std::int64_t recordCount = 0;
    std::optional<std::string> primaryDataFile;
    std::string mappingFile = "mapping.json";
    std::string reportFile;
    std::optional<std::string> csvEncoding;
    std::optional<std::string> csvDelimiter;
    std::optional<std::string> csvLineEnding;
    std::optional<bool> csvHasUTF8BOM;
    std::vector<BusinessPackageMember> members;
    std::optional<BusinessPackageExtensions> extensions;

    bool operator==(const BusinessPackageManifest&) const = default;
};

// Absent optionals are left out; dates in UTC with whole seconds. Every reader throws
// orvane::Error (decoding) for a missing, null or mistyped required key; unknown keys are ignored.
void to_json(Json& json, const BusinessPackageMember& member);
void from_json(const Json& json, BusinessPackageMember& member);
void to_json(Json& json, const EnterprisePackageExtension& extension);
void from_json(const Json& json, EnterprisePackageExtension& extension);
void to_json(Json& json, const BusinessPackageExtensions& extensions);
void from_json(const Json& json, BusinessPackageExtensions& extensions);
void to_json(Json& json, const BusinessPackageManifest& manifest);
void from_json(const Json& json, BusinessPackageManifest& manifest);

} // namespace orvane
