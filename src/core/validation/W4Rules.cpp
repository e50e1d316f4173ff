#include "core/validation/W4Rules.h"

#include "core/common/Text.h"
#include "core/semantics/LabelWords.h"
#include "core/validation/GenericValidationRules.h"
#include "core/validation/ValidationRuleOperations.h"
#include "core/validation/detail/FormRuleSupport.h"

#include <algorithm>
#include <cstdint>

namespace orvane {

namespace ops = ValidationRuleOperations;
using validation::detail::issueOn;
using Severity = ValidationIssue::Severity;

namespace {

// The printed word beside a box counts where the box has no label of its own ("c1_1[0]").
bool printedLineSays(const PDFFormField& field, const FieldContexts& contexts,
                     std::span<const std::string_view> keywords)
{
    if (LabelWords::isRealLabel(field.displayName)) {
        return false;
    }
    const auto context = contexts.find(field.id);
    return context != contexts.end() &&
           ops::containsAny(Text::lowercased(context->second.printedLabel), keywords);
}

bool isFilingStatusBox(const PDFFormField& field, const FieldContexts& contexts)
{
    return ops::isCheckOrRadio(field) &&
           (ops::containsAny(ops::combinedLabel(field), W4Step1cFilingStatusRule::keywords) ||
            printedLineSays(field, contexts, W4Step1cFilingStatusRule::keywords));
}

// Whether every box of the status line is found. A box without a label of its own is known by the
// word printed before it, which on another revision may be the caption of the box before ("3 [ ]
// Single [ ] Married [ ] Married, but withhold at higher Single rate"): where a box on the row of
// such a member is no member itself, which box is which status is not known, and the rule says
// nothing rather than judge boxes it has not found.
bool statusLineFound(std::span<const PDFFormField> allFields, const FieldContexts& contexts)
{
    for (const auto& member : allFields) {
        if (!isFilingStatusBox(member, contexts) || LabelWords::isRealLabel(member.displayName)) {
            continue;
        }
        const auto onRow = [&](const PDFFormField& other) {
            return other.pageIndex == member.pageIndex && ops::isCheckOrRadio(other) &&
                   other.bounds.maxY() > member.bounds.minY() &&
                   other.bounds.minY() < member.bounds.maxY();
        };
        if (std::ranges::any_of(allFields, [&](const PDFFormField& other) {
                return onRow(other) && !isFilingStatusBox(other, contexts);
            })) {
            return false;
        }
    }
    return true;
}

// Same or adjacent page; computed unsigned so that no page index can overflow.
bool onNearbyPage(std::int64_t a, std::int64_t b)
{
    const auto ua = static_cast<std::uint64_t>(a);
    const auto ub = static_cast<std::uint64_t>(b);
    return (a > b ? ua - ub : ub - ua) <= 1;
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The name keywords "f1_1" and "f1_2" name the old form's fields by their leaf; they count only
// where no digit follows, so "f1_10".."f1_14" (Step 4(b), 4(c), the employer's lines) are not
// name fields.
bool containsNameKeyword(std::string_view label)
{
    for (const auto keyword : W4Step1aNameRule::keywords) {
        const bool fieldNameKeyword = isAsciiDigit(keyword.back());
        for (auto at = label.find(keyword); at != std::string_view::npos;
             at = label.find(keyword, at + 1)) {
            const auto next = at + keyword.size();
            if (!fieldNameKeyword || next == label.size() || !isAsciiDigit(label[next])) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

std::vector<ValidationIssue> W4Step1aNameRule::validate(const PDFFormField& field,
                                                        std::span<const PDFFormField>) const
{
    if (field.pageIndex != 0 || !ops::isText(field) ||
        !validation::detail::ownsField(field, profileFieldIDs,
                                       containsNameKeyword(ops::combinedLabel(field)))) {
        return {};
    }
    if (Text::trimmedOfSpacesAndTabs(field.value).empty() &&
        !validation::detail::namesAnotherPerson(field)) {
        return issueOn(field, Severity::error, message);
    }
    return {};
}

W4Step1bSSNRule::W4Step1bSSNRule()
    : USNumberRule(
          {{USNumberKind::ssn, {keywords.begin(), keywords.end()}, std::string(formatMessage)}},
          ValidationIssue::Severity::error, std::string(requiredMessage),
          {profileFieldIDs.begin(), profileFieldIDs.end()})
{
}

std::vector<ValidationIssue>
W4Step1cFilingStatusRule::validate(const PDFFormField& field,
                                   std::span<const PDFFormField> allFields) const
{
    return validateInContext(field, allFields, {});
}

std::vector<ValidationIssue>
W4Step1cFilingStatusRule::validateInContext(const PDFFormField& field,
                                            std::span<const PDFFormField> allFields,
                                            const FieldContexts& contexts) const
{
    if (!ops::isCheckOrRadio(field)) {
        return {};
    }
    const auto label = ops::combinedLabel(field);
    if (!Text::contains(label, "filing status") && !Text::contains(label, "step 1c") &&
        !ops::containsAny(label, keywords) && !printedLineSays(field, contexts, keywords)) {
        return {};
    }
    if (!statusLineFound(allFields, contexts)) {
        return {};
    }
    return validation::detail::singleSelectionIssues(
        field, allFields,
        [&contexts](const PDFFormField& box) { return isFilingStatusBox(box, contexts); },
        noneMessage, manyMessage);
}

std::vector<ValidationIssue> W4NumericStepsRule::validate(const PDFFormField& field,
                                                          std::span<const PDFFormField>) const
{
    const auto value = validation::detail::ownedTextValue(field, keywords);
    if (!value || value->empty()) {
        return {};
    }
    const auto amount = ops::parseAmount(*value);
    if (!amount) {
        return issueOn(field, Severity::warning, numericMessage);
    }
    if (*amount < 0) {
        return issueOn(field, Severity::warning, negativeMessage);
    }
    return {};
}

std::vector<ValidationIssue>
W4Step5SignatureDateRule::validate(const PDFFormField& field,
                                   std::span<const PDFFormField> allFields) const
{
    const auto label = ops::combinedLabel(field);
    if ((!Text::contains(label, "signature") && !Text::contains(label, "sign here")) ||
        ops::isEmptyValue(field.value)) {
        return {};
    }
    const bool emptyDate =
        std::any_of(allFields.begin(), allFields.end(), [&](const PDFFormField& other) {
            return !validation::detail::isSignatureWidget(other) &&
                   onNearbyPage(other.pageIndex, field.pageIndex) &&
                   ops::isEmptyValue(other.value) &&
                   Text::contains(ops::combinedLabel(other), "date");
        });
    if (emptyDate) {
        return issueOn(field, Severity::warning, message);
    }
    return {};
}

std::vector<ValidationIssue>
W4Step2MultipleJobsLogicRule::validate(const PDFFormField& field,
                                       std::span<const PDFFormField> allFields) const
{
    if (!ops::isCheckOrRadio(field) || !ops::isSelected(field)) {
        return {};
    }
    const auto label = ops::combinedLabel(field);
    if (!Text::contains(label, "multiple jobs") && !Text::contains(label, "step 2")) {
        return {};
    }
    static constexpr std::array<std::string_view, 3> stepThreeKeywords = {"step 3", "dependents",
                                                                          "f3_"};
    for (const auto& credit : allFields) {
        if (!ops::isText(credit) ||
            !ops::containsAny(ops::combinedLabel(credit), stepThreeKeywords)) {
            continue;
        }
        const auto amount = ops::parseAmount(credit.value);
        if (amount && *amount > creditThreshold) {
            return issueOn(credit, Severity::info, message);
        }
    }
    return {};
}

namespace W4Rules {

FormValidationRuleList all()
{
    return makeRuleList(W4Step1aNameRule{}, W4Step1bSSNRule{}, W4Step1cFilingStatusRule{},
                        W4NumericStepsRule{}, W4Step5SignatureDateRule{},
                        W4Step2MultipleJobsLogicRule{});
}

} // namespace W4Rules

} // namespace orvane
