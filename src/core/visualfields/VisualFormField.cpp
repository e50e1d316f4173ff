/*
 * Turns form fields and their sources into JSON and back, and hashes a field for unordered
 * containers. One table, rawValues, drives the source text in both directions, so the two cannot
 * drift apart. The field's writer and reader use the same keys, so a key added to one must be
 * added to the other.
 */
#include "core/visualfields/VisualFormField.h"

#include "core/common/Decoding.h"
#include "core/common/Hashing.h"
#include "core/visualfields/detail/StrictJson.h"

#include <utility>

namespace orvane {

namespace VisualFormFieldSources {

std::string_view rawValue(VisualFormFieldSource source)
{
    return EnumCoding::rawValue(rawValues, source);
}

std::optional<VisualFormFieldSource> fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}

} // namespace VisualFormFieldSources

void to_json(Json& json, VisualFormFieldSource source)
{
    EnumCoding::toJson(json, VisualFormFieldSources::rawValues, source);
}

void from_json(const Json& json, VisualFormFieldSource& source)
{
    source = EnumCoding::fromJson(json, VisualFormFieldSources::rawValues, "VisualFormFieldSource",
                                  "Expected a field source to be a string.");
}

void to_json(Json& json, const VisualFormField& field)
{
    // Starting from a fresh object drops whatever the caller's value held before, so no old key
    // survives.
    json = Json::object();
    json["id"] = field.id;
    json["label"] = field.label;
    json["pageIndex"] = field.pageIndex;
    json["bounds"] = visualfields::detail::rectToJson(field.bounds);
    json["value"] = field.value;
    json["source"] = field.source;
    json["confidence"] = field.confidence;
    json["isConfirmed"] = field.isConfirmed;
}

void from_json(const Json& json, VisualFormField& field)
{
    Decoding::object(json, "a Visual Fields field");
    // Filled apart from the caller's field and moved over only at the end: when a later key such
    // as "source" throws, the caller's field keeps its old contents.
    VisualFormField result;
    result.id = Decoding::required<std::string>(json, "id");
    result.label = Decoding::required<std::string>(json, "label");
    result.pageIndex = Decoding::required<std::int64_t>(json, "pageIndex");
    result.bounds = visualfields::detail::requiredRect(json, "bounds");
    result.value = Decoding::required<std::string>(json, "value");
    result.source = Decoding::required<VisualFormFieldSource>(json, "source");
    result.confidence = Decoding::required<double>(json, "confidence");
    result.isConfirmed = Decoding::required<bool>(json, "isConfirmed");
    field = std::move(result);
}

} // namespace orvane

std::size_t
std::hash<orvane::VisualFormField>::operator()(const orvane::VisualFormField& field) const noexcept
{
    // Equal fields must hash alike, so mix in only members that the defaulted equality compares.
    std::size_t seed = 0;
    orvane::Hashing::mix(seed, field.id);
    orvane::Hashing::mix(seed, field.label);
    orvane::Hashing::mix(seed, field.pageIndex);
    orvane::Hashing::mix(seed, field.bounds.x);
    orvane::Hashing::mix(seed, field.bounds.y);
    orvane::Hashing::mix(seed, field.bounds.width);
    orvane::Hashing::mix(seed, field.bounds.height);
    orvane::Hashing::mix(seed, field.value);
    // The source goes in as its enumerator number (ocr 0, pdfText 1, manual 2), so reordering the
    // enumeration changes hashes but not the JSON text.
    orvane::Hashing::mix(seed, static_cast<int>(field.source));
    orvane::Hashing::mix(seed, field.confidence);
    orvane::Hashing::mix(seed, field.isConfirmed);
    return seed;
}
