#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "core/validation/FormValidationRule.h"

namespace orvane {

// The rules of Form W-4, the employee's withholding certificate, step by step: 1(a) name, 1(b)
// SSN, 1(c) filing status, the amounts of steps 2 to 4, the date beside the step 5 signature and
// a hint on the step 3 credit when step 2's multiple-jobs box is selected. None keeps state.

// Every empty first-page text field whose label mentions a name. The leaf keywords "f1_1" and
// "f1_2" match only where no digit follows ("f1_10" is another field).
class W4Step1aNameRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "W-4 Step 1(a): Name is required";
    static constexpr std::array<std::string_view, 5> keywords = {"first name", "last name", "name",
                                                                 "f1_1", "f1_2"};
    // On a form the curated data binds, the employee's own name boxes.
    static constexpr std::array<std::string_view, 3> profileFieldIDs = {"first_name", "last_name",
                                                                        "full_name"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

class W4Step1bSSNRule final : public FormValidationRule {
  public:
    static constexpr std::string_view requiredMessage = "W-4 Step 1(b): SSN is required";
    static constexpr std::string_view formatMessage = "W-4: SSN format must be xxx-xx-xxxx";
    static constexpr std::array<std::string_view, 2> keywords = {"social security", "ssn"};
    static constexpr std::array<std::string_view, 1> profileFieldIDs = {"ssn"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
    std::vector<ValidationIssue> validateInContext(const PDFFormField& field,
                                                   std::span<const PDFFormField> allFields,
                                                   const FieldContexts& contexts) const override;
};

// Exactly one status box must be selected; the first box of the group reports. A box labelled
// only "filing status" or "step 1c" belongs to the rule but not to the group.
class W4Step1cFilingStatusRule final : public FormValidationRule {
  public:
    static constexpr std::string_view noneMessage = "W-4 Step 1(c): Select a filing status";
    static constexpr std::string_view manyMessage =
        "W-4 Step 1(c): Only one filing status should be selected";
    // "married" alone: older revisions tick "Single", "Married" or "Married, but withhold at
    // higher Single rate".
    static constexpr std::array<std::string_view, 3> keywords = {"single", "married",
                                                                 "head of household"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
    // Boxes without a label of their own are known by the word printed beside them.
    std::vector<ValidationIssue> validateInContext(const PDFFormField& field,
                                                   std::span<const PDFFormField> allFields,
                                                   const FieldContexts& contexts) const override;
};

// A filled amount of steps 2 to 4 must be a number and not negative.
class W4NumericStepsRule final : public FormValidationRule {
  public:
    static constexpr std::string_view numericMessage = "W-4: Amount fields must be numeric";
    static constexpr std::string_view negativeMessage = "W-4: Amount should not be negative";
    static constexpr std::array<std::string_view, 15> keywords = {
        "step 2",     "step 3",     "step 4",       "additional income",
        "deductions", "dependents", "other income", "extra withholding",
        "f2_2",       "f3_1",       "f3_2",         "f3_3",
        "f4_1",       "f4_2",       "f4_3"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// A filled signature asks for the date fields on its page and the pages beside it; the warning
// stands on the signature. Signature widgets never count as date fields to be filled.
class W4Step5SignatureDateRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "W-4 Step 5: Date must be filled with signature";
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// With the multiple-jobs box selected, a step 3 credit above 10,000 is worth a second look; the
// hint stands on the first such step 3 field.
class W4Step2MultipleJobsLogicRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message =
        "W-4: With multiple jobs checked, verify Step 3 credit amount is reasonable";
    static constexpr double creditThreshold = 10000;
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

namespace W4Rules {
// Step 1(a), 1(b), 1(c), the step amounts, the step 5 date, the multiple-jobs hint.
FormValidationRuleList all();
} // namespace W4Rules

} // namespace orvane
