#include "core/visualfields/VisualFormField.h"

#include "core/common/Decoding.h"
#include "core/visualfields/detail/HashMix.h"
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
    using namespace visualfields::detail;
    Decoding::object(json, "a Visual Fields field");
    VisualFormField result;
    result.id = Decoding::required<std::string>(json, "id");
    result.label = Decoding::required<std::string>(json, "label");
    result.pageIndex = requiredInteger(json, "pageIndex");
    result.bounds = requiredRect(json, "bounds");
    result.value = Decoding::required<std::string>(json, "value");
    result.source = Decoding::required<VisualFormFieldSource>(json, "source");
    result.confidence = requiredNumber(json, "confidence");
    result.isConfirmed = Decoding::required<bool>(json, "isConfirmed");
    field = std::move(result);
}

} // namespace orvane

std::size_t
std::hash<orvane::VisualFormField>::operator()(const orvane::VisualFormField& field) const noexcept
{
    using orvane::visualfields::detail::hashMix;
    std::size_t seed = 0;
    hashMix(seed, field.id);
    hashMix(seed, field.label);
    hashMix(seed, field.pageIndex);
    hashMix(seed, field.bounds.x);
    hashMix(seed, field.bounds.y);
    hashMix(seed, field.bounds.width);
    hashMix(seed, field.bounds.height);
    hashMix(seed, field.value);
    hashMix(seed, static_cast<int>(field.source));
    hashMix(seed, field.confidence);
    hashMix(seed, field.isConfirmed);
    return seed;
}
