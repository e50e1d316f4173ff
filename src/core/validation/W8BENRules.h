#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "core/validation/FormValidationRule.h"

namespace orvane {

// The rules of Form W-8BEN, certificate of foreign status of a beneficial owner (individuals):
// part I lines 1 to 4, the line 6 foreign TIN, the part III signature and the part II treaty
// claim. None keeps state.

// "line 1 " carries its trailing space so that line 10 is not line 1.
class W8BENPart1Line1NameRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "W-8BEN Part I Line 1: Name is required";
    static constexpr std::array<std::string_view, 3> keywords = {"line 1 ", "name of individual",
                                                                 "beneficial owner"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

class W8BENPart1Line2CountryRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message =
        "W-8BEN Part I Line 2: Country of citizenship is required";
    static constexpr std::array<std::string_view, 3> keywords = {"line 2", "country of citizenship",
                                                                 "citizenship"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

class W8BENPart1Line3AddressRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "W-8BEN Part I Line 3: Address is required";
    static constexpr std::array<std::string_view, 3> keywords = {"line 3", "permanent residence",
                                                                 "address"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// The mailing address is optional; a given one of four characters or fewer looks cut short.
class W8BENPart1Line4MailingRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "W-8BEN Line 4: Mailing address appears incomplete";
    static constexpr std::array<std::string_view, 2> keywords = {"line 4", "mailing address"};
    static constexpr std::size_t shortestLength = 5;
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// Line 6: a foreign TIN in some FTIN text field, or a reason it is not given (the line 6b box
// selected, or a reason written). Every FTIN field carries the warning while neither is there.
class W8BENLine6FTINRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message =
        "W-8BEN Line 6: FTIN or reason for exemption should be provided";
    static constexpr std::array<std::string_view, 4> ftinKeywords = {
        "line 6", "ftin", "foreign tax", "tax identifying"};
    static constexpr std::array<std::string_view, 3> reasonKeywords = {"line 6b", "reason",
                                                                       "not required"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// Every empty field whose label holds "sign" (signature, signer, design). A signature widget holds
// no value, so it is never asked for one.
class W8BENPart3SignatureRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message =
        "W-8BEN Part III: Sign and date the form before submitting it.";
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// A treaty country on line 9 asks for the rate on line 10; the warning stands on each empty rate
// field.
class W8BENTreatyLogicRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message =
        "W-8BEN: Rate of withholding should be specified with treaty claim";
    static constexpr std::array<std::string_view, 3> treatyKeywords = {"line 9", "treaty country",
                                                                       "article"};
    static constexpr std::array<std::string_view, 3> rateKeywords = {"line 10",
                                                                     "rate of withholding", "rate"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

namespace W8BENRules {
// Lines 1 to 4, line 6, the signature, the treaty claim.
FormValidationRuleList all();
} // namespace W8BENRules

} // namespace orvane
