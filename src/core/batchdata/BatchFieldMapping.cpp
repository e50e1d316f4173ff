#include "core/batchdata/BatchFieldMapping.h"

#include "core/common/Decoding.h"

#include <functional>
#include <utility>

namespace orvane {

void to_json(Json& json, const BatchFieldMapping& mapping)
{
    json = Json::object();
    json["fieldID"] = mapping.fieldID;
    json["fieldName"] = mapping.fieldName;
    json["displayName"] = mapping.displayName;
    json["sourceColumn"] = mapping.sourceColumn;
    json["score"] = mapping.score;
    if (mapping.semanticKind) {
        json["semanticKind"] = *mapping.semanticKind;
    }
}

void from_json(const Json& json, BatchFieldMapping& mapping)
{
    Decoding::object(json, "a batch field mapping");
    BatchFieldMapping result;
    result.fieldID = Decoding::required<std::string>(json, "fieldID");
    result.fieldName = Decoding::required<std::string>(json, "fieldName");
    result.displayName = Decoding::required<std::string>(json, "displayName");
    result.sourceColumn = Decoding::required<std::string>(json, "sourceColumn");
    result.score = Decoding::required<double>(json, "score");
    result.semanticKind = Decoding::optional<CuratedFormSemanticKind>(json, "semanticKind");
    mapping = std::move(result);
}

} // namespace orvane

std::size_t std::hash<orvane::BatchFieldMapping>::operator()(
    const orvane::BatchFieldMapping& mapping) const noexcept
{
    std::size_t seed = 0;
    const auto mix = [&seed](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    mix(std::hash<std::string>{}(mapping.fieldID));
    mix(std::hash<std::string>{}(mapping.fieldName));
    mix(std::hash<std::string>{}(mapping.displayName));
    mix(std::hash<std::string>{}(mapping.sourceColumn));
    mix(std::hash<double>{}(mapping.score));
    mix(mapping.semanticKind ? static_cast<std::size_t>(*mapping.semanticKind) + 1 : 0);
    return seed;
}
