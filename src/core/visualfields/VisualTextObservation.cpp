#include "core/visualfields/VisualTextObservation.h"

#include "core/common/Decoding.h"
#include "core/visualfields/detail/HashMix.h"
#include "core/visualfields/detail/StrictJson.h"

#include <utility>

namespace orvane {

void to_json(Json& json, const VisualTextObservation& observation)
{
    json = Json::object();
    json["id"] = observation.id;
    json["text"] = observation.text;
    json["pageIndex"] = observation.pageIndex;
    json["bounds"] = visualfields::detail::rectToJson(observation.bounds);
    json["confidence"] = observation.confidence;
}

void from_json(const Json& json, VisualTextObservation& observation)
{
    using namespace visualfields::detail;
    Decoding::object(json, "a text observation");
    VisualTextObservation result;
    result.id = Decoding::required<std::string>(json, "id");
    result.text = Decoding::required<std::string>(json, "text");
    result.pageIndex = requiredInteger(json, "pageIndex");
    result.bounds = requiredRect(json, "bounds");
    result.confidence = requiredNumber(json, "confidence");
    observation = std::move(result);
}

} // namespace orvane

std::size_t std::hash<orvane::VisualTextObservation>::operator()(
    const orvane::VisualTextObservation& observation) const noexcept
{
    using orvane::visualfields::detail::hashMix;
    std::size_t seed = 0;
    hashMix(seed, observation.id);
    hashMix(seed, observation.text);
    hashMix(seed, observation.pageIndex);
    hashMix(seed, observation.bounds.x);
    hashMix(seed, observation.bounds.y);
    hashMix(seed, observation.bounds.width);
    hashMix(seed, observation.bounds.height);
    hashMix(seed, observation.confidence);
    return seed;
}
