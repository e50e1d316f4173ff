/*
 * Converts field-data records and their payload to and from JSON, and hashes records. The
 * payload's converters hand each element of its field list to the record's converters, so the
 * record layout is defined in one place. Both readers fill a local object and assign it at the
 * end, so a read that throws leaves the caller's object as it was. A key renamed in a writer has
 * to be renamed in its reader too.
 */
#include "core/exchange/FormFieldExportRecord.h"

#include "core/common/Decoding.h"
#include "core/common/Hashing.h"

namespace orvane {

void to_json(Json& json, const FormFieldExportRecord& record)
{
    // Starting from a fresh object drops whatever the target held, so no old key survives beside
    // the new ones.
    json = Json::object();
    json["fieldID"] = record.fieldID;
    json["fieldName"] = record.fieldName;
    json["displayName"] = record.displayName;
    json["kind"] = record.kind;
    if (record.semanticKind) {
        json["semanticKind"] = *record.semanticKind;
    }
    json["value"] = record.value;
    json["pageIndex"] = record.pageIndex;
    json["isSensitive"] = record.isSensitive;
}

void from_json(const Json& json, FormFieldExportRecord& record)
{
    using Decoding::required;
    Decoding::object(json, "a field-data record");
    FormFieldExportRecord result;
    result.fieldID = required<std::string>(json, "fieldID");
    result.fieldName = required<std::string>(json, "fieldName");
    result.displayName = required<std::string>(json, "displayName");
    result.kind = required<std::string>(json, "kind");
    result.semanticKind = Decoding::optional<std::string>(json, "semanticKind");
    result.value = required<std::string>(json, "value");
    result.pageIndex = required<std::int64_t>(json, "pageIndex");
    result.isSensitive = required<bool>(json, "isSensitive");
    record = std::move(result);
}

void to_json(Json& json, const FormFieldExportPayload& payload)
{
    json = Json::object();
    json["appName"] = payload.appName;
    json["exportedAt"] = IsoDate::format(payload.exportedAt);
    if (payload.sourceName) {
        json["sourceName"] = *payload.sourceName;
    }
    if (payload.formID) {
        json["formID"] = *payload.formID;
    }
    json["fieldCount"] = payload.fieldCount;
    json["sensitiveFieldCount"] = payload.sensitiveFieldCount;
    json["fields"] = payload.fields;
}

void from_json(const Json& json, FormFieldExportPayload& payload)
{
    using Decoding::required;
    Decoding::object(json, "a field-data payload");
    FormFieldExportPayload result;
    result.appName = required<std::string>(json, "appName");
    // A missing or mistyped key already throws inside required; a string that is no date comes
    // back empty from the parser and is refused below.
    const auto exportedAt = IsoDate::parse(required<std::string>(json, "exportedAt"));
    if (!exportedAt) {
        Decoding::fail(Decoding::Failure::dataCorrupted,
                       "Expected date string to be ISO8601-formatted.");
    }
    result.exportedAt = *exportedAt;
    result.sourceName = Decoding::optional<std::string>(json, "sourceName");
    result.formID = Decoding::optional<std::string>(json, "formID");
    // Both counts are taken as the file states them and are not compared with the number of
    // records read below.
    result.fieldCount = required<std::int64_t>(json, "fieldCount");
    result.sensitiveFieldCount = required<std::int64_t>(json, "sensitiveFieldCount");
    // One record that cannot be decoded makes the whole payload fail.
    result.fields = required<std::vector<FormFieldExportRecord>>(json, "fields");
    payload = std::move(result);
}

} // namespace orvane

// Mixes the same members that the defaulted comparison looks at, in a fixed order, so equal
// records get equal hashes.
std::size_t std::hash<orvane::FormFieldExportRecord>::operator()(
    const orvane::FormFieldExportRecord& record) const noexcept
{
    std::size_t seed = 0;
    const std::hash<std::string> text;
    orvane::Hashing::mix(seed, text(record.fieldID));
    orvane::Hashing::mix(seed, text(record.fieldName));
    orvane::Hashing::mix(seed, text(record.displayName));
    orvane::Hashing::mix(seed, text(record.kind));
    // A record without a semantic kind mixes in a fixed number instead of a text hash, so the
    // member takes part in the hash either way.
    orvane::Hashing::mix(seed, record.semanticKind ? text(*record.semanticKind) : 0x5eedULL);
    orvane::Hashing::mix(seed, text(record.value));
    orvane::Hashing::mix(seed, std::hash<std::int64_t>{}(record.pageIndex));
    orvane::Hashing::mix(seed, std::hash<bool>{}(record.isSensitive));
    return seed;
}
