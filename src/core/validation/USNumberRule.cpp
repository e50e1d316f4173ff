/*
 * Checks text fields that hold United States identification and bank numbers and reports the first
 * problem found. USNumbers::reads decides whether a trimmed value fits a kind, and USNumberRule
 * decides which fields it is applied to, by label keywords or by profile field IDs. The checks of
 * a rule run in the order they were given, and the first failure or an empty value ends the run
 * for that field.
 */
#include "core/validation/USNumberRule.h"

#include "core/common/Text.h"
#include "core/validation/ValidationRuleOperations.h"
#include "core/validation/detail/FormRuleSupport.h"

namespace orvane {

namespace ops = ValidationRuleOperations;

namespace USNumbers {

// The expression is built on the first call and lives until the program ends, so callers may keep
// the reference. Each dash is optional by itself: "123-456789" passes too.
const Regex& ssnPattern()
{
    static const Regex expression(R"(^\d{3}-?\d{2}-?\d{4}$)");
    return expression;
}

// Nine digits without dashes fit this pattern and the SSN one alike; "12-3456789" fits only this
// one.
const Regex& einPattern()
{
    static const Regex expression(R"(^\d{2}-?\d{7}$)");
    return expression;
}

// Expects the caller to have trimmed the value; the anchored patterns reject a leading space.
bool reads(USNumberKind kind, std::string_view trimmed)
{
    static const Regex routingPattern(R"(^\d{9}$)");
    switch (kind) {
    case USNumberKind::ssn:
        return ops::regexMatches(ssnPattern(), trimmed);
    case USNumberKind::ein:
        return ops::regexMatches(einPattern(), trimmed);
    case USNumberKind::taxpayerID:
        return ops::regexMatches(ssnPattern(), trimmed) || ops::regexMatches(einPattern(), trimmed);
    case USNumberKind::routing:
        return ops::regexMatches(routingPattern, trimmed);
    // Only numeric characters are counted, so "1234-5678" counts as 8 and passes, while "12-3"
    // counts as 3 and fails. Both limits are included.
    case USNumberKind::account: {
        const auto digits = ops::numericCharacters(trimmed).size();
        return digits >= 4 && digits <= 17;
    }
    }
    // Reached only by a value outside the enumerators, which reads as no number.
    return false;
}

} // namespace USNumbers

USNumberRule::USNumberRule(std::vector<Check> ruleChecks, ValidationIssue::Severity ruleSeverity,
                           std::optional<std::string> ruleRequiredMessage,
                           std::vector<std::string_view> ruleProfileFieldIDs)
    : checks(std::move(ruleChecks)), severity(ruleSeverity),
      requiredMessage(std::move(ruleRequiredMessage)),
      profileFieldIDs(std::move(ruleProfileFieldIDs))
{
}

std::vector<ValidationIssue> USNumberRule::validate(const PDFFormField& field,
                                                    std::span<const PDFFormField> allFields) const
{
    return validateInContext(field, allFields, {});
}

std::vector<ValidationIssue>
USNumberRule::validateInContext(const PDFFormField& field, std::span<const PDFFormField> allFields,
                                const FieldContexts& contexts) const
{
    if (!ops::isText(field)) {
        return {};
    }
    const auto label = ops::combinedLabel(field);
    for (const Check& check : checks) {
        // With no profile IDs the keywords decide alone. Otherwise the keyword result is only one
        // input to ownsField.
        const bool named = ops::containsAny(label, check.keywords);
        const bool owned = profileFieldIDs.empty()
                               ? named
                               : validation::detail::ownsField(field, profileFieldIDs, named);
        if (!owned) {
            continue;
        }
        const auto value = Text::trimmedOfWhiteSpaceAndLineBreaks(field.value);
        if (value.empty()) {
            // The required test looks at the other fields and contexts, so it runs only when there
            // is a message to report.
            if (requiredMessage &&
                validation::detail::numberIsAskedFor(field, allFields, contexts)) {
                return validation::detail::issueOn(field, severity, *requiredMessage);
            }
            // Leaves the whole function, not just this check: the value is equally empty for the
            // checks that follow.
            return {};
        }
        if (!USNumbers::reads(check.kind, value)) {
            return validation::detail::issueOn(field, severity, check.message);
        }
    }
    return {};
}

} // namespace orvane
