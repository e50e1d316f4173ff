#include "core/validation/GenericValidationRules.h"

#include "core/common/Text.h"
#include "core/validation/ValidationRuleOperations.h"

namespace orvane {

namespace ops = ValidationRuleOperations;
using Severity = ValidationIssue::Severity;

namespace {

std::vector<ValidationIssue> one(const PDFFormField& field, Severity severity,
                                 std::string_view message)
{
    return {ValidationIssue(field.id, severity, std::string(message))};
}

// The shared shape of the keyword format rules: a text field whose label holds a keyword and whose
// trimmed value is not empty; returns that value, or none when the rule does not own the field.
template <std::size_t N>
std::optional<std::string> ownedTextValue(const PDFFormField& field,
                                          const std::array<std::string_view, N>& keywords)
{
    if (!ops::isText(field) || !ops::containsAny(ops::combinedLabel(field), keywords)) {
        return std::nullopt;
    }
    auto value = ops::trimmed(field.value);
    if (value.empty()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::vector<ValidationIssue> RequiredFieldRule::validate(const PDFFormField& field,
                                                         std::span<const PDFFormField>) const
{
    if (!field.isRequired || field.kind.type == PDFFormField::Kind::Type::signature) {
        return {};
    }
    if (ops::isEmptyValue(field.value) || field.value == PDFFormField::offValue) {
        return one(field, Severity::error, message);
    }
    return {};
}

std::vector<ValidationIssue> MaxLengthRule::validate(const PDFFormField& field,
                                                     std::span<const PDFFormField>) const
{
    if (!field.maxLength || *field.maxLength < 1) {
        return {};
    }
    if (static_cast<std::int64_t>(Text::graphemeCount(field.value)) > *field.maxLength) {
        return one(field, Severity::warning,
                   GenericValidationRules::maxLengthMessage(*field.maxLength));
    }
    return {};
}

const Regex& SSNFormatRule::ssnRegex()
{
    static const Regex expression(R"(^\d{3}-?\d{2}-?\d{4}$)");
    return expression;
}

std::vector<ValidationIssue> SSNFormatRule::validate(const PDFFormField& field,
                                                     std::span<const PDFFormField>) const
{
    if (!ops::isText(field) || GenericValidationRules::isSegmentedIdentifierField(field)) {
        return {};
    }
    const auto value = ownedTextValue(field, keywords);
    if (value && !ops::regexMatches(ssnRegex(), *value)) {
        return one(field, Severity::error, message);
    }
    return {};
}

const Regex& EINFormatRule::einRegex()
{
    static const Regex expression(R"(^\d{2}-?\d{7}$)");
    return expression;
}

std::vector<ValidationIssue> EINFormatRule::validate(const PDFFormField& field,
                                                     std::span<const PDFFormField>) const
{
    if (!ops::isText(field) || GenericValidationRules::isSegmentedIdentifierField(field)) {
        return {};
    }
    const auto value = ownedTextValue(field, keywords);
    if (value && !ops::regexMatches(einRegex(), *value)) {
        return one(field, Severity::error, message);
    }
    return {};
}

const Regex& DateFormatRule::dateRegex()
{
    static const Regex expression(R"(^(0[1-9]|1[0-2])[-/](0[1-9]|[12]\d|3[01])[-/](19|20)\d{2}$)");
    return expression;
}

std::vector<ValidationIssue> DateFormatRule::validate(const PDFFormField& field,
                                                      std::span<const PDFFormField>) const
{
    const auto value = ownedTextValue(field, keywords);
    if (value && !ops::regexMatches(dateRegex(), *value)) {
        return one(field, Severity::warning, message);
    }
    return {};
}

const Regex& ZipCodeFormatRule::zipRegex()
{
    static const Regex expression(R"(^\d{5}(-\d{4})?$)");
    return expression;
}

const Regex& ZipCodeFormatRule::trailingZipRegex()
{
    static const Regex expression(R"(\b\d{5}(-\d{4})?$)");
    return expression;
}

std::vector<ValidationIssue> ZipCodeFormatRule::validate(const PDFFormField& field,
                                                         std::span<const PDFFormField>) const
{
    const auto value = ownedTextValue(field, keywords);
    if (!value) {
        return {};
    }
    const auto label = ops::combinedLabel(field);
    const bool combinedLine = Text::contains(label, "city") && Text::contains(label, "state");
    const Regex& expression = combinedLine ? trailingZipRegex() : zipRegex();
    if (!ops::regexMatches(expression, *value)) {
        return one(field, Severity::warning, message);
    }
    return {};
}

std::vector<ValidationIssue> PhoneFormatRule::validate(const PDFFormField& field,
                                                       std::span<const PDFFormField>) const
{
    const auto value = ownedTextValue(field, keywords);
    if (!value) {
        return {};
    }
    const auto digits = ops::numericCharacters(*value).size();
    if (digits < 7 || digits > 15) {
        return one(field, Severity::warning, message);
    }
    return {};
}

std::vector<ValidationIssue>
SignatureDateRule::validate(const PDFFormField& field,
                            std::span<const PDFFormField> allFields) const
{
    if (!ops::containsAny(ops::combinedLabel(field), keywords) || ops::isEmptyValue(field.value)) {
        return {};
    }
    std::vector<ValidationIssue> issues;
    for (const auto& other : allFields) {
        // Cheap tests first: this runs over every field for every filled signature.
        // A signature widget never holds a value, so it is never asked to be filled as a date.
        if (other.pageIndex != field.pageIndex || !ops::isEmptyValue(other.value) ||
            other.kind.type == PDFFormField::Kind::Type::signature) {
            continue;
        }
        if (Text::contains(ops::combinedLabel(other), "date")) {
            issues.emplace_back(other.id, Severity::warning, std::string(message));
        }
    }
    return issues;
}

std::vector<ValidationIssue> NumericFieldRule::validate(const PDFFormField& field,
                                                        std::span<const PDFFormField>) const
{
    const auto value = ownedTextValue(field, keywords);
    if (value && !ops::parseAmount(*value)) {
        return one(field, Severity::warning, message);
    }
    return {};
}

namespace GenericValidationRules {

FormValidationRuleList all()
{
    return makeRuleList(RequiredFieldRule{}, MaxLengthRule{}, SSNFormatRule{}, EINFormatRule{},
                        DateFormatRule{}, ZipCodeFormatRule{}, PhoneFormatRule{},
                        SignatureDateRule{}, NumericFieldRule{});
}

std::string maxLengthMessage(std::int64_t maxLength)
{
    return "Exceeds maximum length of " + std::to_string(maxLength) + " characters";
}

bool isSegmentedIdentifierField(const PDFFormField& field)
{
    if (field.maxLength && *field.maxLength >= 9) {
        return false;
    }
    const auto name = Text::lowercased(field.displayName);
    return Text::contains(name, "social security number -") ||
           Text::contains(name, "employer identification number -");
}

} // namespace GenericValidationRules

} // namespace orvane
