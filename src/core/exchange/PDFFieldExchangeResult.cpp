/*
 * Answers questions about a field exchange result and converts it, its issues and their enums to
 * and from JSON. Format names go through the one rawValues table in both directions, so text and
 * JSON stay in step. Converting a result calls the overloads for its format and issues, which in
 * turn call the one for severity. The readers of issues and results fill a local object and move
 * it over the target last, so a failure midway leaves the target as it was.
 */
#include "core/exchange/PDFFieldExchangeResult.h"

#include "core/common/Decoding.h"

#include <algorithm>

namespace orvane {

namespace PDFFieldExchangeFormats {

std::string_view rawValue(PDFFieldExchangeFormat format)
{
    return EnumCoding::rawValue(rawValues, format);
}

// The extension is the raw value itself, without a leading dot. Changing a raw value therefore
// changes file names and stored JSON together.
std::string_view fileExtension(PDFFieldExchangeFormat format)
{
    return rawValue(format);
}

std::string displayName(PDFFieldExchangeFormat format)
{
    std::string name(rawValue(format));
    // Shifts each letter by the distance between the cases: 'f' is 102, and 102 - 97 + 65 gives
    // 70, 'F'. This holds only for a to z, which is all the raw values contain; a digit or hyphen
    // in a new one would come out as another character.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return static_cast<char>(c - 'a' + 'A'); });
    return name;
}

std::optional<PDFFieldExchangeFormat> fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}

} // namespace PDFFieldExchangeFormats

// Warnings do not block, and an empty issue list passes.
bool PDFFieldExchangeResult::isSafeToApply() const
{
    return std::none_of(issues.begin(), issues.end(), [](const PDFFieldExchangeIssue& issue) {
        return issue.severity == PDFFieldExchangeIssue::Severity::error;
    });
}

// Has a value exactly when isSafeToApply() is false. An error with an empty message still yields a
// value, so test the optional and not its text.
std::optional<std::string> PDFFieldExchangeResult::firstErrorMessage() const
{
    for (const auto& issue : issues) {
        if (issue.severity == PDFFieldExchangeIssue::Severity::error) {
            return issue.message;
        }
    }
    return std::nullopt;
}

void to_json(Json& json, PDFFieldExchangeFormat format)
{
    EnumCoding::toJson(json, PDFFieldExchangeFormats::rawValues, format);
}

void from_json(const Json& json, PDFFieldExchangeFormat& format)
{
    format =
        EnumCoding::fromJson(json, PDFFieldExchangeFormats::rawValues, "PDFFieldExchangeFormat",
                             "Expected to decode a field exchange format as a string.");
}

void to_json(Json& json, PDFFieldExchangeIssue::Severity severity)
{
    json = severity == PDFFieldExchangeIssue::Severity::error ? "error" : "warning";
}

void from_json(const Json& json, PDFFieldExchangeIssue::Severity& severity)
{
    // A number, null or other non-string equals neither text and ends in the failure branch.
    if (json == "warning") {
        severity = PDFFieldExchangeIssue::Severity::warning;
    } else if (json == "error") {
        severity = PDFFieldExchangeIssue::Severity::error;
    } else {
        Decoding::fail(Decoding::Failure::dataCorrupted,
                       "Cannot initialize Severity from an invalid value.");
    }
}

void to_json(Json& json, const PDFFieldExchangeIssue& issue)
{
    json = Json::object();
    if (issue.fieldName) {
        json["fieldName"] = *issue.fieldName;
    }
    json["severity"] = issue.severity;
    json["message"] = issue.message;
}

void from_json(const Json& json, PDFFieldExchangeIssue& issue)
{
    Decoding::object(json, "a field exchange issue");
    PDFFieldExchangeIssue result;
    result.fieldName = Decoding::optional<std::string>(json, "fieldName");
    // Checked before at(), so a missing key is reported as a decoding failure and not as the JSON
    // library's own exception.
    if (!json.contains("severity")) {
        Decoding::fail(Decoding::Failure::keyNotFound,
                       "No value associated with key \"severity\".");
    }
    result.severity = json.at("severity").get<PDFFieldExchangeIssue::Severity>();
    result.message = Decoding::required<std::string>(json, "message");
    issue = std::move(result);
}

void to_json(Json& json, const PDFFieldExchangeResult& result)
{
    json = Json::object();
    json["format"] = result.format;
    json["values"] = result.values;
    json["buttonValues"] = result.buttonValues;
    // Written only when it has entries, whereas an empty buttonValues is still written as an empty
    // object.
    if (!result.unnamedFieldValues.empty()) {
        json["unnamedFieldValues"] = result.unnamedFieldValues;
    }
    json["matchedFieldNames"] = result.matchedFieldNames;
    json["missingFieldNames"] = result.missingFieldNames;
    json["unknownFieldNames"] = result.unknownFieldNames;
    json["issues"] = result.issues;
}

void from_json(const Json& json, PDFFieldExchangeResult& result)
{
    using Decoding::required;
    Decoding::object(json, "a field exchange result");
    PDFFieldExchangeResult decoded;
    if (!json.contains("format")) {
        Decoding::fail(Decoding::Failure::keyNotFound, "No value associated with key \"format\".");
    }
    decoded.format = json.at("format").get<PDFFieldExchangeFormat>();
    decoded.values = required<std::map<std::string, std::string>>(json, "values");
    // This map and the next may be absent from the JSON and then become empty; the other keys are
    // required.
    decoded.buttonValues =
        Decoding::optional<std::map<std::string, std::string>>(json, "buttonValues")
            .value_or(std::map<std::string, std::string>{});
    decoded.unnamedFieldValues =
        Decoding::optional<std::map<std::string, std::string>>(json, "unnamedFieldValues")
            .value_or(std::map<std::string, std::string>{});
    decoded.matchedFieldNames = required<std::vector<std::string>>(json, "matchedFieldNames");
    decoded.missingFieldNames = required<std::vector<std::string>>(json, "missingFieldNames");
    decoded.unknownFieldNames = required<std::vector<std::string>>(json, "unknownFieldNames");
    if (!json.contains("issues")) {
        Decoding::fail(Decoding::Failure::keyNotFound, "No value associated with key \"issues\".");
    }
    // Iterating null would run zero times and pass for an empty list, and an object would yield
    // its values, so the type is checked first.
    if (!json.at("issues").is_array()) {
        Decoding::fail(Decoding::Failure::typeMismatch,
                       "The value for key \"issues\" has the wrong type.");
    }
    for (const auto& issue : json.at("issues")) {
        decoded.issues.push_back(issue.get<PDFFieldExchangeIssue>());
    }
    result = std::move(decoded);
}

} // namespace orvane
