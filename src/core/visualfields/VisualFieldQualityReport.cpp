#include "core/visualfields/VisualFieldQualityReport.h"

#include "core/common/Decoding.h"
#include "core/visualfields/detail/HashMix.h"
#include "core/visualfields/detail/StrictJson.h"

#include <utility>

namespace orvane {

void to_json(Json& json, const VisualFieldQualityReport& report)
{
    json = Json::object();
    json["fieldID"] = report.fieldID;
    json["score"] = report.score;
    json["pageContainmentRatio"] = report.pageContainmentRatio;
    json["textOverlapRatio"] = report.textOverlapRatio;
    json["looksBlank"] = report.looksBlank;
}

void from_json(const Json& json, VisualFieldQualityReport& report)
{
    using namespace visualfields::detail;
    Decoding::object(json, "a field quality report");
    VisualFieldQualityReport result;
    result.fieldID = Decoding::required<std::string>(json, "fieldID");
    result.score = requiredInteger(json, "score");
    result.pageContainmentRatio = requiredNumber(json, "pageContainmentRatio");
    result.textOverlapRatio = requiredNumber(json, "textOverlapRatio");
    result.looksBlank = Decoding::required<bool>(json, "looksBlank");
    report = std::move(result);
}

} // namespace orvane

std::size_t std::hash<orvane::VisualFieldQualityReport>::operator()(
    const orvane::VisualFieldQualityReport& report) const noexcept
{
    using orvane::visualfields::detail::hashMix;
    std::size_t seed = 0;
    hashMix(seed, report.fieldID);
    hashMix(seed, report.score);
    hashMix(seed, report.pageContainmentRatio);
    hashMix(seed, report.textOverlapRatio);
    hashMix(seed, report.looksBlank);
    return seed;
}
