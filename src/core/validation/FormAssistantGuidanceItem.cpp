/*
 * Converts a guidance item to and from a JSON object whose four keys match on both sides.
 */
#include "core/validation/FormAssistantGuidanceItem.h"

#include "core/common/Decoding.h"

namespace orvane {

void to_json(Json& json, const FormAssistantGuidanceItem& item)
{
    json = Json::object();
    json["id"] = item.id;
    json["title"] = item.title;
    json["detail"] = item.detail;
    json["severity"] = item.severity;
}

void from_json(const Json& json, FormAssistantGuidanceItem& item)
{
    using Decoding::required;
    Decoding::object(json, "a guidance item");
    FormAssistantGuidanceItem result;
    result.id = required<std::string>(json, "id");
    result.title = required<std::string>(json, "title");
    result.detail = required<std::string>(json, "detail");
    // Checked by hand so that a missing key is reported through Decoding::fail, not by json.at
    // below.
    if (!json.contains("severity")) {
        Decoding::fail(Decoding::Failure::keyNotFound,
                       "No value associated with key \"severity\".");
    }
    result.severity = json.at("severity").get<ValidationIssue::Severity>();
    // Assigned last: if any key fails to decode, the caller's item keeps its former contents.
    item = std::move(result);
}

} // namespace orvane
