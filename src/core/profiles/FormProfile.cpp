/*
 * Converts form profiles, their field values and their types to and from JSON, and supplies type
 * titles and a sample value set. A profile is written and read through its parts: the type goes
 * through the raw value table, and each field through its own pair of functions. Reading builds a
 * local result and assigns it last, so a failure partway leaves the caller's object as it was.
 */
#include "core/profiles/FormProfile.h"

#include "core/profiles/detail/ProfileDates.h"

#include <algorithm>

#include "core/common/Decoding.h"
#include "core/common/Uuid.h"

namespace orvane {

namespace {

using Decoding::required;

// Reads the key as text, parses it and converts it to the system clock. The dereference at the end
// relies on Decoding::fail not returning.
std::chrono::system_clock::time_point requiredDate(const Json& json, const std::string& key)
{
    const auto text = required<std::string>(json, key);
    const auto parsed = IsoDate::parse(text);
    if (!parsed) {
        Decoding::fail(Decoding::Failure::dataCorrupted,
                       "Expected date string to be ISO8601-formatted.");
    }
    return profiles::detail::onSystemClock(*parsed);
}

} // namespace

namespace FormProfileTypes {

std::string_view rawValue(FormProfileType type)
{
    // The same table serves text lookup and JSON in both directions, so a type added to the enum
    // needs its row there and a case in title.
    return EnumCoding::rawValue(rawValues, type);
}

std::optional<FormProfileType> fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}

std::string_view title(FormProfileType type)
{
    switch (type) {
    case FormProfileType::personal:
        return "Personal";
    case FormProfileType::business:
        return "Business";
    case FormProfileType::employee:
        return "Employee";
    case FormProfileType::client:
        return "Client";
    case FormProfileType::custom:
        return "Custom";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so that a
    // compiler can warn when a new type has no title.
    return "Custom";
}

} // namespace FormProfileTypes

std::size_t FormProfile::sensitiveFieldCount() const
{
    return static_cast<std::size_t>(
        std::count_if(fields.begin(), fields.end(), [](const auto& f) { return f.isSensitive; }));
}

const FormProfileValueSet& FormProfileValueSet::samplePersonal()
{
    // Built on the first call and kept for the rest of the process, so the returned reference
    // stays valid; initialization is safe when several threads call at once.
    static const FormProfileValueSet sample{{
        {"first_name", "Jordan"},
        {"last_name", "Avery"},
        {"full_name", "Jordan Avery"},
        {"business_name", "Orvane Office Studio"},
        {"address_line_1", "1200 Market Street"},
        {"city", "San Francisco"},
        {"state", "CA"},
        {"zip", "94102"},
        {"country", "United States"},
        {"phone", "415-555-0134"},
        {"email", "jordan.avery@example.com"},
        {"date", "06/17/2026"},
    }};
    return sample;
}

void to_json(Json& json, FormProfileType type)
{
    EnumCoding::toJson(json, FormProfileTypes::rawValues, type);
}

void from_json(const Json& json, FormProfileType& type)
{
    type = EnumCoding::fromJson(json, FormProfileTypes::rawValues, "FormProfileType",
                                "Expected a profile type as a string.");
}

void to_json(Json& json, const FormProfileFieldValue& value)
{
    json = Json::object();
    json["id"] = value.id;
    json["label"] = value.label;
    // The key is left out rather than written as null. The isSensitive flag plays no part here: a
    // value held in memory is written even when the flag is set, so a caller must clear sensitive
    // values before writing.
    if (value.value) {
        json["value"] = *value.value;
    }
    json["isSensitive"] = value.isSensitive;
    json["updatedAt"] = IsoDate::format(value.updatedAt);
}

void from_json(const Json& json, FormProfileFieldValue& value)
{
    Decoding::object(json, "a profile value");
    FormProfileFieldValue result;
    result.id = required<std::string>(json, "id");
    result.label = required<std::string>(json, "label");
    // The one key that may be absent; the others here are required.
    result.value = Decoding::optional<std::string>(json, "value");
    result.isSensitive = required<bool>(json, "isSensitive");
    result.updatedAt = requiredDate(json, "updatedAt");
    value = std::move(result);
}

void to_json(Json& json, const FormProfile& profile)
{
    json = Json::object();
    json["id"] = profile.id;
    json["name"] = profile.name;
    json["type"] = profile.type;
    json["fields"] = profile.fields;
    json["createdAt"] = IsoDate::format(profile.createdAt);
    json["updatedAt"] = IsoDate::format(profile.updatedAt);
}

void from_json(const Json& json, FormProfile& profile)
{
    Decoding::object(json, "a profile");
    FormProfile result;
    // The id must parse as a UUID, and the parser's result is stored rather than the text as read.
    const auto id = Uuid::parse(required<std::string>(json, "id"));
    if (!id) {
        Decoding::fail(Decoding::Failure::dataCorrupted,
                       "Attempted to decode UUID from invalid UUID string.");
    }
    result.id = *id;
    result.name = required<std::string>(json, "name");
    // Checked first so that a missing key gives this layer's decoding error, not the JSON
    // library's own exception from at().
    if (!json.contains("type")) {
        Decoding::fail(Decoding::Failure::keyNotFound, "No value associated with key \"type\".");
    }
    result.type = json.at("type").get<FormProfileType>();
    // Each element goes through the field's from_json above, so one bad field fails the whole
    // profile.
    result.fields = required<std::vector<FormProfileFieldValue>>(json, "fields");
    result.createdAt = requiredDate(json, "createdAt");
    result.updatedAt = requiredDate(json, "updatedAt");
    profile = std::move(result);
}

} // namespace orvane
