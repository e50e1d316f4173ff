/*
 * Maps form ids to functions that build rule lists. Forms with a rule set of their own point
 * straight at its builder, while families that share one builder go through small lambdas that
 * pass in the form's printed name. Nothing is built here: the caller walks the table and calls
 * each entry's function to get a list it owns. The 9465 rules are defined in this file from the
 * shared US rule types.
 */
#include "core/validation/FormRuleRegistry.h"

#include "core/validation/F1040Rules.h"
#include "core/validation/F1040XRules.h"
#include "core/validation/F1099Rules.h"
#include "core/validation/I9Rules.h"
#include "core/validation/USGovernmentRules.h"
#include "core/validation/W4Rules.h"
#include "core/validation/W8BENRules.h"
#include "core/validation/W9Rules.h"

#include <vector>

namespace orvane::FormRuleRegistry {

namespace {

// The first argument of the text rules is a list of label keywords, the last the message. The list
// order is the order in which the engine runs the rules and so the order of their issues on one
// field.
FormValidationRuleList form9465Rules()
{
    using Severity = ValidationIssue::Severity;
    return makeRuleList(
        RequiredTextRuleUS({"name", "taxpayer name"}, "9465: Taxpayer name is required"),
        AtLeastOneFilledRuleUS({"social security", "ssn", "employer identification", "ein"},
                               "9465: Taxpayer ID is required", Severity::error),
        NumericTextRuleUS({"amount you can pay", "payment", "balance due", "installment"},
                          "9465: Payment amount fields should be numeric"),
        BankAccountRuleUS("9465"),
        RequiredTextRuleUS({"signature", "sign here"}, "9465: Signature is required"));
}

} // namespace

// Entries hold plain function pointers, so a lambda here must capture nothing; that is why each
// form name is written inside its lambda. The returned span views a function-local static and the
// ids are string literals, so both stay valid after the call.
std::span<const FormRuleRegistration> registrations()
{
    // Form ids in registration order; forms without an entry get the generic rules only.
    static const std::vector<FormRuleRegistration> table = {
        {"w4", &W4Rules::all},
        {"w9", &W9Rules::all},
        {"w8ben", &W8BENRules::all},
        {"1040x", [] { return F1040XRules::all(); }},
        {"1040", &F1040Rules::all},
        {"i9", &I9Rules::all},
        {"1099", &F1099Rules::all},
        {"1099nec", &F1099Rules::all},
        {"1099misc", &F1099Rules::all},
        {"1099int", &F1099Rules::all},
        {"w8bene", &USGovernmentRules::w8bene},
        {"4506t", &USGovernmentRules::f4506t},
        {"ss4", &USGovernmentRules::ss4},
        {"941", &USGovernmentRules::f941},
        {"scheduleC", &USGovernmentRules::scheduleC},
        {"8822", &USGovernmentRules::f8822},
        {"2848", &USGovernmentRules::f2848},
        {"9465", &form9465Rules},
        {"i130", [] { return USGovernmentRules::immigration("I-130"); }},
        {"i485", [] { return USGovernmentRules::immigration("I-485"); }},
        {"i765", [] { return USGovernmentRules::immigration("I-765"); }},
        {"i864", [] { return USGovernmentRules::immigration("I-864"); }},
        {"n400", [] { return USGovernmentRules::immigration("N-400"); }},
        {"i90", [] { return USGovernmentRules::immigration("I-90"); }},
        {"i751", [] { return USGovernmentRules::immigration("I-751"); }},
        {"i539", [] { return USGovernmentRules::immigration("I-539"); }},
        {"va21526ez", [] { return USGovernmentRules::va("VA 21-526EZ"); }},
        {"va1010ez", [] { return USGovernmentRules::va("VA 10-10EZ"); }},
        {"ds11", [] { return USGovernmentRules::passport("DS-11"); }},
        {"ds82", [] { return USGovernmentRules::passport("DS-82"); }},
        {"ds5504", [] { return USGovernmentRules::passport("DS-5504"); }},
        {"ds64", [] { return USGovernmentRules::passport("DS-64"); }},
    };
    return table;
}

} // namespace orvane::FormRuleRegistry
