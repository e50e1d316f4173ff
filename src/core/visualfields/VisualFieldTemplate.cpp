#include "core/visualfields/VisualFieldTemplate.h"

#include "core/common/Decoding.h"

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
        Decoding::fail(Decoding::Failure::dataCorrupted,
                       "Expected the date for key \"" + key + "\" to be ISO8601-formatted.");
    }
    return *parsed;
}

template <typename T> void hashMix(std::size_t& seed, const T& value)
{
    seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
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
    const char* subject =
        reason == VisualFieldTemplateMatchReason::formID ? "this form type" : "this file name";
    return std::string("Matched ") + subject + " with " + std::to_string(score) + "% confidence.";
}

void to_json(Json& json, const VisualFieldTemplate& layout)
{
    json = Json::object();
    json["createdAt"] = IsoDate::format(layout.createdAt);
    json["fields"] = layout.fields;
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
    const auto fields = json.find("fields");
    if (fields == json.end()) {
        Decoding::fail(Decoding::Failure::keyNotFound, "No value associated with key \"fields\".");
    }
    if (!fields->is_array()) {
        Decoding::fail(Decoding::Failure::typeMismatch,
                       "The value for key \"fields\" has the wrong type.");
    }
    for (const Json& field : *fields) {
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
    if (!json.contains("template")) {
        Decoding::fail(Decoding::Failure::keyNotFound,
                       "No value associated with key \"template\".");
    }
    result.templateValue = json.at("template").get<VisualFieldTemplate>();
    const auto score = json.find("score");
    if (score == json.end()) {
        Decoding::fail(Decoding::Failure::keyNotFound, "No value associated with key \"score\".");
    }
    if (!score->is_number_integer() ||
        (score->is_number_unsigned() &&
         score->get<std::uint64_t>() > std::uint64_t{std::numeric_limits<std::int64_t>::max()})) {
        Decoding::fail(Decoding::Failure::typeMismatch,
                       "The value for key \"score\" has the wrong type.");
    }
    result.score = score->get<std::int64_t>();
    result.reason = Decoding::required<VisualFieldTemplateMatchReason>(json, "reason");
    match = std::move(result);
}

} // namespace orvane

std::size_t std::hash<orvane::VisualFieldTemplate>::operator()(
    const orvane::VisualFieldTemplate& layout) const noexcept
{
    using orvane::hashMix;
    std::size_t seed = 0;
    hashMix(seed, layout.id);
    hashMix(seed, layout.sourceFileName);
    hashMix(seed, layout.formID.has_value());
    if (layout.formID) {
        hashMix(seed, *layout.formID);
    }
    for (const auto& field : layout.fields) {
        hashMix(seed, field);
    }
    hashMix(seed, layout.createdAt.time_since_epoch().count());
    hashMix(seed, layout.updatedAt.time_since_epoch().count());
    return seed;
}

std::size_t std::hash<orvane::VisualFieldTemplateMatch>::operator()(
    const orvane::VisualFieldTemplateMatch& match) const noexcept
{
    using orvane::hashMix;
    std::size_t seed = std::hash<orvane::VisualFieldTemplate>{}(match.templateValue);
    hashMix(seed, match.score);
    hashMix(seed, static_cast<int>(match.reason));
    return seed;
}
