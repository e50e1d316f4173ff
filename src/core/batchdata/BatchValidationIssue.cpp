/*
 * Converts one validation issue to and from a JSON object with three required text keys.
 */
#include "core/batchdata/BatchValidationIssue.h"

#include "core/common/Decoding.h"

namespace orvane {

void to_json(Json& json, const BatchValidationIssue& issue)
{
    json = Json{
        {"fieldID", issue.fieldID},
        {"severity", issue.severity},
        {"message", issue.message},
    };
}

void from_json(const Json& json, BatchValidationIssue& issue)
{
    const Json& object = Decoding::object(json, "BatchValidationIssue");
    // The order must match the struct's members: all three are strings, so swapped lines would
    // still compile and mix up their meaning.
    issue = BatchValidationIssue{
        Decoding::required<std::string>(object, "fieldID"),
        Decoding::required<std::string>(object, "severity"),
        Decoding::required<std::string>(object, "message"),
    };
}

} // namespace orvane
