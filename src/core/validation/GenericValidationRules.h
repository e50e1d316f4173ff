#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "core/common/Regex.h"
#include "core/validation/FormValidationRule.h"

namespace orvane {

// The nine checks run on every editable field of every form, before any form's own rules. Apart
// from the required and length rules each one owns only the fields whose label holds one of its
// keywords, so most fields get no generic check. None keeps state; the patterns are compiled once
// (thread-safe) and shared.

// Error "This field is required" for a required field that is not filled (FilledValue::isFilled).
// Signature fields never hold a value, so they are never reported.
class RequiredFieldRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "This field is required";
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// Warning when the value has more user-perceived characters than a `maxLength` of at least 1.
class MaxLengthRule final : public FormValidationRule {
  public:
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// The SSN and EIN rules check a number split over boxes side by side (3, 2, 4 or 2, 7 characters,
// one of them labelled with a keyword, or under a printed line naming the number, see
// LabelWords::printedLineNames) as one number, once, on its first box: every box empty, or every
// box exactly its part's count of digits.
class SSNFormatRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "SSN must be 9 digits (xxx-xx-xxxx)";
    static constexpr std::array<std::string_view, 3> keywords = {"social security number", "ssn",
                                                                 "social_security"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
    std::vector<ValidationIssue> validateInContext(const PDFFormField& field,
                                                   std::span<const PDFFormField> allFields,
                                                   const FieldContexts& contexts) const override;
};

// "ein" counts only where no letter touches it, so "Tax year being amended" is not an EIN field.
class EINFormatRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "EIN must be 9 digits (xx-xxxxxxx)";
    static constexpr std::array<std::string_view, 3> keywords = {"ein", "employer identification",
                                                                 "employer_id"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
    std::vector<ValidationIssue> validateInContext(const PDFFormField& field,
                                                   std::span<const PDFFormField> allFields,
                                                   const FieldContexts& contexts) const override;
};

// A date split over month, day and year boxes side by side (2, 2 and 4 characters) is checked as
// one date, once, on the month's box. A box whose label spells out another layout ("(YYYYMMDD)") is
// held to that layout and its message names it.
class DateFormatRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "Date should be MM/DD/YYYY";
    static constexpr std::array<std::string_view, 2> keywords = {"date", "dated"};
    static const Regex& dateRegex();
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
    // The box's own layout comes first: its keystroke script's, the one its label spells out,
    // the one printed over it; MM/DD/YYYY only where none is stated.
    std::vector<ValidationIssue> validateInContext(const PDFFormField& field,
                                                   std::span<const PDFFormField> allFields,
                                                   const FieldContexts& contexts) const override;
};

// On a combined "city, state and ZIP" line only the end of the value must be a ZIP code; a ZIP code
// split over boxes side by side (five digits and four) is checked as one, on its first box.
class ZipCodeFormatRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "ZIP code should be 5 digits or 5+4 (xxxxx-xxxx)";
    static constexpr std::array<std::string_view, 4> keywords = {"zip", "postal", "zip code",
                                                                 "zipcode"};
    // A box that says it takes a foreign postal code or a province is not held to US ZIP codes.
    static constexpr std::array<std::string_view, 2> outsideUSKeywords = {"foreign", "province"};
    static const Regex& zipRegex();
    static const Regex& trailingZipRegex();
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// A phone split over boxes side by side (area code and number) is checked as one phone, once, on
// its first box.
class PhoneFormatRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "Phone number should have 7-15 digits";
    static constexpr std::array<std::string_view, 4> keywords = {"phone", "telephone", "tel",
                                                                 "fax"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// A filled signature asks for every empty signing date on its page ("Date", "Date signed"; not
// a date of birth nor a bare date printed as another, such as "Trade Date"; signature widgets
// aside: they never hold a value); the issues carry the date fields' ids, in form order. An
// unticked box ("I will enter my PIN as my signature") signs nothing. The person's signature
// asks only for the person's dates and another party's (spouse, preparer) only for dates of
// another party.
class SignatureDateRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "Date should be filled when signature is provided";
    static constexpr std::array<std::string_view, 2> keywords = {"signature", "sign here"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
    std::vector<ValidationIssue> validateInContext(const PDFFormField& field,
                                                   std::span<const PDFFormField> allFields,
                                                   const FieldContexts& contexts) const override;
};

class NumericFieldRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "This field expects a numeric value";
    static constexpr std::array<std::string_view, 11> keywords = {
        "amount", "total", "wages",   "salary",    "income",     "deduction",
        "credit", "tax",   "payment", "allowance", "withholding"};
    // A box beside the amounts that asks for a number written with dashes or letters (a taxpayer
    // or foreign tax identifying number) or for a word ("Type of income").
    static constexpr std::array<std::string_view, 3> notAmountKeywords = {
        "identification number", "identifying number", "type"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

namespace GenericValidationRules {
// The nine rules in engine order: required, length, SSN, EIN, date, ZIP, phone, signature date,
// numeric.
FormValidationRuleList all();
// "Exceeds maximum length of 9 characters".
std::string maxLengthMessage(std::int64_t maxLength);
// One box of an SSN or EIN split over several boxes: the display name alone holds
// "social security number -" or "employer identification number -" and `maxLength` is absent or
// below 9. The SSN and EIN rules skip such boxes.
bool isSegmentedIdentifierField(const PDFFormField& field);
} // namespace GenericValidationRules

} // namespace orvane
