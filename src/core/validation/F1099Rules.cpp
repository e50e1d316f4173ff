/*
 * Checks the text fields of the 1099 forms, each field on its own without looking at the others.
 * The name, amount and account number rules get the value through ownedTextValue, where no value
 * means that the field is not theirs and an empty one that it was left blank. The TIN rule only
 * configures its base class, which does the checking.
 */
#include "core/validation/F1099Rules.h"

#include "core/common/Text.h"
#include "core/validation/ValidationRuleOperations.h"
#include "core/validation/detail/FormRuleSupport.h"

namespace orvane {

namespace ops = ValidationRuleOperations;
using validation::detail::issueOn;
using Severity = ValidationIssue::Severity;

namespace {

// Keeps two cases apart: no value at all is silent, because the field belongs to another rule or
// none, while a value that is present but empty is the error.
std::vector<ValidationIssue> requiredName(const PDFFormField& field,
                                          const std::optional<std::string>& value,
                                          std::string_view message)
{
    if (value && value->empty()) {
        return issueOn(field, Severity::error, message);
    }
    return {};
}

} // namespace

std::vector<ValidationIssue> F1099PayerNameRule::validate(const PDFFormField& field,
                                                          std::span<const PDFFormField>) const
{
    return requiredName(field, validation::detail::ownedTextValue(field, keywords), message);
}

std::vector<ValidationIssue> F1099RecipientNameRule::validate(const PDFFormField& field,
                                                              std::span<const PDFFormField>) const
{
    return requiredName(field, validation::detail::ownedTextValue(field, keywords), message);
}

// The class adds only this set-up: one number kind with its keywords and format message, then the
// severity and the message for a missing number. The keywords and messages are compile-time
// constants, so they can be used before the base class is constructed.
F1099TINRule::F1099TINRule()
    : USNumberRule({{USNumberKind::taxpayerID,
                     {keywords.begin(), keywords.end()},
                     std::string(formatMessage)}},
                   Severity::error, std::string(requiredMessage))
{
}

std::vector<ValidationIssue> F1099AmountRule::validate(const PDFFormField& field,
                                                       std::span<const PDFFormField>) const
{
    // The boxes are numbered apart on each 1099 (box 6 is a state number on the 1099-NEC): where
    // the curated data says what a box holds, only a money box is held to an amount.
    if (field.hasVerifiedCuratedSemantics && field.semanticKind &&
        *field.semanticKind != CuratedFormSemanticKind::amount) {
        return {};
    }
    // Reached by money boxes and by boxes whose kind is unverified or not given; for the latter
    // the keywords alone decide.
    const auto value = validation::detail::ownedTextValue(field, keywords);
    // An empty box passes, as no amount is required; "n/a" in it gets the warning.
    if (value && !value->empty() && !ops::parseAmount(*value)) {
        return issueOn(field, Severity::warning, message);
    }
    return {};
}

std::vector<ValidationIssue> F1099AccountNumberRule::validate(const PDFFormField& field,
                                                              std::span<const PDFFormField>) const
{
    const auto value = validation::detail::ownedTextValue(field, keywords);
    // Counts characters as a reader sees them, so a letter with a combining accent counts once.
    // Exactly 20 pass and 21 warn; an empty value counts 0 and passes.
    if (value && Text::graphemeCount(*value) > maximumLength) {
        return issueOn(field, Severity::warning, message);
    }
    return {};
}

namespace F1099Rules {

FormValidationRuleList all()
{
    return makeRuleList(F1099PayerNameRule{}, F1099RecipientNameRule{}, F1099TINRule{},
                        F1099AmountRule{}, F1099AccountNumberRule{});
}

} // namespace F1099Rules

} // namespace orvane
