#include "core/validation/GenericValidationRules.h"

#include "core/common/FilledValue.h"
#include "core/common/Text.h"
#include "core/profiles/ProfileIdentifierSegments.h"
#include "core/semantics/BoxFit.h"
#include "core/semantics/BoxLabel.h"
#include "core/semantics/LabelWords.h"
#include "core/semantics/ProfileFieldSchema.h"
#include "core/validation/USNumberRule.h"
#include "core/validation/ValidationRuleOperations.h"

#include <algorithm>
#include <map>
#include <optional>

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
    auto value = Text::trimmedOfSpacesAndTabs(field.value);
    if (value.empty()) {
        return std::nullopt;
    }
    return value;
}

// The boxes on or beside the field's row: only they can share a run of boxes side by side with it,
// and the rules that look for runs run for every box.
struct NearRow {
    std::vector<const PDFFormField*> fields;
    std::vector<ProfileIdentifierSegments::LaidOutBox> boxes;

    NearRow(const PDFFormField& field, std::span<const PDFFormField> allFields)
    {
        const double height = field.bounds.maxY() - field.bounds.minY();
        for (const PDFFormField& other : allFields) {
            if (other.pageIndex == field.pageIndex &&
                other.bounds.maxY() > field.bounds.minY() - height &&
                other.bounds.minY() < field.bounds.maxY() + height) {
                fields.push_back(&other);
                boxes.push_back({other.pageIndex, other.bounds, other.maxLength});
            }
        }
    }
};

// Whether the line printed over or before the box names the identifier, as the profile fill reads
// it: boxes whose own names say nothing ("Field 11") are known by it.
bool printedLineNames(const PDFFormField& field, const FieldContexts& contexts,
                      std::string_view profileFieldID)
{
    static const auto aliases = [] {
        std::map<std::string, std::vector<std::string>, std::less<>> made;
        for (const auto& definition : ProfileFieldSchema::defaultFields()) {
            for (const auto& alias : definition.aliases) {
                made[definition.id].push_back(LabelWords::wordText(alias));
            }
        }
        return made;
    }();
    const auto context = contexts.find(field.id);
    const auto names = aliases.find(profileFieldID);
    if (context == contexts.end() || names == aliases.end()) {
        return false;
    }
    // "Social security benefits" printed over an amount names no number.
    if (profileFieldID == "ssn") {
        return BoxLabel::namesSocialSecurityNumber(context->second.printedLabel);
    }
    return LabelWords::printedLineNames(context->second.printedLabel, names->second).has_value();
}

// Whether the box's own label or name names the identifier: the SSN by the label reader ("Social
// security benefits" is an amount), the EIN by its keywords.
template <std::size_t N>
bool namesIdentifier(const PDFFormField& field, std::string_view profileFieldID,
                     const std::array<std::string_view, N>& keywords)
{
    if (profileFieldID == "ssn") {
        return BoxLabel::namesSocialSecurityNumber(field.displayName) ||
               BoxLabel::namesSocialSecurityNumber(BoxLabel::splitFieldName(field.fieldName));
    }
    return ops::containsAny(ops::combinedLabel(field), keywords);
}

// A box of an SSN or EIN split over boxes side by side, found by their layout.
struct SplitVerdict {
    bool inSplit = false;                 // the box belongs to a found split
    std::optional<ValidationIssue> issue; // the split's one issue, on its first box
};

// A split is the rule's when one of its boxes' labels holds a keyword or the line printed over
// one of them names the number. A split is checked whole, once, on its first box: every box
// empty, or every box exactly its part's count of digits.
template <std::size_t N>
SplitVerdict splitVerdict(const PDFFormField& field, std::span<const PDFFormField> allFields,
                          const FieldContexts& contexts, std::string_view profileFieldID,
                          const std::array<std::string_view, N>& keywords, std::string_view message)
{
    SplitVerdict verdict;
    const auto length = field.maxLength.value_or(0);
    if (!ops::isText(field) || field.bounds.isEmpty() ||
        (length != 2 && length != 3 && length != 4 && length != 7)) {
        return verdict;
    }
    const NearRow row(field, allFields);
    const auto& near = row.fields;
    for (const auto& split : ProfileIdentifierSegments::splitsByLayout(
             std::span<const ProfileIdentifierSegments::LaidOutBox>(row.boxes))) {
        const bool holdsField = std::ranges::any_of(
            split.boxes, [&](std::size_t i) { return near[i]->id == field.id; });
        if (!holdsField) {
            continue;
        }
        verdict.inSplit = true;
        if (split.profileFieldID != profileFieldID) {
            continue;
        }
        const auto owned = [&](std::size_t i) {
            return ops::isText(*near[i]) && (namesIdentifier(*near[i], profileFieldID, keywords) ||
                                             printedLineNames(*near[i], contexts, profileFieldID));
        };
        if (near[split.boxes.front()]->id != field.id || !std::ranges::any_of(split.boxes, owned)) {
            continue;
        }
        bool anyFilled = false;
        bool allParts = true;
        for (const std::size_t i : split.boxes) {
            const auto value = Text::trimmedOfWhiteSpaceAndLineBreaks(near[i]->value);
            anyFilled = anyFilled || !value.empty();
            allParts = allParts && ProfileIdentifierSegments::digits(value) == value &&
                       std::cmp_equal(value.size(), near[i]->maxLength.value_or(0));
        }
        if (anyFilled && !allParts) {
            verdict.issue = ValidationIssue(field.id, Severity::error, std::string(message));
        }
    }
    return verdict;
}

template <std::size_t N>
std::vector<ValidationIssue>
identifierIssues(const PDFFormField& field, std::span<const PDFFormField> allFields,
                 const FieldContexts& contexts, std::string_view profileFieldID,
                 const std::array<std::string_view, N>& keywords, USNumberKind kind,
                 std::string_view message)
{
    if (!ops::isText(field)) {
        return {};
    }
    auto split = splitVerdict(field, allFields, contexts, profileFieldID, keywords, message);
    if (split.issue) {
        return {std::move(*split.issue)};
    }
    if (split.inSplit || GenericValidationRules::isSegmentedIdentifierField(field)) {
        return {};
    }
    const std::string value = Text::trimmedOfWhiteSpaceAndLineBreaks(field.value);
    // A box whose own name says nothing ("f1_04") is known by the line printed over it, as the
    // profile fill knows it: "12345678X" in the older 1040's box of nine is no SSN.
    const bool owned = namesIdentifier(field, profileFieldID, keywords) ||
                       (!LabelWords::isRealLabel(field.displayName) &&
                        printedLineNames(field, contexts, profileFieldID));
    if (owned && !value.empty() && !USNumbers::reads(kind, value)) {
        return one(field, Severity::error, message);
    }
    return {};
}

// The boxes of a value split over boxes side by side on one row (a phone's area code and number,
// a ZIP code's five and four digits), in order from the left: the text boxes that `owns` takes,
// overlap `field`'s row and follow one another with gaps no wider than one and a half times a
// box's height (room for a printed dash). Only `field` when it stands alone.
template <typename Owns>
std::vector<const PDFFormField*> boxesSideBySide(const PDFFormField& field,
                                                 std::span<const PDFFormField> allFields,
                                                 const Owns& owns)
{
    const double height = field.bounds.maxY() - field.bounds.minY();
    std::vector<const PDFFormField*> row = {&field};
    for (const PDFFormField& other : allFields) {
        if (other.id == field.id || other.pageIndex != field.pageIndex || !ops::isText(other) ||
            other.bounds.isEmpty()) {
            continue;
        }
        const double overlap = std::min(other.bounds.maxY(), field.bounds.maxY()) -
                               std::max(other.bounds.minY(), field.bounds.minY());
        const double otherHeight = other.bounds.maxY() - other.bounds.minY();
        if (overlap >= std::min(height, otherHeight) / 2 && owns(other)) {
            row.push_back(&other);
        }
    }
    if (field.bounds.isEmpty() || row.size() < 2) {
        return {&field};
    }
    std::ranges::sort(row, {}, [](const PDFFormField* box) { return box->bounds.minX(); });
    const auto at = static_cast<std::size_t>(std::ranges::find(row, &field) - row.begin());
    const auto follows = [&](std::size_t left) {
        const double gap = row[left + 1]->bounds.minX() - row[left]->bounds.maxX();
        return gap > -height / 2 && gap <= 1.5 * height;
    };
    auto first = at;
    while (first > 0 && follows(first - 1)) {
        --first;
    }
    auto last = at;
    while (last + 1 < row.size() && follows(last)) {
        ++last;
    }
    return {row.begin() + static_cast<std::ptrdiff_t>(first),
            row.begin() + static_cast<std::ptrdiff_t>(last) + 1};
}

} // namespace

std::vector<ValidationIssue>
RequiredFieldRule::validate(const PDFFormField& field,
                            std::span<const PDFFormField> allFields) const
{
    if (!field.isRequired || field.kind.type == PDFFormField::Kind::Type::signature) {
        return {};
    }
    const auto isFilled = [](const PDFFormField& widget) {
        return FilledValue::isFilled(widget.value);
    };
    // A radio group, or any field of several widgets, is one field: filled when one of its
    // widgets is, and reported once, on its first widget; its unchosen buttons are not empty.
    std::vector<const PDFFormField*> widgets;
    if (!field.fieldName.empty()) {
        for (const auto& other : allFields) {
            if (other.fieldName == field.fieldName && other.kind.type == field.kind.type) {
                widgets.push_back(&other);
            }
        }
    }
    if (widgets.size() > 1) {
        if (widgets.front()->id != field.id ||
            std::any_of(widgets.begin(), widgets.end(),
                        [&](const PDFFormField* widget) { return isFilled(*widget); })) {
            return {};
        }
        return one(field, Severity::error, message);
    }
    if (!isFilled(field)) {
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

std::vector<ValidationIssue> SSNFormatRule::validate(const PDFFormField& field,
                                                     std::span<const PDFFormField> allFields) const
{
    return validateInContext(field, allFields, {});
}

std::vector<ValidationIssue>
SSNFormatRule::validateInContext(const PDFFormField& field, std::span<const PDFFormField> allFields,
                                 const FieldContexts& contexts) const
{
    return identifierIssues(field, allFields, contexts, "ssn", keywords, USNumberKind::ssn,
                            message);
}

std::vector<ValidationIssue> EINFormatRule::validate(const PDFFormField& field,
                                                     std::span<const PDFFormField> allFields) const
{
    return validateInContext(field, allFields, {});
}

std::vector<ValidationIssue>
EINFormatRule::validateInContext(const PDFFormField& field, std::span<const PDFFormField> allFields,
                                 const FieldContexts& contexts) const
{
    return identifierIssues(field, allFields, contexts, "ein", keywords, USNumberKind::ein,
                            message);
}

const Regex& DateFormatRule::dateRegex()
{
    static const Regex expression(R"(^(0[1-9]|1[0-2])[-/](0[1-9]|[12]\d|3[01])[-/](19|20)\d{2}$)");
    return expression;
}

std::vector<ValidationIssue> DateFormatRule::validate(const PDFFormField& field,
                                                      std::span<const PDFFormField> allFields) const
{
    return validateInContext(field, allFields, {});
}

std::vector<ValidationIssue>
DateFormatRule::validateInContext(const PDFFormField& field,
                                  std::span<const PDFFormField> allFields,
                                  const FieldContexts& contexts) const
{
    // Month, day and year boxes side by side (2, 2 and 4 characters), one of them labelled with a
    // keyword, are one date, checked once on the month's box.
    const auto length = field.maxLength.value_or(0);
    if (ops::isText(field) && !field.bounds.isEmpty() && (length == 2 || length == 4)) {
        const NearRow row(field, allFields);
        constexpr std::array<std::int64_t, 3> dateLengths = {2, 2, 4};
        for (const auto& run : ProfileIdentifierSegments::runsByLayout(
                 std::span<const ProfileIdentifierSegments::LaidOutBox>(row.boxes), dateLengths)) {
            const auto holds = [&](std::size_t i) { return row.fields[i]->id == field.id; };
            const auto owned = [&](std::size_t i) {
                return ops::isText(*row.fields[i]) &&
                       ops::containsAny(ops::combinedLabel(*row.fields[i]), keywords);
            };
            if (!std::ranges::any_of(run, holds) || !std::ranges::any_of(run, owned)) {
                continue;
            }
            std::string joined;
            bool anyFilled = false;
            for (std::size_t k = 0; k < run.size(); ++k) {
                const auto part = Text::trimmedOfSpacesAndTabs(row.fields[run[k]]->value);
                anyFilled = anyFilled || !part.empty();
                joined += (k == 0 ? "" : "/") + part;
            }
            if (holds(run.front()) && anyFilled && !ops::regexMatches(dateRegex(), joined)) {
                return one(field, Severity::warning, message);
            }
            return {};
        }
    }
    const auto value = ownedTextValue(field, keywords);
    if (!value) {
        return {};
    }
    // A box whose keystroke script sets a layout ("d.m.yyyy") takes dates in it.
    if (!field.dateLayout.empty()) {
        if (!BoxFit::fitsDateLayout(*value, field.dateLayout)) {
            return one(field, Severity::warning,
                       "Date should be " + Text::uppercased(field.dateLayout));
        }
        return {};
    }
    // A box whose label, or the line printed over it, spells out another layout (the DD-293's
    // "(YYYYMMDD)") is held to that one: asking it for MM/DD/YYYY would ask for a wrong entry.
    // Month, day and year in that order, in any spelling ("mmddyyyy" in the I-9's screen-reader
    // text), is the usual layout.
    auto layout = BoxFit::statedDateLayout(ops::combinedLabel(field));
    if (const auto context = contexts.find(field.id); !layout && context != contexts.end()) {
        layout = BoxFit::statedDateLayout(context->second.printedLabel);
    }
    if (layout && !layout->starts_with("mm")) {
        if (!BoxFit::fitsDateLayout(*value, *layout)) {
            return one(field, Severity::warning, "Date should be " + Text::uppercased(*layout));
        }
        return {};
    }
    if (!ops::regexMatches(dateRegex(), *value)) {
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

std::vector<ValidationIssue>
ZipCodeFormatRule::validate(const PDFFormField& field,
                            std::span<const PDFFormField> allFields) const
{
    const auto isUSZip = [](std::string_view label) {
        return ops::containsAny(label, keywords) && !ops::containsAny(label, outsideUSKeywords);
    };
    if (!ops::isText(field)) {
        return {};
    }
    const auto label = ops::combinedLabel(field);
    if (!isUSZip(label)) {
        return {};
    }
    // A ZIP code split over boxes (five digits, then four) is one code, checked once on its first
    // box: the four digits alone are no ZIP code.
    const auto boxes = boxesSideBySide(field, allFields, [&](const PDFFormField& other) {
        return isUSZip(ops::combinedLabel(other));
    });
    if (boxes.front() != &field) {
        return {};
    }
    std::string value = Text::trimmedOfSpacesAndTabs(field.value);
    for (std::size_t k = 1; k < boxes.size(); ++k) {
        if (auto part = Text::trimmedOfSpacesAndTabs(boxes[k]->value); !part.empty()) {
            value += "-" + part;
        }
    }
    if (value.empty()) {
        return {};
    }
    const bool combinedLine = Text::contains(label, "city") && Text::contains(label, "state");
    const Regex& expression = combinedLine ? trailingZipRegex() : zipRegex();
    if (!ops::regexMatches(expression, value)) {
        return one(field, Severity::warning, message);
    }
    return {};
}

std::vector<ValidationIssue>
PhoneFormatRule::validate(const PDFFormField& field, std::span<const PDFFormField> allFields) const
{
    if (!ops::isText(field)) {
        return {};
    }
    const std::string label = ops::combinedLabel(field);
    // A box of several lines that holds an address as well (a 1099 payer's block) has more digits
    // than its phone, and which are the phone's cannot be told.
    if (!ops::containsAny(label, keywords) ||
        (field.isMultiline && Text::contains(label, "address"))) {
        return {};
    }
    // A split phone is one phone, checked once on its first box: its parts alone are too short.
    const auto boxes = boxesSideBySide(field, allFields, [](const PDFFormField& other) {
        return ops::containsAny(ops::combinedLabel(other), keywords);
    });
    if (boxes.front() != &field) {
        return {};
    }
    std::string value;
    for (const PDFFormField* box : boxes) {
        value += Text::trimmedOfSpacesAndTabs(box->value);
    }
    if (value.empty()) {
        return {};
    }
    const auto digits = ops::numericCharacters(value).size();
    if (digits < 7 || digits > 15) {
        return one(field, Severity::warning, message);
    }
    return {};
}

std::vector<ValidationIssue>
SignatureDateRule::validate(const PDFFormField& field,
                            std::span<const PDFFormField> allFields) const
{
    return validateInContext(field, allFields, {});
}

std::vector<ValidationIssue>
SignatureDateRule::validateInContext(const PDFFormField& field,
                                     std::span<const PDFFormField> allFields,
                                     const FieldContexts& contexts) const
{
    const auto signs = [](const PDFFormField& box) {
        return ops::containsAny(ops::combinedLabel(box), keywords) &&
               FilledValue::isFilled(box.value);
    };
    if (!signs(field)) {
        return {};
    }
    const auto ofAnotherParty = [&](const PDFFormField& box) {
        BoxLabel::Texts texts{box.displayName, box.fieldName, {}, {}, {}};
        if (const auto context = contexts.find(box.id); context != contexts.end()) {
            texts.printedLabel = context->second.printedLabel;
            texts.printedRow = context->second.printedRow;
            texts.section = context->second.section;
        }
        return BoxLabel::namesAnotherParty(texts);
    };
    const bool another = ofAnotherParty(field);
    // A signing date: "Date signed", or a bare "Date" no printed text gives to something else
    // ("Trade Date" over a cell); a date of birth is no date of signing.
    const auto signingDate = [&](const PDFFormField& box) {
        BoxLabel::Texts texts{box.displayName, box.fieldName, {}, {}, {}};
        if (const auto context = contexts.find(box.id); context != contexts.end()) {
            texts.printedLabel = context->second.printedLabel;
            texts.printedRow = context->second.printedRow;
        }
        switch (BoxLabel::bareDate(texts)) {
        case BoxLabel::BareDate::ownSigning:
        case BoxLabel::BareDate::unknown:
            return true;
        case BoxLabel::BareDate::otherDate:
            return false;
        case BoxLabel::BareDate::notBare:
            break;
        }
        const auto words = LabelWords::words(ops::combinedLabel(box));
        return std::ranges::any_of(words, [](const std::string& word) {
            return word == "signed" || word == "signature" || word == "signing" || word == "sign";
        });
    };
    std::vector<ValidationIssue> issues;
    for (const auto& other : allFields) {
        // Cheap tests first: this runs over every field for every filled signature.
        // A signature widget never holds a value, so it is never asked to be filled as a date.
        if (other.pageIndex != field.pageIndex || !ops::isEmptyValue(other.value) ||
            other.kind.type == PDFFormField::Kind::Type::signature) {
            continue;
        }
        if (Text::contains(ops::combinedLabel(other), "date") && signingDate(other) &&
            ofAnotherParty(other) == another) {
            issues.emplace_back(other.id, Severity::warning, std::string(message));
        }
    }
    return issues;
}

std::vector<ValidationIssue> NumericFieldRule::validate(const PDFFormField& field,
                                                        std::span<const PDFFormField>) const
{
    const auto value = ownedTextValue(field, keywords);
    if (value && !ops::parseAmount(*value) &&
        !ops::containsAny(ops::combinedLabel(field), notAmountKeywords)) {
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
