/*
 * Builds validation issues and converts them to and from JSON and hash values. The constructor
 * derives the id from the field and message, while decoding takes the id as it was written.
 * Severities travel as integers and are checked for range before they become an enumerator.
 */
#include "core/validation/ValidationIssue.h"

#include "core/common/Decoding.h"
#include "core/common/Hashing.h"

#include <cstdint>

namespace orvane {

ValidationIssue::ValidationIssue(std::string fieldID_, Severity severity_, std::string message_)
    : fieldID(std::move(fieldID_)), severity(severity_), message(std::move(message_))
{
    // Reads the members, because the parameters have already been moved from. The cast makes
    // hashes in the upper half negative: for field "f1" a hash with all bits set gives "f1--1".
    // Severity is not part of the id.
    const auto hash = static_cast<std::int64_t>(Hashing::fnv1a64(message));
    id = fieldID + "-" + std::to_string(hash);
}

// The enumerator values are the written format, so renumbering them changes the meaning of
// existing JSON.
void to_json(Json& json, ValidationIssue::Severity severity)
{
    json = static_cast<int>(severity);
}

void from_json(const Json& json, ValidationIssue::Severity& severity)
{
    const auto integer = Decoding::integer<std::int64_t>(json);
    if (!integer) {
        Decoding::fail(Decoding::Failure::typeMismatch, "Expected a severity as an integer.");
    }
    const auto raw = *integer;
    // Checked on the 64-bit value before the cast, so 3 or -1 is refused and cannot turn into a
    // severity. A new enumerator needs a wider limit here.
    if (raw < 0 || raw > 2) {
        Decoding::fail(Decoding::Failure::dataCorrupted,
                       "Cannot initialize Severity from invalid Int value " + std::to_string(raw) +
                           ".");
    }
    severity = static_cast<ValidationIssue::Severity>(raw);
}

void to_json(Json& json, const ValidationIssue& issue)
{
    json = Json::object();
    json["id"] = issue.id;
    json["fieldID"] = issue.fieldID;
    json["severity"] = issue.severity;
    json["message"] = issue.message;
}

void from_json(const Json& json, ValidationIssue& issue)
{
    using Decoding::required;
    Decoding::object(json, "a validation issue");
    // Decoded into a local object, so a failure halfway leaves the caller's issue unchanged.
    ValidationIssue result;
    result.id = required<std::string>(json, "id");
    result.fieldID = required<std::string>(json, "fieldID");
    // Tested first so that a missing key raises the decoding error and not the JSON library's own
    // exception from at().
    if (!json.contains("severity")) {
        Decoding::fail(Decoding::Failure::keyNotFound,
                       "No value associated with key \"severity\".");
    }
    result.severity = json.at("severity").get<ValidationIssue::Severity>();
    result.message = required<std::string>(json, "message");
    issue = std::move(result);
}

} // namespace orvane

std::size_t
std::hash<orvane::ValidationIssue>::operator()(const orvane::ValidationIssue& issue) const noexcept
{
    std::size_t seed = std::hash<std::string>{}(issue.id);
    // Mixes in the remaining members one after another, so issues that share an id can still hash
    // apart, in line with the equality over all members.
    for (const std::size_t part :
         {std::hash<std::string>{}(issue.fieldID), static_cast<std::size_t>(issue.severity),
          std::hash<std::string>{}(issue.message)}) {
        orvane::Hashing::mix(seed, part);
    }
    return seed;
}
