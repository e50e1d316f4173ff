/*
 * Converts a package manifest and its nested parts to JSON and back. Each writer builds an object
 * from the plain fields and adds the optional ones through one shared helper; each reader first
 * asks Decoding for an object and then takes the keys out by type. The manifest's members and
 * extensions go through the overloads for their own types. The key strings are the file format and
 * stand once in the writer and once in the reader, so the two must change together.
 */
#include "core/business/BusinessPackageManifest.h"

#include "core/batchdata/BatchGenerationResult.h"
#include "core/common/Decoding.h"

namespace orvane {

namespace {

template <typename T> void putOptional(Json& json, const char* key, const std::optional<T>& value)
{
    // Tests presence, not the value inside: an optional holding false or an empty string is still
    // written, and an empty optional leaves no key rather than a null.
    if (value) {
        json[key] = *value;
    }
}

} // namespace

void to_json(Json& json, const BusinessPackageMember& member)
{
    json = Json{{"path", member.path}, {"sha256", member.sha256}, {"byteCount", member.byteCount}};
}

void from_json(const Json& json, BusinessPackageMember& member)
{
    const Json& object = Decoding::object(json, "BusinessPackageMember");
    // The values fill the struct by position, so their order must follow its declaration. Swapping
    // the two strings would still compile and would put the digest in path.
    member = BusinessPackageMember{
        Decoding::required<std::string>(object, "path"),
        Decoding::required<std::string>(object, "sha256"),
        Decoding::required<std::int64_t>(object, "byteCount"),
    };
}

void to_json(Json& json, const EnterprisePackageExtension& extension)
{
    // Starting from an empty object makes an extension with no identifiers come out as {} instead
    // of null, which the reader's object check needs.
    json = Json::object();
    putOptional(json, "organization_id", extension.organizationID);
    putOptional(json, "template_id", extension.templateID);
    putOptional(json, "policy_id", extension.policyID);
    putOptional(json, "policy_version", extension.policyVersion);
    putOptional(json, "mapping_id", extension.mappingID);
    putOptional(json, "member_id", extension.memberID);
    putOptional(json, "audit_id", extension.auditID);
    putOptional(json, "matter_id", extension.matterID);
    putOptional(json, "job_id", extension.jobID);
}

void from_json(const Json& json, EnterprisePackageExtension& extension)
{
    const Json& object = Decoding::object(json, "EnterprisePackageExtension");
    // Filled by position again: eight of the nine fields are optional strings, so the compiler
    // would not notice two of them in the wrong order.
    extension = EnterprisePackageExtension{
        Decoding::optional<std::string>(object, "organization_id"),
        Decoding::optional<std::string>(object, "template_id"),
        Decoding::optional<std::string>(object, "policy_id"),
        Decoding::optional<std::int64_t>(object, "policy_version"),
        Decoding::optional<std::string>(object, "mapping_id"),
        Decoding::optional<std::string>(object, "member_id"),
        Decoding::optional<std::string>(object, "audit_id"),
        Decoding::optional<std::string>(object, "matter_id"),
        Decoding::optional<std::string>(object, "job_id"),
    };
}

void to_json(Json& json, const BusinessPackageExtensions& extensions)
{
    json = Json::object();
    // Absent and empty stay distinct: no enterprise part gives {}, while one without identifiers
    // gives {"enterprise": {}}.
    putOptional(json, "enterprise", extensions.enterprise);
}

void from_json(const Json& json, BusinessPackageExtensions& extensions)
{
    const Json& object = Decoding::object(json, "BusinessPackageExtensions");
    extensions.enterprise = Decoding::optional<EnterprisePackageExtension>(object, "enterprise");
}

void to_json(Json& json, const BusinessPackageManifest& manifest)
{
    // These keys are present in every manifest. createdAt is written as text in whole seconds, so
    // a manifest whose time has a fraction of a second compares unequal after a round trip.
    json = Json{
        {"schemaVersion", manifest.schemaVersion},
        {"product", manifest.product},
        {"task", manifest.task},
        {"createdAt", IsoDate::format(manifest.createdAt)},
        {"templateFingerprint", manifest.templateFingerprint},
        {"templateKind", manifest.templateKind},
        {"dataLayout", manifest.dataLayout},
        {"recordCount", manifest.recordCount},
        {"mappingFile", manifest.mappingFile},
        {"reportFile", manifest.reportFile},
        {"members", manifest.members},
    };
    putOptional(json, "formID", manifest.formID);
    putOptional(json, "primaryDataFile", manifest.primaryDataFile);
    putOptional(json, "csvEncoding", manifest.csvEncoding);
    putOptional(json, "csvDelimiter", manifest.csvDelimiter);
    putOptional(json, "csvLineEnding", manifest.csvLineEnding);
    putOptional(json, "csvHasUTF8BOM", manifest.csvHasUTF8BOM);
    putOptional(json, "extensions", manifest.extensions);
}

void from_json(const Json& json, BusinessPackageManifest& manifest)
{
    const Json& object = Decoding::object(json, "BusinessPackageManifest");
    // Decoded into a local first, so an error at a later key leaves the caller's manifest as it
    // was. The struct's defaults do not stand in for required keys: a missing schemaVersion fails
    // although the field starts at 1.
    BusinessPackageManifest decoded;
    decoded.schemaVersion = Decoding::required<std::int64_t>(object, "schemaVersion");
    decoded.product = Decoding::required<std::string>(object, "product");
    decoded.task = Decoding::required<BusinessWizardTask>(object, "task");
    decoded.createdAt = BatchJson::requiredDate(object, "createdAt");
    decoded.templateFingerprint = Decoding::required<std::string>(object, "templateFingerprint");
    decoded.formID = Decoding::optional<std::string>(object, "formID");
    decoded.templateKind = Decoding::required<BatchTemplateKind>(object, "templateKind");
    decoded.dataLayout = Decoding::required<BusinessDataLayout>(object, "dataLayout");
    decoded.recordCount = Decoding::required<std::int64_t>(object, "recordCount");
    decoded.primaryDataFile = Decoding::optional<std::string>(object, "primaryDataFile");
    decoded.mappingFile = Decoding::required<std::string>(object, "mappingFile");
    decoded.reportFile = Decoding::required<std::string>(object, "reportFile");
    decoded.csvEncoding = Decoding::optional<std::string>(object, "csvEncoding");
    decoded.csvDelimiter = Decoding::optional<std::string>(object, "csvDelimiter");
    decoded.csvLineEnding = Decoding::optional<std::string>(object, "csvLineEnding");
    decoded.csvHasUTF8BOM = Decoding::optional<bool>(object, "csvHasUTF8BOM");
    decoded.members = Decoding::required<std::vector<BusinessPackageMember>>(object, "members");
    decoded.extensions = Decoding::optional<BusinessPackageExtensions>(object, "extensions");
    // Reached once every key has been read, so the caller gets the whole manifest or an exception.
    manifest = std::move(decoded);
}

} // namespace orvane
