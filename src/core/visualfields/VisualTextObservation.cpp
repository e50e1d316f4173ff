/*
 * Turns text observations into JSON and back, and hashes them for unordered containers. Writer and
 * reader share one set of keys and must change together.
 */
#include "core/visualfields/VisualTextObservation.h"

#include "core/common/Decoding.h"
#include "core/common/Hashing.h"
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
    Decoding::object(json, "a text observation");
    // A throw part way, say at "bounds" after "id" and "text" were read, discards this local and
    // leaves the caller's observation as it was.
    VisualTextObservation result;
    result.id = Decoding::required<std::string>(json, "id");
    result.text = Decoding::required<std::string>(json, "text");
    result.pageIndex = Decoding::required<std::int64_t>(json, "pageIndex");
    result.bounds = visualfields::detail::requiredRect(json, "bounds");
    result.confidence = Decoding::required<double>(json, "confidence");
    observation = std::move(result);
}

} // namespace orvane

std::size_t std::hash<orvane::VisualTextObservation>::operator()(
    const orvane::VisualTextObservation& observation) const noexcept
{
    // The id alone would not do as the key: it can repeat between detection runs, and equality
    // compares the other members too. Each step folds one more value into the seed, with bounds
    // entering as four separate numbers.
    std::size_t seed = 0;
    orvane::Hashing::mix(seed, observation.id);
    orvane::Hashing::mix(seed, observation.text);
    orvane::Hashing::mix(seed, observation.pageIndex);
    orvane::Hashing::mix(seed, observation.bounds.x);
    orvane::Hashing::mix(seed, observation.bounds.y);
    orvane::Hashing::mix(seed, observation.bounds.width);
    orvane::Hashing::mix(seed, observation.bounds.height);
    orvane::Hashing::mix(seed, observation.confidence);
    return seed;
}
