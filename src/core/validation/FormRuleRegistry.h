#pragma once

#include <span>
#include <string_view>

#include "core/validation/FormValidationRule.h"

namespace orvane {

// One entry of the per-form rule table: the form id (exact, case-sensitive) and the function that
// builds that form's rule list. Each call builds a fresh list, so ids that share rules ("1099",
// "1099nec", ...) each own their list.
struct FormRuleRegistration {
    std::string_view formID;
    FormValidationRuleList (*makeRules)();
};

// The table the validation engine reads once, in order, when it is built; a later entry with the
// same id would replace an earlier one.
//
// To plug in a form's rules, add one line to the table in FormRuleRegistry.cpp and nothing else:
//
//     {"w9", &W9Rules::all},
//     {"i130", [] { return USGovernmentRules::immigration("I-130"); }},
//
// where `W9Rules::all()` returns a `FormValidationRuleList` (see `makeRuleList`). Rules are
// classes derived from `FormValidationRule` with a const `validate`, written with the shared
// operations of ValidationRuleOperations.h; they must keep no mutable state, because the engine
// runs them on several threads at once. Regular expressions go in function-local statics
// (`static const Regex`), compiled once.
namespace FormRuleRegistry {
std::span<const FormRuleRegistration> registrations();
} // namespace FormRuleRegistry

} // namespace orvane
