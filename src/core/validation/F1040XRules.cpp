/*
 * Checks the fields of a Form 1040-X one at a time, each rule returning an empty list when a field
 * passes or is not its concern. Tax year and name are judged from the field alone, filing status
 * and the spouse's signature with the help of the other fields. The column rule starts from a
 * column C field, takes the line number from its label, finds the column A and B fields of that
 * line and compares the three amounts. The current year comes from a clock passed in through
 * all(), so the year check can run against a chosen time.
 */
#include "core/validation/F1040XRules.h"

#include "core/common/Error.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/validation/ValidationRuleOperations.h"
#include "core/validation/detail/FormRuleSupport.h"

#include <cmath>
#include <ctime>

namespace orvane {

namespace ops = ValidationRuleOperations;
using validation::detail::issueOn;
using Severity = ValidationIssue::Severity;

namespace {

// The year follows the local time zone, so around New Year it can differ from the UTC year.
// tm_year counts from 1900: 124 gives 2024. localtime_r fills the caller's own struct, so
// concurrent calls share no buffer.
std::int64_t localYear(std::chrono::system_clock::time_point now)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return static_cast<std::int64_t>(parts.tm_year) + 1900;
}

// A keyword anywhere in the label is enough, so a check box labelled just "single" belongs to the
// group.
bool isFilingStatusBox(const PDFFormField& field)
{
    return ops::isCheckOrRadio(field) &&
           ops::containsAny(ops::combinedLabel(field), F1040XFilingStatusRule::keywords);
}

// The first field of the line whose label holds one of the column's keywords.
const PDFFormField* columnField(std::span<const PDFFormField> allFields,
                                std::span<const std::string_view> keywords, std::int64_t line)
{
    // The first match wins even when its value is empty; later fields of the same line are not
    // tried. A label without a line number yields an empty optional, which never equals the line.
    // The returned pointer refers into allFields and is valid only as long as that storage is.
    for (const auto& candidate : allFields) {
        const auto label = ops::combinedLabel(candidate);
        if (ops::containsAny(label, keywords) &&
            F1040XColumnLogicRule::extractLineNumber(label) == line) {
            return &candidate;
        }
    }
    return nullptr;
}

} // namespace

F1040XTaxYearRule::F1040XTaxYearRule(Clock now) : m_now(std::move(now)) {}

// The lower bound is written out here and again in validate; both have to change together.
std::string F1040XTaxYearRule::rangeMessage(std::int64_t currentYear)
{
    return "1040-X: Tax year should be between 2000 and " + std::to_string(currentYear);
}

std::vector<ValidationIssue> F1040XTaxYearRule::validate(const PDFFormField& field,
                                                         std::span<const PDFFormField>) const
{
    if (!ops::isText(field) || !ops::containsAny(ops::combinedLabel(field), keywords)) {
        return {};
    }
    // Trimming comes first so that a value of blanks counts as missing and is an error, not an
    // unreadable year that would pass.
    const auto value = Text::trimmedOfSpacesAndTabs(field.value);
    if (value.empty()) {
        return issueOn(field, Severity::error, requiredMessage);
    }
    const auto year = Text::parseInteger(value);
    if (!year) {
        return {};
    }
    // The clock is read at each check and not at construction, so a rule list kept over New Year
    // picks up the new year.
    const auto currentYear = localYear(m_now());
    // Both ends are included: in 2024 the values 2000 and 2024 pass, while 1999 and 2025 get the
    // warning.
    if (*year >= 2000 && *year <= currentYear) {
        return {};
    }
    return issueOn(field, Severity::warning, rangeMessage(currentYear));
}

std::vector<ValidationIssue> F1040XNameRule::validate(const PDFFormField& field,
                                                      std::span<const PDFFormField>) const
{
    if (!ops::isText(field) || !ops::containsAny(ops::combinedLabel(field), keywords)) {
        return {};
    }
    // Unlike the Form 1040 name rule, this one looks at every page and goes by keywords without
    // profile ids.
    if (Text::trimmedOfWhiteSpaceAndLineBreaks(field.value).empty() &&
        !validation::detail::namesAnotherPerson(field)) {
        return issueOn(field, Severity::error, message);
    }
    return {};
}

std::vector<ValidationIssue>
F1040XFilingStatusRule::validate(const PDFFormField& field,
                                 std::span<const PDFFormField> allFields) const
{
    if (!isFilingStatusBox(field)) {
        return {};
    }
    return validation::detail::singleSelectionIssues(field, allFields, isFilingStatusBox,
                                                     noneMessage, manyMessage);
}

// Turning "(" into "-" and dropping ")" makes "($1,200.50)" into "-$1,200.50", which parseAmount
// reads as -1200.5.
std::optional<double> F1040XColumnLogicRule::numericValue(std::string_view text)
{
    // parseAmount drops "$" and "," and trims, as this reading needs.
    const auto signedText = Text::replaceAll(Text::replaceAll(text, "(", "-"), ")", "");
    return ops::parseAmount(signedText);
}

std::optional<std::int64_t> F1040XColumnLogicRule::extractLineNumber(std::string_view label)
{
    // Static, so the pattern is compiled once, on the first call, and reused for each label.
    static const Regex linePattern(R"(line\s*(\d+))", Regex::caseInsensitive);
    std::optional<Regex::Match> match;
    try {
        match = linePattern.firstMatch(label);
    } catch (const Error&) {
        // A label that exhausts the matcher names no line; validation never fails.
        return std::nullopt;
    }
    if (!match || match->groups.empty() || !match->groups.front()) {
        return std::nullopt;
    }
    // Digits of other scripts match "\d" but are not read as a number.
    const auto number = Text::parseInteger(*match->groups.front());
    if (!number) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*number);
}

std::string F1040XColumnLogicRule::formatNum(double value)
{
    return Text::formatDouble(value, 2);
}

std::string F1040XColumnLogicRule::message(double sum, double difference)
{
    return "1040-X: Column C should equal A + B (" + formatNum(sum) + ") or A - B (" +
           formatNum(difference) + ")";
}

std::vector<ValidationIssue>
F1040XColumnLogicRule::validate(const PDFFormField& field,
                                std::span<const PDFFormField> allFields) const
{
    if (!ops::isText(field)) {
        return {};
    }
    const auto label = ops::combinedLabel(field);
    if (!ops::containsAny(label, columnCKeywords)) {
        return {};
    }
    // An empty or unreadable column C ends the check before any search of the form.
    const auto correct = numericValue(field.value);
    if (!correct) {
        return {};
    }
    const auto line = extractLineNumber(label);
    if (!line) {
        return {};
    }
    const auto* columnA = columnField(allFields, columnAKeywords, *line);
    const auto* columnB = columnField(allFields, columnBKeywords, *line);
    if (!columnA || !columnB) {
        return {};
    }
    // A blank in column A or B is not taken as zero; the line is then left unreported.
    const auto original = numericValue(columnA->value);
    const auto change = numericValue(columnB->value);
    if (!original || !change) {
        return {};
    }
    // With A 50000 and B 2500 the sum is 52500 and the difference 47500, and column C may hold
    // either. If B is entered as "(2,500)" it reads as -2500 and the two results change places, so
    // both ways of writing a decrease are accepted.
    const double sum = *original + *change;
    const double difference = *original - *change;
    // The warning needs both comparisons to fail. The margin of 0.01 absorbs binary rounding, as
    // 0.1 + 0.2 is not exactly 0.3 in a double.
    if (std::fabs(*correct - sum) > 0.01 && std::fabs(*correct - difference) > 0.01) {
        return issueOn(field, Severity::warning, message(sum, difference));
    }
    return {};
}

std::vector<ValidationIssue> F1040XSignatureRule::validate(const PDFFormField& field,
                                                           std::span<const PDFFormField>) const
{
    return validation::detail::requiredSignatureIssues(field, keywords, message);
}

std::vector<ValidationIssue>
F1040XSpouseSignatureRule::validate(const PDFFormField& field,
                                    std::span<const PDFFormField> allFields) const
{
    return validation::detail::spouseSignatureIssues(field, allFields, message);
}

namespace F1040XRules {

FormValidationRuleList all(Clock now)
{
    // Only the tax year rule takes the clock, so it can be moved into it.
    return makeRuleList(F1040XTaxYearRule{std::move(now)}, F1040XNameRule{},
                        F1040XFilingStatusRule{}, F1040XColumnLogicRule{}, F1040XSignatureRule{},
                        F1040XSpouseSignatureRule{});
}

} // namespace F1040XRules

} // namespace orvane
