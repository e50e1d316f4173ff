/*
 * Looks up the checklist of a form, first among built-in lists and then in the government form
 * support table. The built-in lists are created once and never changed, and a caller receives its
 * own copy, so it may edit or reorder the result freely.
 */
#include "core/assistant/FormAssistantTemplateRules.h"

#include <map>
#include <string_view>

#include "core/validation/USGovernmentFormSupport.h"

namespace orvane::FormAssistantTemplateRules {

namespace {

// Returns a reference to a function-local static, which stays valid for the rest of the program
// and is initialised once even under concurrent first calls.
const std::map<std::string, std::vector<FormAssistantGuidanceItem>, std::less<>>& builtIn()
{
    using Severity = ValidationIssue::Severity;
    constexpr Severity info = Severity::info;
    constexpr Severity warning = Severity::warning;
    // Items are handed out in the order written here. Their ids are not always the form id plus a
    // suffix: those of "w8ben" start with "w8-", so an item id can't be derived from the form id.
    // Warning marks the status, foreign tax ID and claim amount items; the rest are info.
    static const std::map<std::string, std::vector<FormAssistantGuidanceItem>, std::less<>> items{
        {"w9",
         {{"w9-name", "Name and business name",
           "Review legal name, business name, and federal tax classification.", info},
          {"w9-tin", "Taxpayer ID", "Confirm SSN, EIN, or other TIN before export.", info},
          {"w9-signature", "Certification",
           "Check signature and date before sharing the final form.", info}}},
        {"w4",
         {{"w4-identity", "Employee identity", "Review name, address, SSN, and filing status.",
           info},
          {"w4-jobs", "Jobs and dependents",
           "Review multiple jobs, dependents, and extra withholding sections.", info},
          {"w4-signature", "Signature", "Check signature and date before export.", info}}},
        {"i9",
         {{"i9-identity", "Employee section",
           "Review name, address, date of birth, email, and phone.", info},
          {"i9-status", "Citizenship status",
           "Confirm citizenship or work authorization selection.", warning},
          {"i9-signature", "Signature", "Check employee signature and date.", info}}},
        {"w8ben",
         {{"w8-country", "Foreign status",
           "Review country of citizenship, permanent address, and tax residency.", info},
          {"w8-ftin", "Foreign tax ID", "Confirm FTIN or treaty-related fields when applicable.",
           warning},
          {"w8-signature", "Certification", "Check signature and date before export.", info}}},
        {"td1",
         {{"td1-identity", "Employee identity", "Review name, address, date of birth, and SIN.",
           info},
          {"td1-claim", "Claim amount", "Confirm total claim amount and any additional credits.",
           warning},
          {"td1-signature", "Certification", "Check signature and date before export.", info}}},
    };
    return items;
}

} // namespace

std::vector<FormAssistantGuidanceItem> guidance(const std::optional<std::string>& formID)
{
    if (!formID) {
        return {};
    }
    // A built-in list hides the support table's list for the same id, and the two are not merged.
    // The match is case-sensitive, so "W9" misses here and goes on to the support table.
    if (const auto found = builtIn().find(*formID); found != builtIn().end()) {
        return found->second;
    }
    if (auto definition = USGovernmentFormSupport::definition(formID)) {
        return std::move(definition->guidance);
    }
    return {};
}

} // namespace orvane::FormAssistantTemplateRules
