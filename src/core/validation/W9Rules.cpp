/*
 * Checks the fields of a Form W-9, one field per call, and returns issues for missing or
 * conflicting entries. Fields are recognised by label keywords or, for most rules, also by the
 * last part of the field name, so that boxes with unhelpful labels are still found. The helpers at
 * the top answer what kind of field this is, and the rules combine them with the field's value.
 * Rules about several fields search allFields: the TIN rule lets a single field report for all
 * segments, while the LLC rule reports on the letter fields instead of the selected box.
 */
#include "core/validation/W9Rules.h"

#include "core/common/Error.h"
#include "core/common/Text.h"
#include "core/documents/FieldNameLeaf.h"
#include "core/validation/ValidationRuleOperations.h"
#include "core/validation/detail/FormRuleSupport.h"

#include <algorithm>

namespace orvane {

namespace ops = ValidationRuleOperations;
using validation::detail::issueOn;
using Severity = ValidationIssue::Severity;

namespace {

// Whole-string, case-sensitive comparison, unlike the substring test of containsAny. The callers
// lower-case the leaf first, so the lists must be in lower case too.
bool leafIn(std::string_view leaf, std::span<const std::string_view> leaves)
{
    return std::find(leaves.begin(), leaves.end(), leaf) != leaves.end();
}

// The leaf is compared with its index, since boxes such as "c1_1[0]" and "c1_1[1]" differ in
// nothing else.
bool isClassificationBox(const PDFFormField& field)
{
    return ops::isCheckOrRadio(field) &&
           (ops::containsAny(ops::combinedLabel(field), W9TaxClassificationRule::keywords) ||
            W9Rules::hasW9LeafWithIndex(field, W9TaxClassificationRule::boxes));
}

// Signature widgets are not excluded here; callers that search all fields have to do that
// themselves, as isTINSegment does.
bool isSSNSegment(const PDFFormField& field)
{
    return ops::containsAny(ops::combinedLabel(field), W9TINRule::ssnKeywords) ||
           W9Rules::hasW9Leaf(field, W9TINRule::ssnLeaves);
}

// Can hold for a field that isSSNSegment accepts as well; the TIN rule then counts it as SSN.
bool isEINSegment(const PDFFormField& field)
{
    return ops::containsAny(ops::combinedLabel(field), W9TINRule::einKeywords) ||
           W9Rules::hasW9Leaf(field, W9TINRule::einLeaves);
}

bool isTINSegment(const PDFFormField& field)
{
    return !validation::detail::isSignatureWidget(field) &&
           (isSSNSegment(field) || isEINSegment(field));
}

// "llc" alone is not enough in a label, as other fields may mention it. The two words may come
// from different halves of the combined label, for example the display name "Enter the letter" and
// the field name "LLC_1".
bool isLLCLetter(const PDFFormField& field)
{
    if (!ops::isText(field)) {
        return false;
    }
    static constexpr std::array<std::string_view, 3> letterWords = {"classification", "letter",
                                                                    "tax class"};
    const auto label = ops::combinedLabel(field);
    return (Text::contains(label, "llc") && ops::containsAny(label, letterWords)) ||
           W9Rules::hasW9Leaf(field, W9LLCClassificationRule::letterLeaves);
}

} // namespace

namespace W9Rules {

std::string w9Leaf(const PDFFormField& field)
{
    return Text::lowercased(FieldNameLeaf::rawLeaf(field.fieldName));
}

// The index is dropped before comparing, so a list entry "f1_01" matches the leaf "f1_01[0]"; an
// entry written with an index would not match.
bool hasW9Leaf(const PDFFormField& field, std::span<const std::string_view> leaves)
{
    std::string leaf;
    try {
        leaf = Text::lowercased(FieldNameLeaf::leafWithoutIndex(field.fieldName));
    } catch (const Error&) {
        // A name that exhausts the matcher keeps its index and so names no W-9 leaf.
        leaf = w9Leaf(field);
    }
    return leafIn(leaf, leaves);
}

bool hasW9LeafWithIndex(const PDFFormField& field, std::span<const std::string_view> leaves)
{
    return leafIn(w9Leaf(field), leaves);
}

// Looks at the parent name together with the leaf, so an "f1_07[0]" under another parent is not
// taken for an address line. Being a substring test, it allows any prefix before the parent.
bool isW9AddressField(const PDFFormField& field)
{
    const auto name = Text::lowercased(field.fieldName);
    return Text::contains(name, "address_readorder[0].f1_07[0]") ||
           Text::contains(name, "address_readorder[0].f1_08[0]");
}

} // namespace W9Rules

bool W9Line1NameRule::isLine1(const PDFFormField& field)
{
    return ops::containsAny(ops::combinedLabel(field), keywords) ||
           W9Rules::hasW9Leaf(field, leaves);
}

std::vector<ValidationIssue> W9Line1NameRule::validate(const PDFFormField& field,
                                                       std::span<const PDFFormField>) const
{
    if (ops::isText(field) && isLine1(field) && ops::isEmptyValue(field.value) &&
        !validation::detail::namesAnotherPerson(field)) {
        return issueOn(field, Severity::error, message);
    }
    return {};
}

std::vector<ValidationIssue>
W9Line2BusinessNameRule::validate(const PDFFormField& field,
                                  std::span<const PDFFormField> allFields) const
{
    if (!ops::isText(field) || (!ops::containsAny(ops::combinedLabel(field), keywords) &&
                                !W9Rules::hasW9Leaf(field, leaves))) {
        return {};
    }
    const auto businessName = Text::trimmedOfSpacesAndTabs(field.value);
    if (businessName.empty()) {
        return {};
    }
    const auto line1 = std::find_if(allFields.begin(), allFields.end(), W9Line1NameRule::isLine1);
    if (line1 == allFields.end()) {
        return {};
    }
    const auto name = Text::trimmedOfSpacesAndTabs(line1->value);
    if (!name.empty() && Text::equal(Text::lowercased(name), Text::lowercased(businessName))) {
        return issueOn(field, Severity::warning, message);
    }
    return {};
}

std::vector<ValidationIssue>
W9TaxClassificationRule::validate(const PDFFormField& field,
                                  std::span<const PDFFormField> allFields) const
{
    if (!isClassificationBox(field)) {
        return {};
    }
    return validation::detail::singleSelectionIssues(field, allFields, isClassificationBox,
                                                     noneMessage, manyMessage);
}

std::vector<ValidationIssue> W9AddressRule::validate(const PDFFormField& field,
                                                     std::span<const PDFFormField>) const
{
    if (!ops::isText(field) || (!ops::containsAny(ops::combinedLabel(field), keywords) &&
                                !W9Rules::isW9AddressField(field))) {
        return {};
    }
    // Each matching field is judged alone, so two empty address lines give two errors. A value of
    // spaces or tabs counts as empty.
    if (ops::isEmptyValue(field.value)) {
        return issueOn(field, Severity::error, message);
    }
    return {};
}

std::vector<ValidationIssue> W9TINRule::validate(const PDFFormField& field,
                                                 std::span<const PDFFormField> allFields) const
{
    if (!isTINSegment(field)) {
        return {};
    }
    // The reporting field heads the SSN segments, or the EIN segments when there are none.
    const auto ssnHead = std::find_if(allFields.begin(), allFields.end(), [](const auto& other) {
        // The signature test is needed because isSSNSegment lacks it; a widget chosen as head
        // would never report, since validate returns early for it.
        return !validation::detail::isSignatureWidget(other) && isSSNSegment(other);
    });
    const auto head = ssnHead != allFields.end()
                          ? ssnHead
                          : std::find_if(allFields.begin(), allFields.end(), isTINSegment);
    // Only the head goes on, so a number split over several boxes gives one issue. With three SSN
    // and two EIN boxes all empty, the first SSN box alone carries the error. The end test covers
    // a field that is not itself in allFields.
    if (head == allFields.end() || head->id != field.id) {
        return {};
    }
    const auto filled = [&](const auto& inGroup) {
        return std::any_of(allFields.begin(), allFields.end(), [&](const auto& other) {
            // One filled segment makes its group count as filled; whether the number is complete
            // is not judged here.
            return !ops::isEmptyValue(other.value) && isTINSegment(other) && inGroup(other);
        });
    };
    // A box whose label names both numbers ("your SSN … not the EIN") is an SSN box.
    const bool ssnFilled = filled(isSSNSegment);
    // Within isTINSegment, a field that is not SSN must be EIN, so the two groups never share a
    // field. Testing isEINSegment instead would let one box naming both numbers raise the
    // both-filled warning by itself.
    const bool einFilled = filled([](const PDFFormField& other) { return !isSSNSegment(other); });
    if (ssnFilled && einFilled) {
        return issueOn(field, Severity::warning, bothMessage);
    }
    if (ssnFilled || einFilled) {
        return {};
    }
    return issueOn(field, Severity::error, message);
}

std::vector<ValidationIssue> W9SignatureDateRule::validate(const PDFFormField& field,
                                                           std::span<const PDFFormField>) const
{
    if (validation::detail::isSignatureWidget(field)) {
        return {};
    }
    const auto label = ops::combinedLabel(field);
    // Narrower than the bare "sign" of the W-8BEN rule: "Date signed" does not match. Only the
    // signature's own value is read, not a date beside it.
    if (!Text::contains(label, "signature") && !Text::contains(label, "sign here")) {
        return {};
    }
    if (ops::isEmptyValue(field.value)) {
        return issueOn(field, Severity::error, message);
    }
    return {};
}

std::vector<ValidationIssue>
W9LLCClassificationRule::validate(const PDFFormField& field,
                                  std::span<const PDFFormField> allFields) const
{
    if (!ops::isCheckOrRadio(field) || !ops::isSelected(field)) {
        return {};
    }
    const auto label = ops::combinedLabel(field);
    if (!Text::contains(label, "llc") && !Text::contains(label, "limited liability") &&
        !W9Rules::hasW9LeafWithIndex(field, llcBox)) {
        return {};
    }
    std::vector<ValidationIssue> issues;
    for (const auto& letter : allFields) {
        // Every empty letter field gets an error, and a form without one gets none. isLLCLetter
        // accepts text fields only, so an empty check box whose label mentions the LLC
        // classification is not reported.
        if (ops::isEmptyValue(letter.value) && isLLCLetter(letter)) {
            issues.emplace_back(letter.id, Severity::error, std::string(message));
        }
    }
    return issues;
}

namespace W9Rules {

FormValidationRuleList all()
{
    // No rule reads another's result, so this order only sets the order of the list.
    return makeRuleList(W9Line1NameRule{}, W9Line2BusinessNameRule{}, W9TaxClassificationRule{},
                        W9AddressRule{}, W9TINRule{}, W9SignatureDateRule{},
                        W9LLCClassificationRule{});
}

} // namespace W9Rules

} // namespace orvane
