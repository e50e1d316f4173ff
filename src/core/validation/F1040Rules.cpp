/*
 * Checks the fields of a Form 1040 one at a time and returns the issues found; an empty list means
 * that the field passes or is not the rule's concern. The rules written out here first decide from
 * type, label or profile id whether the field is theirs, and only then judge its value. An income
 * line is judged alone, while filing status, state and ZIP code and the spouse's signature depend
 * on other fields too, and the name check can use the text printed near a box. The shared helpers
 * hold the logic that is not specific to this form.
 */
#include "core/validation/F1040Rules.h"

#include "core/common/Text.h"
#include "core/semantics/LabelWords.h"
#include "core/validation/GenericValidationRules.h"
#include "core/validation/USGovernmentRules.h"
#include "core/validation/ValidationRuleOperations.h"
#include "core/validation/detail/FormRuleSupport.h"

#include <algorithm>

namespace orvane {

namespace ops = ValidationRuleOperations;
using validation::detail::issueOn;
using Severity = ValidationIssue::Severity;

namespace {

// Serves both as the entry test of the filing status rule and as the predicate that collects its
// group, so the two cannot disagree. The label must begin with the prefix; a box that mentions it
// later in its label stays out.
bool isFilingStatusBox(const PDFFormField& field)
{
    return ops::isCheckOrRadio(field) &&
           Text::startsWith(ops::combinedLabel(field), F1040FilingStatusRule::labelPrefix);
}

} // namespace

std::vector<ValidationIssue> F1040NameRule::validate(const PDFFormField& field,
                                                     std::span<const PDFFormField>) const
{
    // The keyword result is only one input: ownsField also gets the field and the profile ids.
    // Page index 0 is the first page, so name boxes on later pages are not asked for.
    if (!ops::isText(field) || field.pageIndex != 0 ||
        !validation::detail::ownsField(field, profileFieldIDs,
                                       ops::containsAny(ops::combinedLabel(field), keywords))) {
        return {};
    }
    if (ops::isEmptyValue(field.value) && !validation::detail::namesAnotherPerson(field)) {
        return issueOn(field, Severity::error, message);
    }
    return {};
}

std::vector<ValidationIssue>
F1040NameRule::validateInContext(const PDFFormField& field, std::span<const PDFFormField> allFields,
                                 const FieldContexts& contexts) const
{
    // Must come before validate, which has no contexts and can recognise another person's box only
    // from the field itself.
    if (validation::detail::namesAnotherPerson(field, contexts)) {
        return {};
    }
    const auto context = contexts.find(field.id);
    // Skips a box only if it has no profile id, no real label and a printed line without the word
    // "name". With "Tax year" printed over it the box is dropped, with "Last name" it goes on to
    // validate, and so does a box with no context or an empty printed line. The test against end()
    // has to precede the uses of context->second.
    if (!field.semanticProfileFieldID && !LabelWords::isRealLabel(field.displayName) &&
        context != contexts.end() && !context->second.printedLabel.empty() &&
        !LabelWords::containsWordText(LabelWords::wordText(context->second.printedLabel),
                                      LabelWords::wordText("name"))) {
        return {};
    }
    return validate(field, allFields);
}

std::vector<ValidationIssue> F1040SSNRule::validate(const PDFFormField& field,
                                                    std::span<const PDFFormField> allFields) const
{
    return validateInContext(field, allFields, {});
}

std::vector<ValidationIssue>
F1040SSNRule::validateInContext(const PDFFormField& field, std::span<const PDFFormField> allFields,
                                const FieldContexts& contexts) const
{
    return validation::detail::requiredSSNIssues(field, allFields, contexts, keywords,
                                                 profileFieldIDs, requiredMessage, formatMessage);
}

std::vector<ValidationIssue>
F1040FilingStatusRule::validate(const PDFFormField& field,
                                std::span<const PDFFormField> allFields) const
{
    if (!isFilingStatusBox(field)) {
        return {};
    }
    return validation::detail::singleSelectionIssues(field, allFields, isFilingStatusBox,
                                                     noneMessage, manyMessage);
}

std::vector<ValidationIssue>
F1040AddressRule::validate(const PDFFormField& field, std::span<const PDFFormField> allFields) const
{
    if (!ops::isText(field)) {
        return {};
    }
    const std::string label = ops::combinedLabel(field);
    // Filled boxes leave here, so the search through the other fields below runs for empty ones
    // only.
    if (!validation::detail::ownsField(field, profileFieldIDs, ops::containsAny(label, keywords)) ||
        !ops::isEmptyValue(field.value)) {
        return {};
    }
    // A label such as "foreign state" also contains "state"; the exclusion keeps the keywords from
    // treating it as a home-only box that a foreign country would excuse.
    const bool homeOnly = validation::detail::ownsField(field, homeOnlyProfileFieldIDs,
                                                        ops::containsAny(label, homeOnlyKeywords) &&
                                                            !Text::contains(label, "foreign"));
    // One filled text field labelled "foreign country" anywhere on the form is enough. With
    // "France" in it an empty "zip code" box passes, but an empty "city, town" box is still
    // reported because homeOnly is false for it.
    const bool abroad = homeOnly && std::ranges::any_of(allFields, [](const PDFFormField& other) {
                            return ops::isText(other) && !ops::isEmptyValue(other.value) &&
                                   ops::containsAny(ops::combinedLabel(other), abroadKeywords);
                        });
    if (abroad) {
        return {};
    }
    return issueOn(field, Severity::error, message);
}

std::vector<ValidationIssue> F1040IncomeLineRule::validate(const PDFFormField& field,
                                                           std::span<const PDFFormField>) const
{
    if (!ops::isText(field) || !ops::containsAny(ops::combinedLabel(field), keywords)) {
        return {};
    }
    // The emptiness test keeps blank lines quiet, since an empty value does not parse as an amount
    // either.
    if (!ops::isEmptyValue(field.value) && !ops::parseAmount(field.value)) {
        return issueOn(field, Severity::warning, message);
    }
    return {};
}

std::vector<ValidationIssue> F1040SignatureRule::validate(const PDFFormField& field,
                                                          std::span<const PDFFormField>) const
{
    return validation::detail::requiredSignatureIssues(field, keywords, message);
}

std::vector<ValidationIssue>
F1040SpouseSignatureRule::validate(const PDFFormField& field,
                                   std::span<const PDFFormField> allFields) const
{
    // Needs all the fields because the choice of a joint return is made in a different box from
    // the signature.
    return validation::detail::spouseSignatureIssues(field, allFields, message);
}

namespace F1040Rules {

FormValidationRuleList all()
{
    return makeRuleList(F1040NameRule{}, F1040SSNRule{}, F1040FilingStatusRule{},
                        F1040AddressRule{}, F1040IncomeLineRule{}, F1040SignatureRule{},
                        F1040SpouseSignatureRule{}, BankAccountRuleUS("1040"));
}

} // namespace F1040Rules

} // namespace orvane
