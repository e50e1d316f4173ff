#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/validation/FormAssistantGuidanceItem.h"

// The checklist of a known form: what to verify before the form leaves the user's hands.
// Stateless; safe on any thread.
namespace orvane::FormAssistantTemplateRules {

// Three built-in items for "w9", "w4", "i9", "w8ben" and "td1" (exact ids); any other id gets
// the support table's checklist; no id, or an id neither knows, gets an empty list.
std::vector<FormAssistantGuidanceItem> guidance(const std::optional<std::string>& formID);

} // namespace orvane::FormAssistantTemplateRules
