#include "core/validation/I9Rules.h"

#include "core/common/Text.h"
#include "core/validation/GenericValidationRules.h"
#include "core/validation/ValidationRuleOperations.h"
#include "core/validation/detail/FormRuleSupport.h"

#include <algorithm>

namespace orvane {

namespace ops = ValidationRuleOperations;
using validation::detail::issueOn;
using Severity = ValidationIssue::Severity;

namespace {

bool isStatusBox(const PDFFormField& field)
{
    return ops::isCheckOrRadio(field) &&
           ops::containsAny(ops::combinedLabel(field), I9Section1CitizenshipRule::keywords);
}

} // namespace

std::vector<ValidationIssue> I9Section1NameRule::validate(const PDFFormField& field,
                                                          std::span<const PDFFormField>) const
{
    const auto value = validation::detail::ownedTextValue(field, keywords);
    if (value && value->empty() && !validation::detail::namesAnotherPerson(field)) {
        return issueOn(field, Severity::error, message);
    }
    return {};
}

std::vector<ValidationIssue> I9Section1AddressRule::validate(const PDFFormField& field,
                                                             std::span<const PDFFormField>) const
{
    const auto value = validation::detail::ownedTextValue(field, keywords);
    if (value && value->empty()) {
        return issueOn(field, Severity::error, message);
    }
    return {};
}

std::vector<ValidationIssue>
I9Section1DateOfBirthRule::validate(const PDFFormField& field, std::span<const PDFFormField>) const
{
    const auto value = validation::detail::ownedTextValue(field, keywords);
    if (!value) {
        return {};
    }
    if (value->empty()) {
        return issueOn(field, Severity::error, requiredMessage);
    }
    if (!ops::regexMatches(DateFormatRule::dateRegex(), *value)) {
        return issueOn(field, Severity::warning, formatMessage);
    }
    return {};
}

std::vector<ValidationIssue> I9Section1SSNRule::validate(const PDFFormField& field,
                                                         std::span<const PDFFormField>) const
{
    const auto value = validation::detail::ownedTextValue(field, keywords);
    if (value && !value->empty() && !ops::regexMatches(SSNFormatRule::ssnRegex(), *value)) {
        return issueOn(field, Severity::error, message);
    }
    return {};
}

std::vector<ValidationIssue>
I9Section1CitizenshipRule::validate(const PDFFormField& field,
                                    std::span<const PDFFormField> allFields) const
{
    if (!isStatusBox(field)) {
        return {};
    }
    const bool anySelected =
        std::any_of(allFields.begin(), allFields.end(), [](const PDFFormField& box) {
            return ops::isSelected(box) && isStatusBox(box);
        });
    if (anySelected) {
        return {};
    }
    return issueOn(field, Severity::error, message);
}

std::vector<ValidationIssue>
I9Section1SignatureDateRule::validate(const PDFFormField& field,
                                      std::span<const PDFFormField>) const
{
    if (validation::detail::isSignatureWidget(field)) {
        return {};
    }
    const auto label = ops::combinedLabel(field);
    if (!Text::contains(label, "signature") || !Text::contains(label, "employee")) {
        return {};
    }
    if (ops::isEmptyValue(field.value)) {
        return issueOn(field, Severity::error, message);
    }
    return {};
}

std::vector<ValidationIssue> I9Section2EmployerRule::validate(const PDFFormField& field,
                                                              std::span<const PDFFormField>) const
{
    const auto value = validation::detail::ownedTextValue(field, keywords);
    if (value && value->empty()) {
        return issueOn(field, Severity::warning, message);
    }
    return {};
}

namespace I9Rules {

FormValidationRuleList all()
{
    return makeRuleList(I9Section1NameRule{}, I9Section1AddressRule{}, I9Section1DateOfBirthRule{},
                        I9Section1SSNRule{}, I9Section1CitizenshipRule{},
                        I9Section1SignatureDateRule{}, I9Section2EmployerRule{});
}

} // namespace I9Rules

} // namespace orvane
