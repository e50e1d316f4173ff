/*
 * Reads and writes a field quality report as a flat JSON object and hashes it for unordered
 * containers. The writer's keys are exactly those the reader requires, so a key renamed or added
 * on one side must change on the other.
 */
#include "core/visualfields/VisualFieldQualityReport.h"

#include "core/common/Decoding.h"
#include "core/common/Hashing.h"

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
    Decoding::object(json, "a field quality report");
    // Values are decoded into a local, so a missing or mistyped key throws before `report` is
    // touched.
    VisualFieldQualityReport result;
    result.fieldID = Decoding::required<std::string>(json, "fieldID");
    result.score = Decoding::required<std::int64_t>(json, "score");
    result.pageContainmentRatio = Decoding::required<double>(json, "pageContainmentRatio");
    result.textOverlapRatio = Decoding::required<double>(json, "textOverlapRatio");
    result.looksBlank = Decoding::required<bool>(json, "looksBlank");
    report = std::move(result);
}

} // namespace orvane

std::size_t std::hash<orvane::VisualFieldQualityReport>::operator()(
    const orvane::VisualFieldQualityReport& report) const noexcept
{
    // These are the members the defaulted operator== compares. One left out here would keep equal
    // reports equal in hash but make differing ones collide.
    std::size_t seed = 0;
    orvane::Hashing::mix(seed, report.fieldID);
    orvane::Hashing::mix(seed, report.score);
    orvane::Hashing::mix(seed, report.pageContainmentRatio);
    orvane::Hashing::mix(seed, report.textOverlapRatio);
    orvane::Hashing::mix(seed, report.looksBlank);
    return seed;
}
