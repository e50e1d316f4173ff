/*
 * Checks the fields of a Form I-9 one at a time, picking those that concern each rule by words in
 * their labels and reporting at most one required, selection or employer issue per field. The text
 * rules first ask ownedTextValue for a value: none means the field is not theirs, and an empty one
 * means a blank line. For blank name, address and birth date lines, inSection1 then decides
 * whether the blank matters. The status rule alone scans the whole field list, and the number rule
 * leaves its checking to its base class.
 */
#include "core/validation/I9Rules.h"

#include "core/common/Text.h"
#include "core/semantics/LabelWords.h"
#include "core/validation/GenericValidationRules.h"
#include "core/validation/ValidationRuleOperations.h"
#include "core/validation/detail/FormRuleSupport.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace orvane {

namespace ops = ValidationRuleOperations;
using validation::detail::issueOn;
using Severity = ValidationIssue::Severity;

namespace {

bool isStatusBox(const PDFFormField& field)
{
    // The control type is tested as well as the label, so a text line labelled "immigration
    // status" is not taken for a box.
    return ops::isCheckOrRadio(field) &&
           ops::containsAny(ops::combinedLabel(field), I9Section1CitizenshipRule::keywords);
}

// Section 1 is the employee's own part. The form repeats name and address lines for other people
// (preparers, translators, the employer) and in its supplements and later sections, which are
// filled only when they apply: Section 1's rules never require those.
bool inSection1(const PDFFormField& field)
{
    const auto words = LabelWords::wordText(ops::combinedLabel(field));
    if (LabelWords::namesAnotherPerson(words)) {
        return false;
    }
    return std::ranges::none_of(
        std::array<std::string_view, 6>{"supplement", "reverification", "re verification", "rehire",
                                        "section 2", "section 3"},
        [&](std::string_view part) {
            // Both sides pass through wordText, so label and part are compared in the same form.
            return LabelWords::containsWordText(words, LabelWords::wordText(part));
        });
}

// The official form's "Middle Initial (if any)" box holds one letter: an employee without one
// leaves it empty, as the form asks, and no "N/A" would fit.
bool isOptionalMiddleInitial(const PDFFormField& field)
{
    const auto label = ops::combinedLabel(field);
    // Both phrases are needed: a label with "middle initial" but no "if any" stays required.
    return Text::contains(label, "middle initial") && Text::contains(label, "if any");
}

} // namespace

std::vector<ValidationIssue> I9Section1NameRule::validate(const PDFFormField& field,
                                                          std::span<const PDFFormField>) const
{
    const auto value = validation::detail::ownedTextValue(field, keywords);
    if (value && value->empty() && inSection1(field) && !isOptionalMiddleInitial(field)) {
        return issueOn(field, Severity::error, message);
    }
    return {};
}

std::vector<ValidationIssue> I9Section1AddressRule::validate(const PDFFormField& field,
                                                             std::span<const PDFFormField>) const
{
    const auto value = validation::detail::ownedTextValue(field, keywords);
    // An e-mail address is not a postal one, and the form asks for it only if the employee has one.
    const bool email = Text::contains(ops::combinedLabel(field), "mail address");
    // The phrase "mail address" occurs in both "email address" and "e-mail address" but not in
    // "mailing address", so a mailing line is still required.
    if (value && value->empty() && !email && inSection1(field)) {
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
    // Blank lines must be settled before the pattern test, or they would be judged as dates.
    // Section 1 matters only here: a filled birth date elsewhere on the form still has its format
    // checked.
    if (value->empty()) {
        return inSection1(field) ? issueOn(field, Severity::error, requiredMessage)
                                 : std::vector<ValidationIssue>{};
    }
    if (!ops::regexMatches(DateFormatRule::dateRegex(), *value)) {
        return issueOn(field, Severity::warning, formatMessage);
    }
    return {};
}

// The keywords and message are static, so they can be read here before the base is constructed.
I9Section1SSNRule::I9Section1SSNRule()
    : USNumberRule({{USNumberKind::ssn, {keywords.begin(), keywords.end()}, std::string(message)}},
                   Severity::error)
{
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
            // Both tests must hold for the same box: a ticked box with an unrelated label does not
            // count. With four status boxes and none ticked, four calls each return an error;
            // ticking one clears all four.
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
    // "employer" does not contain "employee", so a label such as "signature of employer" is passed
    // over.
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
    // inSection1 is not asked here, since it turns away labels that name another person or Section
    // 2.
    if (value && value->empty()) {
        return issueOn(field, Severity::warning, message);
    }
    return {};
}

namespace I9Rules {

FormValidationRuleList all()
{
    // No rule reads another's result, so the order does not change what each one reports.
    return makeRuleList(I9Section1NameRule{}, I9Section1AddressRule{}, I9Section1DateOfBirthRule{},
                        I9Section1SSNRule{}, I9Section1CitizenshipRule{},
                        I9Section1SignatureDateRule{}, I9Section2EmployerRule{});
}

} // namespace I9Rules

} // namespace orvane
