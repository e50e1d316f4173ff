#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Clock.h"
#include "core/validation/FormValidationRule.h"

namespace orvane {

// The rules of Form 1040-X, the amended individual return, run after the generic rules on forms
// recognised as "1040x": the year being amended, the name, the filing status, the arithmetic of
// the three amount columns and the signatures. None keeps mutable state.

// The year must be given; a plain year must lie between 2000 and the current local year. Values
// that are no plain integer (a fiscal period such as 2023-2024, FY23) are left alone.
class F1040XTaxYearRule final : public FormValidationRule {
  public:
    static constexpr std::string_view requiredMessage = "1040-X: Tax year is required";
    static constexpr std::array<std::string_view, 4> keywords = {
        "calendar year", "tax year", "taxable year", "year being amended"};

    explicit F1040XTaxYearRule(Clock now = std::chrono::system_clock::now);

    // "1040-X: Tax year should be between 2000 and 2024".
    static std::string rangeMessage(std::int64_t currentYear);

    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;

  private:
    Clock m_now;
};

// A name field is empty when only white space and line breaks remain.
class F1040XNameRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "1040-X: Name is required";
    static constexpr std::array<std::string_view, 3> keywords = {
        "your first name", "first name and middle initial", "your last name"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// Exactly one filing status box must be selected; the first box of the group reports.
class F1040XFilingStatusRule final : public FormValidationRule {
  public:
    static constexpr std::string_view noneMessage = "1040-X: Filing status must be selected";
    static constexpr std::string_view manyMessage =
        "1040-X: Only one filing status should be selected";
    static constexpr std::array<std::string_view, 6> keywords = {
        "filing status",     "single",    "married filing jointly", "married filing separately",
        "head of household", "qualifying"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// Column C (correct amount) of a line should equal A + B, or A - B where column B holds a
// decrease as a positive number. The line's A and B fields are the first ones in form order whose
// labels name the same line number. Anything missing or unreadable leaves the line unreported.
class F1040XColumnLogicRule final : public FormValidationRule {
  public:
    static constexpr std::array<std::string_view, 4> columnCKeywords = {
        "column c", "col c", "correct amount", "corrected"};
    static constexpr std::array<std::string_view, 4> columnAKeywords = {
        "column a", "col a", "originally reported", "as originally"};
    static constexpr std::array<std::string_view, 4> columnBKeywords = {
        "column b", "col b", "net change", "change amount"};

    // An amount with "$" and "," ignored and an accounting negative in parentheses:
    // "(1,200.50)" reads as -1200.5. None when empty or not a number.
    static std::optional<double> numericValue(std::string_view text);
    // The number after the first "line" (any case, optional white space): "line 6a" gives 6,
    // "deadline 3" gives 3. None without one or when it does not fit 64 bits.
    static std::optional<std::int64_t> extractLineNumber(std::string_view label);
    // Two decimals, "." as the point, no grouping ("%.2f").
    static std::string formatNum(double value);
    // "1040-X: Column C should equal A + B (52500.00) or A - B (47500.00)".
    static std::string message(double sum, double difference);

    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// A signature widget holds no value, so only a typed signature (a text field) can be asked for.
class F1040XSignatureRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "1040-X: Signature is required";
    static constexpr std::array<std::string_view, 2> keywords = {"your signature", "sign here"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// The spouse signs only a joint return: some "married filing jointly" box is selected.
class F1040XSpouseSignatureRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message =
        "1040-X: Spouse signature required for joint filing";
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

namespace F1040XRules {
// Tax year, name, filing status, column logic, signature, spouse signature; `now` feeds the tax
// year check.
FormValidationRuleList all(Clock now = std::chrono::system_clock::now);
} // namespace F1040XRules

} // namespace orvane
