/*
 * Builds a finding of the export review, gives it an identifier, sorts it into a section of the
 * sheet and converts it to and from JSON. The raw-value tables in the header serve both
 * directions, so a kind is read back with the spelling it was written with. Findings and plain
 * validation issues reach their section through the same severity mapping.
 */
#include "core/assistant/FormExportReviewWarning.h"

#include <cstdint>
#include <functional>

#include "core/common/Decoding.h"

namespace orvane {

namespace FormExportReviewWarningKinds {
std::string_view rawValue(FormExportReviewWarningKind kind)
{
    return EnumCoding::rawValue(rawValues, kind);
}
std::optional<FormExportReviewWarningKind> fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}
} // namespace FormExportReviewWarningKinds

namespace FormExportReviewSections {
std::string_view title(FormExportReviewSection section)
{
    return EnumCoding::rawValue(rawValues, section);
}
std::optional<FormExportReviewSection> fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}
FormExportReviewSection forSeverity(ValidationIssue::Severity severity)
{
    switch (severity) {
    case ValidationIssue::Severity::error:
        return FormExportReviewSection::mustFix;
    case ValidationIssue::Severity::warning:
        return FormExportReviewSection::review;
    // Info leaves the switch and shares the final return, so a value outside the three enumerators
    // also ends up as OK.
    case ValidationIssue::Severity::info:
        break;
    }
    return FormExportReviewSection::ok;
}
} // namespace FormExportReviewSections

// Members are initialised in the order the struct declares them, so `id` hashes message_ before
// `message` takes it by move; declaring `message` first would hash a moved-from string. The hash
// is cast to a signed number and can be negative: noFields with hash -42 gives "noFields--42".
FormExportReviewWarning::FormExportReviewWarning(FormExportReviewWarningKind kind_,
                                                 ValidationIssue::Severity severity_,
                                                 std::string message_)
    : id(std::string(FormExportReviewWarningKinds::rawValue(kind_)) + "-" +
         std::to_string(static_cast<std::int64_t>(std::hash<std::string>{}(message_)))),
      kind(kind_), severity(severity_), message(std::move(message_))
{
}

FormExportReviewSection reviewSection(const ValidationIssue& issue)
{
    return FormExportReviewSections::forSeverity(issue.severity);
}

void to_json(Json& json, FormExportReviewWarningKind kind)
{
    EnumCoding::toJson(json, FormExportReviewWarningKinds::rawValues, kind);
}

void from_json(const Json& json, FormExportReviewWarningKind& kind)
{
    kind = EnumCoding::fromJson(json, FormExportReviewWarningKinds::rawValues,
                                "FormExportReviewWarningKind",
                                "Expected an export warning kind as a string.");
}

void to_json(Json& json, const FormExportReviewWarning& warning)
{
    json = Json::object();
    json["id"] = warning.id;
    json["kind"] = warning.kind;
    json["severity"] = warning.severity;
    json["message"] = warning.message;
}

void from_json(const Json& json, FormExportReviewWarning& warning)
{
    using Decoding::required;
    Decoding::object(json, "an export warning");
    FormExportReviewWarning result;
    result.id = required<std::string>(json, "id");
    // Checked before at() is called, so that a missing key is reported as a Decoding failure like
    // the other decoding errors.
    for (const char* key : {"kind", "severity"}) {
        if (!json.contains(key)) {
            Decoding::fail(Decoding::Failure::keyNotFound,
                           "No value associated with key \"" + std::string(key) + "\".");
        }
    }
    result.kind = json.at("kind").get<FormExportReviewWarningKind>();
    result.severity = json.at("severity").get<ValidationIssue::Severity>();
    result.message = required<std::string>(json, "message");
    // Assigned last, so a throw in an earlier step leaves the caller's object unchanged.
    warning = std::move(result);
}

} // namespace orvane
