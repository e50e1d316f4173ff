#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "core/validation/FormValidationRule.h"
#include "core/validation/USNumberRule.h"

namespace orvane {

// The rules of Form I-9, employment eligibility verification: the employee's section 1 and the
// employer's section 2. Only the status rule looks at other fields. None keeps state.

// Every name line of Section 1 is required on its own, the middle initial included; the name
// lines of preparers, translators, the employer and the supplements are not Section 1's.
class I9Section1NameRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "I-9 Section 1: Name is required";
    static constexpr std::array<std::string_view, 6> keywords = {
        "last name", "first name", "middle initial", "family name", "given name", "employee name"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// Section 1's address lines; an e-mail address is not one.
class I9Section1AddressRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "I-9 Section 1: Address field is required";
    static constexpr std::array<std::string_view, 5> keywords = {
        "address", "street", "city or town", "state", "zip code"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// Required, and should read MM/DD/YYYY (the generic date pattern).
class I9Section1DateOfBirthRule final : public FormValidationRule {
  public:
    static constexpr std::string_view requiredMessage = "I-9: Date of birth is required";
    static constexpr std::string_view formatMessage = "I-9: Date of birth should be MM/DD/YYYY";
    static constexpr std::array<std::string_view, 3> keywords = {"date of birth", "birth date",
                                                                 "dob"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// The SSN is optional on the I-9; a given one must read xxx-xx-xxxx.
class I9Section1SSNRule final : public USNumberRule {
  public:
    static constexpr std::string_view message = "I-9: SSN format must be xxx-xx-xxxx";
    static constexpr std::array<std::string_view, 3> keywords = {"social security", "ssn",
                                                                 "u.s. social security"};
    I9Section1SSNRule();
};

// While no status box is selected every status box carries the error, so each box shows why.
class I9Section1CitizenshipRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message =
        "I-9: Citizenship/immigration status must be selected";
    static constexpr std::array<std::string_view, 6> keywords = {
        "citizen",          "noncitizen national", "lawful permanent resident",
        "alien authorized", "immigration status",  "attest"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// The employee's signature; preparer and translator signatures are not the employee's. A signature
// widget holds no value, so only a typed signature can be asked for. No date field is read.
class I9Section1SignatureDateRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message = "I-9 Section 1: Employee signature is required";
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

// Section 2 is the employer's; an empty line is a warning only.
class I9Section2EmployerRule final : public FormValidationRule {
  public:
    static constexpr std::string_view message =
        "I-9 Section 2: Employer information should be completed";
    static constexpr std::array<std::string_view, 5> keywords = {
        "employer", "organization", "business", "company name", "employer's name"};
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
};

namespace I9Rules {
// Name, address, date of birth, SSN, status, employee signature, employer.
FormValidationRuleList all();
} // namespace I9Rules

} // namespace orvane
