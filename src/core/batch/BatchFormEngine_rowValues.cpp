#include "core/batch/BatchFormEngine.h"

#include <algorithm>

#include "core/batch/detail/DryRunChecks.h"
#include "core/batch/detail/MappingScores.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/profiles/ProfileIdentifierSegments.h"
#include "core/validation/USNumberRule.h"

namespace orvane::batch::detail {

namespace {

constexpr std::string_view yesWords[] = {"yes", "y", "true", "1", "on", "checked", "x"};
constexpr std::string_view otherCheckboxWords[] = {"no", "n", "false", "0", "off"};

std::string lowerTrimmed(std::string_view text)
{
    return Text::lowercased(Text::trimmedOfWhiteSpaceAndLineBreaks(text));
}

bool isOneOf(std::string_view word, std::span<const std::string_view> words)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

std::optional<std::string_view> cellFor(const Row& row, const MappingIndex& mappings,
                                        const std::string& id)
{
    const auto mapping = mappings.find(canonicalKey(id));
    if (mapping == mappings.end()) {
        return std::nullopt;
    }
    return row.value(mapping->second->sourceColumn);
}

bool isCheckboxWord(std::string_view word)
{
    return word.empty() || isOneOf(word, yesWords) || isOneOf(word, otherCheckboxWords);
}

// The widgets of one button field: one name, one kind. A widget without a name is its own field.
bool isSameButtonField(const PDFFormField& a, const PDFFormField& b)
{
    return a.kind.type == b.kind.type && !a.fieldName.empty() && a.fieldName == b.fieldName;
}

// The buttons of the mapped button's field that a cell names as field-data files name them (by
// on-state or /Opt entry): a radio group's first such button, every such widget of a check box.
// A check-box word keeps its meaning for a lone button; in a group whose buttons are named "Yes"
// and "No" (or "1", "2", ...) the word names its button, or the "No" a table gives would turn the
// group's "Yes" off and leave the form saying nothing. Where other buttons of the field have cells
// of their own in the row, each cell says whether its own button is on (a recovered table has
// "Yes" under the "No" button and "Off" under the "Yes" button).
std::vector<std::size_t> namedButtons(std::span<const PDFFormField> fields, std::size_t mapped,
                                      std::string_view cell,
                                      std::span<const std::optional<std::string_view>> cells)
{
    const std::string name = Text::trimmedOfWhiteSpaceAndLineBreaks(cell);
    const PDFFormField& field = fields[mapped];
    const auto inField = [&](std::size_t i) {
        return i == mapped || isSameButtonField(fields[i], field);
    };
    if (isCheckboxWord(Text::lowercased(name))) {
        std::size_t widgets = 0;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!inField(i)) {
                continue;
            }
            ++widgets;
            if (i != mapped && i < cells.size() && cells[i] && !Text::isBlank(*cells[i])) {
                return {};
            }
        }
        if (widgets < 2) {
            return {};
        }
    }
    std::vector<std::size_t> named;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (inField(i) && fields[i].isNamedBy(name)) {
            named.push_back(i);
            if (field.kind.type == PDFFormField::Kind::Type::radio) {
                break;
            }
        }
    }
    return named;
}

// A box that no profile field claims (a dependent's SSN, the petitioner's EIN on an immigration
// form) but whose label names an SSN or EIN in words of their own, given an SSN or EIN written
// the usual way with dashes.
bool isWrittenIdentifier(const PDFFormField& field, std::string_view cell)
{
    static const Regex ssnWords(R"((^|[^a-z0-9])(ssn|social security number)([^a-z0-9]|$))");
    static const Regex einWords(
        R"((^|[^a-z0-9])(ein|employer identification number)([^a-z0-9]|$))");
    const std::string label = Text::lowercased(field.displayName);
    const std::string value = Text::trimmedOfWhiteSpaceAndLineBreaks(cell);
    return (ssnWords.search(label) && USNumbers::ssnPattern().search(value)) ||
           (einWords.search(label) && USNumbers::einPattern().search(value));
}

} // namespace

// ASCII text needs no break iterator (only CR LF joins).
std::size_t characterCount(std::string_view text)
{
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::size_t count = text.size();
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            count -= text[i] == '\r' && text[i + 1] == '\n' ? 1u : 0u;
        }
        return count;
    }
    return Text::graphemeCount(text);
}

MappingIndex mappingIndex(std::span<const BatchFieldMapping> mappings)
{
    MappingIndex index;
    for (const BatchFieldMapping& mapping : mappings) {
        index.emplace(canonicalKey(mapping.fieldID), &mapping);
    }
    return index;
}

bool isYesWord(std::string_view cell)
{
    return isOneOf(lowerTrimmed(cell), yesWords);
}

bool isFreeTextCheckboxValue(std::string_view text)
{
    const std::string word = Text::lowercased(text);
    return isOneOf(word, yesWords) || isOneOf(word, otherCheckboxWords);
}

std::string normalizedValue(std::string_view cell, const PDFFormField::Kind& kind)
{
    if (kind.isButtonLike()) {
        return std::string(isYesWord(cell) ? PDFFormField::onValue : PDFFormField::offValue);
    }
    return std::string(cell);
}

std::vector<SplitBoxes> splitBoxes(std::span<const PDFFormField> fields)
{
    std::vector<std::optional<std::int64_t>> lengths(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        lengths[i] = fields[i].maxLength;
    }
    std::vector<SplitBoxes> splits;
    // Boxes side by side with the parts' lengths are the number's unless their curated data says
    // they hold something else; where nothing is curated, the mapping tells (one column feeding
    // every box is split, a column per box keeps its own part).
    std::vector<bool> laidOut(fields.size(), false);
    for (const auto& split : ProfileIdentifierSegments::splitsByLayout(fields)) {
        const bool other = std::ranges::any_of(split.boxes, [&](std::size_t i) {
            return fields[i].kind.type != PDFFormField::Kind::Type::text ||
                   (fields[i].semanticProfileFieldID &&
                    *fields[i].semanticProfileFieldID != split.profileFieldID);
        });
        if (other || std::ranges::any_of(split.boxes, [&](std::size_t i) { return laidOut[i]; })) {
            continue;
        }
        const auto parts = ProfileIdentifierSegments::partsOf(split.profileFieldID);
        SplitBoxes found{split.profileFieldID, {}};
        for (std::size_t k = 0; k < split.boxes.size(); ++k) {
            laidOut[split.boxes[k]] = true;
            found.boxes.push_back({split.boxes[k], parts[k]});
        }
        splits.push_back(std::move(found));
    }
    for (const std::string_view identifier : {"ssn", "ein"}) {
        const auto takes = [&](std::size_t i) {
            return !laidOut[i] && fields[i].semanticProfileFieldID == identifier;
        };
        const auto byLength =
            ProfileIdentifierSegments::componentsOfConsecutiveBoxes(lengths, takes, identifier);
        const std::size_t parts = ProfileIdentifierSegments::partCount(identifier);
        std::vector<SplitBox> run;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!takes(i)) {
                continue;
            }
            const auto part = byLength[i]
                                  ? byLength[i]
                                  : ProfileIdentifierSegments::component(fields[i], identifier);
            // Parts in order only: a box out of turn ends the run it would break.
            if (!part ||
                (part->index > 0 && (run.empty() || run.back().part.index + 1 != part->index))) {
                run.clear();
                continue;
            }
            if (part->index == 0) {
                run.clear();
            }
            run.push_back({i, *part});
            if (run.size() == parts) {
                splits.push_back({identifier, std::move(run)});
                run.clear();
            }
        }
    }
    return splits;
}

SplitFill splitFill(const SplitBoxes& split, std::span<const PDFFormField> fields, const Row& row,
                    const MappingIndex& mappings)
{
    SplitFill fill;
    std::size_t mapped = 0;
    for (const SplitBox& box : split.boxes) {
        const auto mapping = mappings.find(canonicalKey(fields[box.field].id));
        if (mapping == mappings.end() || mapping->second->sourceColumn.empty()) {
            continue;
        }
        const std::string_view column = mapping->second->sourceColumn;
        if (fill.column && *fill.column != column) {
            // Boxes with columns of their own: each cell is its box's part or the whole number.
            fill.column.reset();
            return fill;
        }
        fill.column = column;
        ++mapped;
        fill.onlyMappedBox = &box;
    }
    if (mapped != 1) {
        fill.onlyMappedBox = nullptr;
    }
    if (fill.column) {
        fill.cell = row.value(*fill.column);
    }
    return fill;
}

bool SplitFill::holdsOnlyItsOwnPart(std::span<const PDFFormField> fields) const
{
    // One box mapped to a column of that box's digits alone, as a table with a column per part.
    return onlyMappedBox && cell &&
           ProfileIdentifierSegments::digits(*cell).size() == onlyMappedBox->part.length &&
           (!fields[onlyMappedBox->field].maxLength ||
            static_cast<std::int64_t>(characterCount(*cell)) <=
                *fields[onlyMappedBox->field].maxLength);
}

bool SplitFill::splitsExactly() const
{
    constexpr std::size_t identifierDigits = 9;
    return cell && ProfileIdentifierSegments::digits(*cell).size() == identifierDigits;
}

std::vector<std::optional<std::string>> rowValues(std::span<const PDFFormField> fields,
                                                  const Row& row, const MappingIndex& mappings)
{
    std::vector<std::optional<std::string_view>> cells(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        cells[i] = cellFor(row, mappings, fields[i].id);
    }
    std::vector<std::optional<std::string>> values(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (cells[i]) {
            values[i] = normalizedValue(*cells[i], fields[i].kind);
        }
    }
    // A cell naming a button of its field turns that button on and the field's others off, as an
    // imported field-data file does.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!cells[i] || !fields[i].kind.isButtonLike()) {
            continue;
        }
        const std::vector<std::size_t> named = namedButtons(fields, i, *cells[i], cells);
        if (named.empty()) {
            continue;
        }
        for (std::size_t j = 0; j < fields.size(); ++j) {
            if (j == i || isSameButtonField(fields[j], fields[i])) {
                values[j] = std::string(std::find(named.begin(), named.end(), j) != named.end()
                                            ? PDFFormField::onValue
                                            : PDFFormField::offValue);
            }
        }
    }
    std::vector<bool> inSplit(fields.size(), false);
    for (const SplitBoxes& split : splitBoxes(fields)) {
        const SplitFill fill = splitFill(split, fields, row, mappings);
        for (const SplitBox& box : split.boxes) {
            inSplit[box.field] = true;
            if (!fill.column) {
                // A cell that is only this box's part, or not a whole number, stays as it is.
                if (cells[box.field]) {
                    if (auto digits =
                            ProfileIdentifierSegments::partValue(*cells[box.field], box.part)) {
                        values[box.field] = std::move(digits);
                    }
                }
            } else if (!fill.cell || fill.holdsOnlyItsOwnPart(fields)) {
                // The mapped box keeps its own cell; the others are left alone.
            } else if (Text::isBlank(*fill.cell)) {
                values[box.field] = std::string();
            } else {
                // One column feeds every box; a number that does not split leaves them all alone
                // and the row says why.
                values[box.field] = ProfileIdentifierSegments::partValue(*fill.cell, box.part);
            }
        }
    }
    // A single box whose maximum length is the identifier's digit count takes the digits alone.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto& id = fields[i].semanticProfileFieldID;
        if (inSplit[i] || !cells[i] || !fields[i].maxLength ||
            (id && ProfileIdentifierSegments::partCount(*id) == 0)) {
            continue;
        }
        if (static_cast<std::int64_t>(characterCount(*cells[i])) <= *fields[i].maxLength) {
            continue;
        }
        std::string digits = ProfileIdentifierSegments::digits(*cells[i]);
        if (static_cast<std::int64_t>(digits.size()) != *fields[i].maxLength) {
            continue;
        }
        if (id || isWrittenIdentifier(fields[i], *cells[i])) {
            values[i] = std::move(digits);
        }
    }
    return values;
}

std::vector<BatchValidationIssue> identifierSplitIssues(std::span<const PDFFormField> fields,
                                                        const Row& row,
                                                        const MappingIndex& mappings)
{
    std::vector<BatchValidationIssue> issues;
    for (const SplitBoxes& split : splitBoxes(fields)) {
        const SplitFill fill = splitFill(split, fields, row, mappings);
        if (!fill.column || !fill.cell || Text::isBlank(*fill.cell) || fill.splitsExactly() ||
            fill.holdsOnlyItsOwnPart(fields)) {
            continue;
        }
        std::string lengths;
        for (std::size_t i = 0; i < split.boxes.size(); ++i) {
            lengths += (i == 0                        ? ""
                        : i + 1 == split.boxes.size() ? " and "
                                                      : ", ") +
                       std::to_string(split.boxes[i].part.length);
        }
        const std::string name = split.identifier == "ssn" ? "SSN" : "EIN";
        issues.push_back({fields[split.boxes.front().field].id, "error",
                          name + " in column \"" + std::string(*fill.column) + "\" has " +
                              std::to_string(ProfileIdentifierSegments::digits(*fill.cell).size()) +
                              " digits; its boxes take exactly 9 (" + lengths +
                              " digits), so they were left empty; row was not generated."});
    }
    return issues;
}

std::vector<PDFFormField> fieldsForRow(std::span<const PDFFormField> fields, const Row& row,
                                       const MappingIndex& mappings)
{
    std::vector<PDFFormField> filled(fields.begin(), fields.end());
    auto values = rowValues(fields, row, mappings);
    for (std::size_t i = 0; i < filled.size(); ++i) {
        if (values[i]) {
            filled[i].value = std::move(*values[i]);
        }
    }
    return filled;
}

std::vector<DocxFormField> docxFieldsForRow(std::span<const DocxFormField> fields, const Row& row,
                                            const MappingIndex& mappings)
{
    std::vector<DocxFormField> filled(fields.begin(), fields.end());
    for (DocxFormField& field : filled) {
        if (const auto cell = cellFor(row, mappings, field.id)) {
            field.value = field.kind != DocxFormFieldKind::contentControlCheckbox
                              ? std::string(*cell)
                          : isYesWord(*cell) ? "Yes"
                                             : "Off";
        }
    }
    return filled;
}

std::vector<BatchValidationIssue> maxLengthIssues(std::span<const PDFFormField> fields)
{
    std::vector<BatchValidationIssue> issues;
    for (const PDFFormField& field : fields) {
        if (field.isReadOnly || !field.maxLength || *field.maxLength < 1) {
            continue;
        }
        if (static_cast<std::int64_t>(characterCount(field.value)) > *field.maxLength) {
            issues.push_back({field.id, "error",
                              "Value exceeds this PDF field's maximum length of " +
                                  std::to_string(*field.maxLength) +
                                  " characters; row was not generated."});
        }
    }
    return issues;
}

std::vector<BatchValidationIssue> invalidCheckboxValueIssues(std::span<const PDFFormField> fields,
                                                             const Row& row,
                                                             const MappingIndex& mappings)
{
    std::vector<BatchValidationIssue> issues;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const PDFFormField& field = fields[i];
        const auto raw = cellFor(row, mappings, field.id);
        if (!raw) {
            continue;
        }
        if (field.kind.isButtonLike()) {
            if (!isCheckboxWord(lowerTrimmed(*raw)) && namedButtons(fields, i, *raw, {}).empty()) {
                issues.push_back({field.id, "error",
                                  field.displayName +
                                      " must be Yes/No, TRUE/FALSE, 1/0, X, or blank; received \"" +
                                      std::string(*raw) + "\"."});
            }
        } else if (field.kind.type == PDFFormField::Kind::Type::signature &&
                   !Text::trimmedOfWhiteSpaceAndLineBreaks(*raw).empty()) {
            issues.push_back({field.id, "error",
                              field.displayName +
                                  " is a signature field and cannot be filled from a data table. "
                                  "Leave it blank and sign the PDF separately."});
        }
    }
    return issues;
}

} // namespace orvane::batch::detail

namespace orvane::BatchFormEngine {

using namespace batch::detail;

bool columnFitsButton(const BatchDataTable& table, std::string_view column,
                      std::span<const PDFFormField> fields, std::size_t button, std::size_t sample)
{
    if (button >= fields.size() || !fields[button].kind.isButtonLike()) {
        return true;
    }
    const std::size_t rows = std::min(sample, table.rows.size());
    for (std::size_t i = 0; i < rows; ++i) {
        const auto cell = table.rows[i].value(column);
        if (!cell || isCheckboxWord(lowerTrimmed(*cell))) {
            continue;
        }
        if (namedButtons(fields, button, *cell, {}).empty()) {
            return false;
        }
    }
    return true;
}

} // namespace orvane::BatchFormEngine
