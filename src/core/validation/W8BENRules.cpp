#include "core/validation/W8BENRules.h"

#include "core/common/Text.h"
#include "core/validation/ValidationRuleOperations.h"
#include "core/validation/detail/FormRuleSupport.h"

#include <algorithm>

namespace orvane {

namespace ops = ValidationRuleOperations;
using validation::detail::issueOn;
using Severity = ValidationIssue::Severity;

namespace {

std::vector<ValidationIssue> requiredText(const PDFFormField& field,
                                          std::span<const std::string_view> keywords,
                                          std::string_view message)
{
    // No value and an empty value are different answers: without a value the field is passed over,
    // and only a value that is present but empty is an error. Merging the two would report
    // unrelated fields.
    const auto value = validation::detail::ownedTextValue(field, keywords);
    if (value && value->empty()) {
        return issueOn(field, Severity::error, message);
    }
    return {};
}

bool givesReason(const PDFFormField& field)
{
    if (!ops::containsAny(ops::combinedLabel(field), W8BENLine6FTINRule::reasonKeywords)) {
        return false;
    }
    // A box gives a reason only when its value is exactly "Yes", so one holding "Off" does not
    // count although its value is not empty.
    return ops::isCheckOrRadio(field) ? ops::isSelected(field) : !ops::isEmptyValue(field.value);
}

bool holdsFTIN(const PDFFormField& field)
{
    return ops::isText(field) && !ops::isEmptyValue(field.value) &&
           ops::containsAny(ops::combinedLabel(field), W8BENLine6FTINRule::ftinKeywords);
}

} // namespace

std::vector<ValidationIssue> W8BENPart1Line1NameRule::validate(const PDFFormField& field,
                                                               std::span<const PDFFormField>) const
{
    if (validation::detail::namesAnotherPerson(field)) {
        return {};
    }
    return requiredText(field, keywords, message);
}

std::vector<ValidationIssue>
W8BENPart1Line2CountryRule::validate(const PDFFormField& field, std::span<const PDFFormField>) const
{
    return requiredText(field, keywords, message);
}

std::vector<ValidationIssue>
W8BENPart1Line3AddressRule::validate(const PDFFormField& field, std::span<const PDFFormField>) const
{
    return requiredText(field, keywords, message);
}

std::vector<ValidationIssue>
W8BENPart1Line4MailingRule::validate(const PDFFormField& field, std::span<const PDFFormField>) const
{
    const auto value = validation::detail::ownedTextValue(field, keywords);
    // Counts graphemes, not bytes, so an accented letter is one character. "12 A" has four and is
    // warned about, "12 Ab" has five and passes; an empty value is left alone.
    if (value && !value->empty() && Text::graphemeCount(*value) < shortestLength) {
        return issueOn(field, Severity::warning, message);
    }
    return {};
}

std::vector<ValidationIssue>
W8BENLine6FTINRule::validate(const PDFFormField& field,
                             std::span<const PDFFormField> allFields) const
{
    // A signature widget cannot take a TIN, so it does not carry the request for one.
    if (validation::detail::isSignatureWidget(field) ||
        !ops::containsAny(ops::combinedLabel(field), ftinKeywords)) {
        return {};
    }
    // One filled TIN field or one reason anywhere on the form quiets the warning for all FTIN
    // fields.
    if (std::any_of(allFields.begin(), allFields.end(), holdsFTIN) ||
        std::any_of(allFields.begin(), allFields.end(), givesReason)) {
        return {};
    }
    return issueOn(field, Severity::warning, message);
}

std::vector<ValidationIssue> W8BENPart3SignatureRule::validate(const PDFFormField& field,
                                                               std::span<const PDFFormField>) const
{
    if (validation::detail::isSignatureWidget(field) ||
        !Text::contains(ops::combinedLabel(field), "sign")) {
        return {};
    }
    if (ops::isEmptyValue(field.value)) {
        return issueOn(field, Severity::warning, message);
    }
    return {};
}

std::vector<ValidationIssue>
W8BENTreatyLogicRule::validate(const PDFFormField& field,
                               std::span<const PDFFormField> allFields) const
{
    const auto treaty = validation::detail::ownedTextValue(field, treatyKeywords);
    if (!treaty || treaty->empty()) {
        return {};
    }
    // Line 10 has other boxes beside the rate (the article, the type of income, the conditions
    // met "for the rate"): the most specific keyword some label holds names the rate boxes, so a
    // rate given is not asked for again in those.
    const auto labelHolds = [](const PDFFormField& candidate, const std::string_view& keyword) {
        // The span points at the caller's keyword, so that string_view must outlive the call.
        return ops::isText(candidate) &&
               ops::containsAny(ops::combinedLabel(candidate),
                                std::span<const std::string_view>(&keyword, 1));
    };
    // The indices follow the order of rateKeywords in the header; reordering that array changes
    // which keyword is tried first.
    constexpr std::array<std::string_view, 3> mostSpecificFirst = {rateKeywords[1], rateKeywords[2],
                                                                   rateKeywords[0]};
    const auto rateKeyword = std::ranges::find_if(mostSpecificFirst, [&](std::string_view keyword) {
        return std::ranges::any_of(allFields,
                                   [&](const PDFFormField& f) { return labelHolds(f, keyword); });
    });
    if (rateKeyword == mostSpecificFirst.end()) {
        return {};
    }
    std::vector<ValidationIssue> issues;
    for (const auto& rate : allFields) {
        if (labelHolds(rate, *rateKeyword) && ops::isEmptyValue(rate.value)) {
            issues.emplace_back(rate.id, Severity::warning, std::string(message));
        }
    }
    return issues;
}

namespace W8BENRules {

FormValidationRuleList all()
{
    return makeRuleList(W8BENPart1Line1NameRule{}, W8BENPart1Line2CountryRule{},
                        W8BENPart1Line3AddressRule{}, W8BENPart1Line4MailingRule{},
                        W8BENLine6FTINRule{}, W8BENPart3SignatureRule{}, W8BENTreatyLogicRule{});
}

} // namespace W8BENRules

} // namespace orvane
