#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "core/validation/FormValidationRule.h"
#include "core/validation/USNumberRule.h"

namespace orvane {

// The rules of Form 1040, the individual income tax return, run after the generic rules on forms
// recognised as "1040". Each owns the fields whose label holds one of its keywords and reports on
// the field it validates. None keeps state.

// Error when a name field of the first page is empty (the spouse's name lines included).
// Another person's box (by its label, section or printed line) is never asked for.
class F1040NameRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "1040: Name is required";
    static constexpr std::array<std::string_view, 5> keywords = {
        "your first name", "first name and middle initial", "last name", "f1_01", "f1_02"};
    // On a form the curated data binds, the taxpayer's own name boxes.
    static constexpr std::array<std::string_view, 3> profileFieldIDs = {"first_name", "last_name",
                                                                        "full_name"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
    // A box without a real label of its own is the name box only where the line printed over it
    // names a name: an older revision's f1_01 is the tax year, its f1_18 the MFS spouse's name.
    std::vector<ValidationIssue> validateInContext(const PDFFormField& field,
                                                   std::span<const PDFFormField> allFields,
                                                   const FieldContexts& contexts) const override;
};

// The filer's SSN is required, split boxes included, and every filled SSN must read xxx-xx-xxxx;
// the spouse's is required on a joint return only, a dependent's never.
class F1040SSNRule final : public USNumberRule {
  public:
    static constexpr std::string_view requiredMessage = "1040: SSN is required";
    static constexpr std::string_view formatMessage = "1040: SSN format must be xxx-xx-xxxx";
    static constexpr std::array<std::string_view, 3> keywords = {"social security number", "ssn",
                                                                 "your social security"};
    static constexpr std::array<std::string_view, 1> profileFieldIDs = {"ssn"};
    F1040SSNRule();
};

// Exactly one of the boxes labelled "Filing Status - ..." must be selected; the first box reports.
class F1040FilingStatusRule final : public FormValidationRule {
  public:
    static constexpr std::string_view noneMessage = "1040: Filing status must be selected";
    static constexpr std::string_view manyMessage =
        "1040: Only one filing status should be selected";
    static constexpr std::string_view labelPrefix = "filing status - ";
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// Every address line is required, except the state and ZIP code of a filer whose foreign country
// box is filled: the form has them left empty for an address abroad.
class F1040AddressRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "1040: Address field is required";
    static constexpr std::array<std::string_view, 6> keywords = {
        "home address", "city, town", "state", "zip code", "apt. no", "apartment"};
    // On a bound form the apartment number and the foreign address boxes are optional.
    static constexpr std::array<std::string_view, 4> profileFieldIDs = {"address_line_1", "city",
                                                                        "state", "zip"};
    static constexpr std::array<std::string_view, 2> homeOnlyKeywords = {"state", "zip code"};
    static constexpr std::array<std::string_view, 2> homeOnlyProfileFieldIDs = {"state", "zip"};
    static constexpr std::array<std::string_view, 1> abroadKeywords = {"foreign country"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// A filled income or tax line must be an amount; negative amounts pass.
class F1040IncomeLineRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "1040: This field expects a numeric value";
    static constexpr std::array<std::string_view, 13> keywords = {"wages",
                                                                  "salaries",
                                                                  "tips",
                                                                  "interest",
                                                                  "dividends",
                                                                  "adjusted gross",
                                                                  "taxable income",
                                                                  "total tax",
                                                                  "federal income tax withheld",
                                                                  "earned income credit",
                                                                  "amount you owe",
                                                                  "overpaid",
                                                                  "refunded"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// A signature widget holds no value, so only a typed signature (a text field) can be asked for.
class F1040SignatureRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "1040: Signature is required";
    static constexpr std::array<std::string_view, 2> keywords = {"your signature", "sign here"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// The spouse signs only a joint return: some "married filing jointly" box is selected.
class F1040SpouseSignatureRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "1040: Spouse signature required for joint filing";
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

namespace F1040Rules {
// Name, SSN, filing status, address, income line, signature, spouse signature, and the refund's
// direct-deposit numbers (BankAccountRuleUS with "1040").
FormValidationRuleList all();
} // namespace F1040Rules

} // namespace orvane
