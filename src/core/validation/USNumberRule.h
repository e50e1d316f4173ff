#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Regex.h"
#include "core/validation/FormValidationRule.h"

namespace orvane {

// The numbers United States forms ask for, each with the one way it must read.
enum class USNumberKind {
    ssn,        // xxx-xx-xxxx, dashes optional
    ein,        // xx-xxxxxxx, dash optional
    taxpayerID, // an SSN or an EIN
    routing,    // exactly nine digits as written
    account,    // 4 to 17 digits, separators ignored
};

namespace USNumbers {

// "^\d{3}-?\d{2}-?\d{4}$" and "^\d{2}-?\d{7}$".
const Regex& ssnPattern();
const Regex& einPattern();
// Whether a value already trimmed of white space and line breaks reads as a number of the kind.
// Every number rule trims so, as FilledValue does, so a box holding only those is empty on every
// form and a number followed by a line break reads the same on every form.
bool reads(USNumberKind kind, std::string_view trimmed);

} // namespace USNumbers

// The one number rule every list instantiates: a text field named for a number (by its label's
// keywords, or by its curated binding where `profileFieldIDs` is given) is checked against that
// number's kind. An empty value gets `requiredMessage` when there is one and the box is the
// filer's own (or the spouse's on a joint return), and nothing otherwise.
// Checks run in order and the first that fails reports, so a label naming a routing and an
// account number gets the account check only once the routing check passes.
class USNumberRule : public FormValidationRule {
  public:
    struct Check {
        USNumberKind kind;
        std::vector<std::string_view> keywords; // lower case, of static storage
        std::string message;
    };

    USNumberRule(std::vector<Check> ruleChecks, ValidationIssue::Severity ruleSeverity,
                 std::optional<std::string> ruleRequiredMessage = std::nullopt,
                 std::vector<std::string_view> ruleProfileFieldIDs = {});
    std::vector<ValidationIssue> validate(const PDFFormField& field,
                                          std::span<const PDFFormField> allFields) const override;
    std::vector<ValidationIssue> validateInContext(const PDFFormField& field,
                                                   std::span<const PDFFormField> allFields,
                                                   const FieldContexts& contexts) const override;

    std::vector<Check> checks;
    ValidationIssue::Severity severity;
    std::optional<std::string> requiredMessage;
    // Empty: the label alone says which field is the number's.
    std::vector<std::string_view> profileFieldIDs;
};

} // namespace orvane
