#pragma once

#include <string>

#include "core/common/Json.h"
#include "core/validation/ValidationIssue.h"

namespace orvane {

// One checklist item of a known form, such as "w9-tin". Lives beside the validation issue because
// its severity is the issue's, and both the support table and the assistant use it.
struct FormAssistantGuidanceItem {
    std::string id;
    std::string title;
    std::string detail; // one English sentence
    ValidationIssue::Severity severity = ValidationIssue::Severity::info;

    bool operator==(const FormAssistantGuidanceItem&) const = default;
};

// All four keys are required; `severity` is its integer raw value. Throws orvane::Error (decoding).
void to_json(Json& json, const FormAssistantGuidanceItem& item);
void from_json(const Json& json, FormAssistantGuidanceItem& item);

} // namespace orvane
