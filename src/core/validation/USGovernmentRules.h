#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/validation/FormValidationRule.h"
#include "core/validation/USNumberRule.h"

namespace orvane {

// Keyword rules for the United States government forms that have no rule set of their own. Each
// rule finds its fields by keywords in the lower-cased label and trims values of white space and
// line breaks. A field is "filled" when its trimmed value is not empty and its value is not
// exactly "Off". The rules are immutable values.

// An empty text field whose label holds a keyword.
class RequiredTextRuleUS final : public FormValidationRule {
  public:
    // Whose box the rule asks for: the filer's own (never a box whose label, or the heading of the
    // section it sits in, names another person) or anyone's (a preparer's, an employer's on the
    // employer's own return).
    enum class Person { filer, anyone };

    RequiredTextRuleUS(std::vector<std::string> ruleKeywords, std::string ruleMessage,
                       ValidationIssue::Severity ruleSeverity = ValidationIssue::Severity::error,
                       Person rulePerson = Person::anyone);
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
    std::vector<ValidationIssue> validateInContext(const PDFFormField& field,
                                                   std::span<const PDFFormField> allFields,
                                                   const FieldContexts& contexts) const override;

    std::vector<std::string> keywords;
    std::string message;
    ValidationIssue::Severity severity;
    Person person;
};

// A warning for a text field whose label holds a keyword and whose value, trimmed and without "$"
// and ",", is no number. White space left inside after the removal fails ("$ 5").
class NumericTextRuleUS final : public FormValidationRule {
  public:
    NumericTextRuleUS(std::vector<std::string> ruleKeywords, std::string ruleMessage);
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;

    std::vector<std::string> keywords;
    std::string message;
};

// While no field whose label holds a keyword is filled, every one of them carries the issue.
// Signature widgets never hold a value, so they neither carry it nor count.
class AtLeastOneFilledRuleUS final : public FormValidationRule {
  public:
    AtLeastOneFilledRuleUS(
        std::vector<std::string> ruleKeywords, std::string ruleMessage,
        ValidationIssue::Severity ruleSeverity = ValidationIssue::Severity::error);
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;

    std::vector<std::string> keywords;
    std::string message;
    ValidationIssue::Severity severity;
};

// While no box whose label holds a keyword is selected (value exactly "Yes"), every one of them
// carries the issue.
class RequiredCheckboxGroupRuleUS final : public FormValidationRule {
  public:
    RequiredCheckboxGroupRuleUS(std::vector<std::string> ruleKeywords, std::string ruleMessage,
                                ValidationIssue::Severity ruleSeverity);
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;

    std::vector<std::string> keywords;
    std::string message;
    ValidationIssue::Severity severity;
};

// Bank details of a payment or a refund, warned about: a filled routing number has exactly nine
// digits as written, an account number 4 to 17 digits with separators ignored; an empty one gets
// nothing. A label naming both gets the account check only once the routing check passes. Messages
// begin with `prefix` ("9465", "1040"); every form's list uses this one rule.
class BankAccountRuleUS final : public USNumberRule {
  public:
    explicit BankAccountRuleUS(const std::string& prefix);
};

// The rule lists of the forms; each call builds new rules. The three that take a display name
// ("I-130", "VA 21-526EZ", "DS-11") begin every message with it.
namespace USGovernmentRules {
FormValidationRuleList w8bene();
FormValidationRuleList f4506t();
FormValidationRuleList ss4();
FormValidationRuleList f941();
FormValidationRuleList scheduleC();
FormValidationRuleList f8822();
FormValidationRuleList f2848();
FormValidationRuleList immigration(std::string_view formName);
FormValidationRuleList va(std::string_view formName);
FormValidationRuleList passport(std::string_view formName);
} // namespace USGovernmentRules

} // namespace orvane
