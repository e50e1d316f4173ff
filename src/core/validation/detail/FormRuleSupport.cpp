/*
 * Decides which form fields a validation rule may speak about and turns a finding into a list of
 * at most one issue. A field with verified curated semantics is judged by its binding, any other
 * by the words in its label, name and context; the signature, group and joint-return checks build
 * on the same label tests. Nothing is kept between calls: answers about a group or the whole
 * return are worked out again from `allFields`, so a caller running a rule over several fields has
 * to pass the same fields in the same order each time.
 */
#include "core/validation/detail/FormRuleSupport.h"

#include "core/common/Text.h"
#include "core/semantics/BoxLabel.h"
#include "core/semantics/LabelWords.h"
#include "core/validation/ValidationRuleOperations.h"

#include <algorithm>
#include <string>

namespace orvane::validation::detail {

namespace ops = ValidationRuleOperations;

std::vector<ValidationIssue> issueOn(const PDFFormField& field, ValidationIssue::Severity severity,
                                     std::string_view message)
{
    return {ValidationIssue(field.id, severity, std::string(message))};
}

std::optional<std::string> ownedTextValue(const PDFFormField& field,
                                          std::span<const std::string_view> keywords)
{
    if (!ops::isText(field) || !ops::containsAny(ops::combinedLabel(field), keywords)) {
        return std::nullopt;
    }
    // An owned but blank field gives an empty string, while nullopt means the field is not this
    // rule's business. Callers must keep the two apart to ask only for their own missing values.
    return Text::trimmedOfSpacesAndTabs(field.value);
}

bool ownsField(const PDFFormField& field, std::span<const std::string_view> profileFieldIDs,
               bool ownedByLabel)
{
    if (!field.hasVerifiedCuratedSemantics) {
        return ownedByLabel;
    }
    // A verified field without a profile ID is owned by no rule, however well its label matches.
    // The presence test has to come before the dereference.
    return field.semanticProfileFieldID &&
           std::find(profileFieldIDs.begin(), profileFieldIDs.end(),
                     *field.semanticProfileFieldID) != profileFieldIDs.end();
}

bool namesAnotherPerson(const PDFFormField& field, const FieldContexts& contexts)
{
    // The label of a verified field is not consulted, so even one bound to a spouse's box gives
    // false here. Rules rely on ownsField to leave such a field out, and numberIsAskedFor gives
    // true for it.
    if (field.hasVerifiedCuratedSemantics) {
        return false;
    }
    // The same reading as the profile fill's: the tooltip, the field's own name in words (a
    // tooltip of "undefined" over "Parent 1 Last Name", "SpouseLastNm"), the heading of its part,
    // the line printed over it and the text before it on its row.
    BoxLabel::Texts texts{field.displayName, field.fieldName, {}, {}, {}};
    // Without an entry for this field, as with the default empty map, the three context texts stay
    // empty and only the display name and field name are judged.
    if (const auto context = contexts.find(field.id); context != contexts.end()) {
        texts.printedLabel = context->second.printedLabel;
        texts.printedRow = context->second.printedRow;
        texts.section = context->second.section;
    }
    return LabelWords::namesAnotherPerson(LabelWords::wordText(field.fieldName)) ||
           BoxLabel::namesAnotherParty(texts);
}

std::optional<std::string> ownedTextValue(const PDFFormField& field,
                                          std::span<const std::string_view> keywords,
                                          std::span<const std::string_view> profileFieldIDs)
{
    // The keyword result is only an input to ownsField: a verified field with a matching binding
    // passes with no keyword in its label, and one with another binding fails despite a keyword.
    if (!ops::isText(field) ||
        !ownsField(field, profileFieldIDs, ops::containsAny(ops::combinedLabel(field), keywords))) {
        return std::nullopt;
    }
    return Text::trimmedOfSpacesAndTabs(field.value);
}

bool numberIsAskedFor(const PDFFormField& field, std::span<const PDFFormField> allFields,
                      const FieldContexts& contexts)
{
    if (!namesAnotherPerson(field, contexts)) {
        return true;
    }
    const auto named = LabelWords::wordText(ops::combinedLabel(field) + " " +
                                            BoxLabel::splitFieldName(field.fieldName));
    // The spaces around the search text make it match a whole word, so the plural needs a test of
    // its own.
    const bool spouse = LabelWords::containsWordText(named, " spouse ") ||
                        LabelWords::containsWordText(named, " spouses ");
    // Another person who is not the spouse, such as a parent or child, gives false whatever the
    // filing status. The fields are scanned for a joint return only once the spouse is named.
    return spouse && isJointReturn(allFields);
}

bool isSignatureWidget(const PDFFormField& field)
{
    return field.kind.type == PDFFormField::Kind::Type::signature;
}

std::vector<ValidationIssue> singleSelectionIssues(const PDFFormField& field,
                                                   std::span<const PDFFormField> allFields,
                                                   const FieldTest& isMember,
                                                   std::string_view noneMessage,
                                                   std::string_view manyMessage)
{
    const auto first = std::find_if(allFields.begin(), allFields.end(), isMember);
    // Identity is compared by ID, so IDs must be unique within `allFields` for one issue per
    // group. A form with no member of the group also ends here.
    if (first == allFields.end() || first->id != field.id) {
        return {};
    }
    // No member stands before `first`, so counting from there misses none. With boxes A, B and C
    // and the last two selected, the call for A counts 2 and reports `manyMessage`, while the
    // calls for B and C have already returned empty.
    const auto selected = std::count_if(first, allFields.end(), [&](const PDFFormField& member) {
        return ops::isSelected(member) && isMember(member);
    });
    if (selected == 0) {
        return issueOn(field, ValidationIssue::Severity::error, noneMessage);
    }
    if (selected > 1) {
        return issueOn(field, ValidationIssue::Severity::error, manyMessage);
    }
    return {};
}

bool isJointReturn(std::span<const PDFFormField> allFields)
{
    // A form without such a box gives false, which keeps the spouse checks silent.
    return std::any_of(allFields.begin(), allFields.end(), [](const PDFFormField& box) {
        return ops::isSelected(box) && ops::isCheckOrRadio(box) &&
               Text::contains(ops::combinedLabel(box), "married filing jointly");
    });
}

std::vector<ValidationIssue> requiredSignatureIssues(const PDFFormField& field,
                                                     std::span<const std::string_view> keywords,
                                                     std::string_view message)
{
    // Only the signature kind is ruled out; a field of any other kind with a keyword in its label
    // goes on to the value test.
    if (isSignatureWidget(field) || !ops::containsAny(ops::combinedLabel(field), keywords)) {
        return {};
    }
    if (ops::isEmptyValue(field.value)) {
        return issueOn(field, ValidationIssue::Severity::error, message);
    }
    return {};
}

std::vector<ValidationIssue> spouseSignatureIssues(const PDFFormField& field,
                                                   std::span<const PDFFormField> allFields,
                                                   std::string_view message)
{
    if (isSignatureWidget(field)) {
        return {};
    }
    const auto label = ops::combinedLabel(field);
    // The two words may stand in either order and apart, so "signature of spouse" passes as well
    // as "spouse signature".
    if (!Text::contains(label, "spouse") || !Text::contains(label, "signature")) {
        return {};
    }
    // The value is tested first, so a filled field never costs a scan of the whole form.
    if (ops::isEmptyValue(field.value) && isJointReturn(allFields)) {
        return issueOn(field, ValidationIssue::Severity::error, message);
    }
    return {};
}

} // namespace orvane::validation::detail
