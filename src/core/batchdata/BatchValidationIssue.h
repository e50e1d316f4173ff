#pragma once

#include <string>

#include "core/common/Json.h"

namespace orvane {

// One finding about one field of one record. `severity` is plain text ("info", "warning" or
// "error" from every producer) and is never normalised.
struct BatchValidationIssue {
    std::string fieldID;
    std::string severity;
    std::string message;

    bool operator==(const BatchValidationIssue&) const = default;
};

void to_json(Json& json, const BatchValidationIssue& issue);
// Throws orvane::Error (decoding) for a missing, null or mistyped key.
void from_json(const Json& json, BatchValidationIssue& issue);

} // namespace orvane
