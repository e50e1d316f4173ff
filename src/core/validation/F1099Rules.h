#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "core/common/Regex.h"
#include "core/validation/FormValidationRule.h"
#include "core/validation/USNumberRule.h"

namespace orvane {

// The rules of the 1099 information returns (1099, 1099-NEC, 1099-MISC, 1099-INT). Each looks at
// text fields only, and at the field it validates only. None keeps state.

class F1099PayerNameRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "1099: Payer name is required";
    static constexpr std::array<std::string_view, 3> keywords = {"payer's name", "payer name",
                                                                 "filer's name"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

class F1099RecipientNameRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "1099: Recipient name is required";
    static constexpr std::array<std::string_view, 2> keywords = {"recipient's name",
                                                                 "recipient name"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// A TIN is required and must read as an EIN (xx-xxxxxxx) or an SSN (xxx-xx-xxxx).
class F1099TINRule final : public USNumberRule {
  public:
    static constexpr std::string_view requiredMessage = "1099: TIN is required";
    static constexpr std::string_view formatMessage =
        "1099: TIN must be SSN (xxx-xx-xxxx) or EIN (xx-xxxxxxx)";
    static constexpr std::array<std::string_view, 6> keywords = {
        "payer's tin", "recipient's tin", "taxpayer identification",
        "federal id",  "payer's federal", "recipient's identification"};
    F1099TINRule();
};

// A filled money box must be an amount, of either sign. "box 1" also names boxes 10 to 19.
class F1099AmountRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "1099: Amount field must be numeric";
    static constexpr std::array<std::string_view, 22> keywords = {"rents",
                                                                  "royalties",
                                                                  "other income",
                                                                  "medical",
                                                                  "nonemployee compensation",
                                                                  "gross proceeds",
                                                                  "crop insurance",
                                                                  "fishing boat",
                                                                  "substitute payments",
                                                                  "excess golden",
                                                                  "section 409a",
                                                                  "state tax",
                                                                  "box 1",
                                                                  "box 2",
                                                                  "box 3",
                                                                  "box 4",
                                                                  "box 5",
                                                                  "box 6",
                                                                  "box 7",
                                                                  "box 8",
                                                                  "box 9",
                                                                  "box 10"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// Warning when the account number has more than 20 characters.
class F1099AccountNumberRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "1099: Account number seems too long";
    static constexpr std::array<std::string_view, 1> keywords = {"account number"};
    static constexpr std::size_t maximumLength = 20;
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

namespace F1099Rules {
// Payer name, recipient name, TIN, amount, account number: a fresh list on every call, one for
// each of the four 1099 form ids.
FormValidationRuleList all();
} // namespace F1099Rules

} // namespace orvane
