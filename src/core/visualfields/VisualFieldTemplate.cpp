/*
 * Converts saved field layouts and their match results to and from JSON, words a match for display
 * and hashes both types. A match contains a whole template, so its JSON and its hash are built on
 * the template's own. Dates travel as text through IsoDate and match reasons as raw values through
 * the EnumCoding table. The object readers fill a local and assign it last, so a failed decode
 * leaves the caller's value unchanged.
 */
#include "core/visualfields/VisualFieldTemplate.h"

#include "core/common/Decoding.h"
#include "core/common/Hashing.h"

#include <limits>
#include <utility>

namespace orvane {

namespace {

using TimePoint = std::chrono::system_clock::time_point;

TimePoint requiredDate(const Json& object, const std::string& key)
{
    const auto text = Decoding::required<std::string>(object, key);
    const auto parsed = IsoDate::parse(text);
    if (!parsed) {
        // The key is present and holds a string by now, so this failure means only that the text
        // is no readable date. The dereference below relies on fail not returning.
        Decoding::fail(Decoding::Failure::dataCorrupted,
                       "Expected the date for key \"" + key + "\" to be ISO8601-formatted.");
    }
    return *parsed;
}

} // namespace

namespace VisualFieldTemplateMatchReasons {

std::string_view rawValue(VisualFieldTemplateMatchReason reason)
{
    return EnumCoding::rawValue(rawValues, reason);
}

std::optional<VisualFieldTemplateMatchReason> fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}

} // namespace VisualFieldTemplateMatchReasons

std::string VisualFieldTemplateMatch::summary() const
{
    // Any reason other than formID is worded as a file name match, so a new reason needs its own
    // wording here. A formID match with score 90 reads "Matched this form type with 90%
    // confidence."
    const char* subject =
        reason == VisualFieldTemplateMatchReason::formID ? "this form type" : "this file name";
    return std::string("Matched ") + subject + " with " + std::to_string(score) + "% confidence.";
}

void to_json(Json& json, const VisualFieldTemplate& layout)
{
    json = Json::object();
    json["createdAt"] = IsoDate::format(layout.createdAt);
    json["fields"] = layout.fields;
    // Without a form ID the key is left out, not written as null; the reader takes it as optional.
    if (layout.formID) {
        json["formID"] = *layout.formID;
    }
    json["id"] = layout.id;
    json["sourceFileName"] = layout.sourceFileName;
    json["updatedAt"] = IsoDate::format(layout.updatedAt);
}

void from_json(const Json& json, VisualFieldTemplate& layout)
{
    Decoding::object(json, "a Visual Fields template");
    VisualFieldTemplate result;
    result.id = Decoding::required<std::string>(json, "id");
    result.sourceFileName = Decoding::required<std::string>(json, "sourceFileName");
    result.formID = Decoding::optional<std::string>(json, "formID");
    // The list is checked by hand so that an absent key and a value that is no array fail
    // differently. An empty array is accepted and gives a template without fields.
    const auto fields = json.find("fields");
    if (fields == json.end()) {
        Decoding::fail(Decoding::Failure::keyNotFound, "No value associated with key \"fields\".");
    }
    if (!fields->is_array()) {
        Decoding::fail(Decoding::Failure::typeMismatch,
                       "The value for key \"fields\" has the wrong type.");
    }
    for (const Json& field : *fields) {
        // Each element goes through the field record's own decoding; one bad field throws and
        // rejects the whole template, so a partial list never gets out.
        result.fields.push_back(field.get<VisualFormField>());
    }
    result.createdAt = requiredDate(json, "createdAt");
    result.updatedAt = requiredDate(json, "updatedAt");
    layout = std::move(result);
}

void to_json(Json& json, VisualFieldTemplateMatchReason reason)
{
    EnumCoding::toJson(json, VisualFieldTemplateMatchReasons::rawValues, reason);
}

void from_json(const Json& json, VisualFieldTemplateMatchReason& reason)
{
    reason = EnumCoding::fromJson(json, VisualFieldTemplateMatchReasons::rawValues,
                                  "VisualFieldTemplateMatchReason",
                                  "Expected a match reason to be a string.");
}

void to_json(Json& json, const VisualFieldTemplateMatch& match)
{
    json = Json::object();
    json["template"] = match.templateValue;
    json["score"] = match.score;
    json["reason"] = match.reason;
}

void from_json(const Json& json, VisualFieldTemplateMatch& match)
{
    Decoding::object(json, "a Visual Fields template match");
    VisualFieldTemplateMatch result;
    // Tested before at(), which would otherwise raise the JSON library's own exception instead of
    // the decoding failure the other keys give.
    if (!json.contains("template")) {
        Decoding::fail(Decoding::Failure::keyNotFound,
                       "No value associated with key \"template\".");
    }
    result.templateValue = json.at("template").get<VisualFieldTemplate>();
    result.score = Decoding::required<std::int64_t>(json, "score");
    result.reason = Decoding::required<VisualFieldTemplateMatchReason>(json, "reason");
    match = std::move(result);
}

} // namespace orvane

std::size_t std::hash<orvane::VisualFieldTemplate>::operator()(
    const orvane::VisualFieldTemplate& layout) const noexcept
{
    std::size_t seed = 0;
    orvane::Hashing::mix(seed, layout.id);
    orvane::Hashing::mix(seed, layout.sourceFileName);
    // Presence is mixed in before the value, so a template without a form ID and one with it feed
    // different input to the hash.
    orvane::Hashing::mix(seed, layout.formID.has_value());
    if (layout.formID) {
        orvane::Hashing::mix(seed, *layout.formID);
    }
    // Every field is hashed on each call, so the cost of a lookup grows with the size of the
    // layout.
    for (const auto& field : layout.fields) {
        orvane::Hashing::mix(seed, field);
    }
    // The raw tick count is used because a time point has to be reduced to a number before it can
    // be mixed.
    orvane::Hashing::mix(seed, layout.createdAt.time_since_epoch().count());
    orvane::Hashing::mix(seed, layout.updatedAt.time_since_epoch().count());
    return seed;
}

std::size_t std::hash<orvane::VisualFieldTemplateMatch>::operator()(
    const orvane::VisualFieldTemplateMatch& match) const noexcept
{
    // The template's hash is the starting seed, so all that tells two templates apart there counts
    // here too.
    std::size_t seed = std::hash<orvane::VisualFieldTemplate>{}(match.templateValue);
    orvane::Hashing::mix(seed, match.score);
    // The enumerator's number is hashed, not its raw value, so reordering the enumerators changes
    // the result; the hash is fit for use in memory, not for storing.
    orvane::Hashing::mix(seed, static_cast<int>(match.reason));
    return seed;
}
