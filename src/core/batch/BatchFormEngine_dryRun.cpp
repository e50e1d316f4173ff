#include "core/batch/BatchFormEngine.h"

#include <algorithm>
#include <iterator>

#include "core/batch/detail/DryRunChecks.h"
#include "core/batch/detail/MappingScores.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/common/Workers.h"
#include "core/documents/FieldFilling.h"
#include "core/docx/DocxFormEngine.h"
#include "core/profiles/ProfileIdentifierSegments.h"
#include "core/validation/FormValidationEngine.h"

namespace orvane {

namespace batch::detail {

namespace {

constexpr std::string_view yesWords[] = {"yes", "y", "true", "1", "on", "checked", "x"};
constexpr std::string_view otherCheckboxWords[] = {"no", "n", "false", "0", "off"};

std::string lowerTrimmed(std::string_view text)
{
    return Text::lowercased(Text::trimmed(text));
}

bool isOneOf(std::string_view word, std::span<const std::string_view> words)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Characters as a reader counts them; ASCII text needs no break iterator (only CR LF joins).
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

std::optional<std::string_view> cellFor(const Row& row, const MappingIndex& mappings,
                                        const std::string& id)
{
    const auto mapping = mappings.find(canonicalKey(id));
    if (mapping == mappings.end()) {
        return std::nullopt;
    }
    return row.value(mapping->second->sourceColumn);
}

BatchValidationIssue warning(const std::string& fieldID, std::string message)
{
    return {fieldID, "warning", std::move(message)};
}

} // namespace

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

std::vector<std::optional<std::string>> rowValues(std::span<const PDFFormField> fields,
                                                  const Row& row, const MappingIndex& mappings)
{
    std::vector<std::optional<std::string_view>> cells(fields.size());
    std::vector<std::optional<std::int64_t>> lengths(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        cells[i] = cellFor(row, mappings, fields[i].id);
        lengths[i] = fields[i].maxLength;
    }
    std::vector<std::optional<std::string>> values(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (cells[i]) {
            values[i] = normalizedValue(*cells[i], fields[i].kind);
        }
    }
    for (const std::string_view identifier : {"ssn", "ein"}) {
        const auto takes = [&](std::size_t i) {
            return cells[i].has_value() && fields[i].semanticProfileFieldID == identifier;
        };
        const auto byLength =
            ProfileIdentifierSegments::componentsOfConsecutiveBoxes(lengths, takes, identifier);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!takes(i)) {
                continue;
            }
            const auto part = byLength[i]
                                  ? byLength[i]
                                  : ProfileIdentifierSegments::component(fields[i], identifier);
            // A cell that is only this box's part, or not a whole number, stays as it is.
            if (part) {
                if (auto digits = ProfileIdentifierSegments::partValue(*cells[i], *part)) {
                    values[i] = std::move(digits);
                }
            }
        }
    }
    return values;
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
    for (const PDFFormField& field : fields) {
        const auto raw = cellFor(row, mappings, field.id);
        if (!raw) {
            continue;
        }
        if (field.kind.isButtonLike()) {
            const std::string word = lowerTrimmed(*raw);
            if (!word.empty() && !isOneOf(word, yesWords) && !isOneOf(word, otherCheckboxWords)) {
                issues.push_back({field.id, "error",
                                  field.displayName +
                                      " must be Yes/No, TRUE/FALSE, 1/0, X, or blank; received \"" +
                                      std::string(*raw) + "\"."});
            }
        } else if (field.kind.type == PDFFormField::Kind::Type::signature &&
                   !Text::trimmed(*raw).empty()) {
            issues.push_back({field.id, "error",
                              field.displayName +
                                  " is a signature field and cannot be filled from a data table. "
                                  "Leave it blank and sign the PDF separately."});
        }
    }
    return issues;
}

bool looksLikeAmount(std::string_view text)
{
    static const Regex amount(R"(^-?\(?\d+(\.\d{1,2})?\)?%?$)");
    std::string stripped(text);
    std::erase_if(stripped, [](char c) { return c == '$' || c == ','; });
    stripped = Text::trimmed(stripped);
    return !stripped.empty() && amount.search(stripped);
}

std::string checkboxGroupKey(const PDFFormField& field)
{
    if (field.kind.type == PDFFormField::Kind::Type::radio) {
        return field.kind.groupName;
    }
    static const Regex index(R"(\[\d+\]$)");
    static const Regex digits(R"(\d+$)");
    return digits.replaceFirst(index.replaceFirst(field.fieldName, ""), "");
}

std::vector<BatchValidationIssue> semanticValidationIssues(std::span<const PDFFormField> fields,
                                                           const MappingIndex& mappings)
{
    std::vector<BatchValidationIssue> issues;
    std::vector<const PDFFormField*> groupMembers;
    for (const PDFFormField& field : fields) {
        if (!field.semanticKind || !mappings.contains(canonicalKey(field.id))) {
            continue;
        }
        if (*field.semanticKind == CuratedFormSemanticKind::checkboxGroup) {
            groupMembers.push_back(&field);
        }
        const std::string v = Text::trimmed(field.value);
        if (v.empty() || v == PDFFormField::offValue) {
            continue;
        }
        switch (*field.semanticKind) {
        case CuratedFormSemanticKind::amount:
            if (!looksLikeAmount(v)) {
                issues.push_back(warning(field.id, field.displayName +
                                                       " is marked as an amount; review "
                                                       "non-numeric value \"" +
                                                       v + "\"."));
            }
            break;
        case CuratedFormSemanticKind::lineItem:
            if (characterCount(v) == 1) {
                issues.push_back(warning(field.id, field.displayName +
                                                       " looks like a line item; review very "
                                                       "short value \"" +
                                                       v + "\"."));
            }
            break;
        case CuratedFormSemanticKind::box:
        case CuratedFormSemanticKind::checkboxGroup:
            if (!isFreeTextCheckboxValue(v)) {
                issues.push_back(warning(field.id, field.displayName +
                                                       " is a selection field; review value \"" +
                                                       v + "\" before generating."));
            }
            break;
        default:
            break;
        }
    }

    // Groups in the order their first member appears.
    std::vector<std::pair<std::string, std::vector<const PDFFormField*>>> groups;
    for (const PDFFormField* member : groupMembers) {
        const std::string key = checkboxGroupKey(*member);
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& entry) { return entry.first == key; });
        if (group == groups.end()) {
            groups.push_back({key, {}});
            group = std::prev(groups.end());
        }
        group->second.push_back(member);
    }
    for (const auto& [key, members] : groups) {
        const bool anySelected =
            std::any_of(members.begin(), members.end(),
                        [](const PDFFormField* member) { return FieldFilling::isFilled(*member); });
        if (members.size() >= 2 && !anySelected) {
            issues.push_back(
                warning(members.front()->id, "No option selected in checkbox group near " +
                                                 members.front()->displayName + "."));
        }
    }
    return issues;
}

std::vector<BatchValidationIssue>
docxValidationIssues(std::span<const DocxFormField> fields,
                     const std::map<std::string, std::string>& shownNames)
{
    std::vector<BatchValidationIssue> issues;
    for (const DocxFormField& field : fields) {
        if (!field.isRequired || !Text::isBlank(field.value)) {
            continue;
        }
        const auto shown = shownNames.find(field.id);
        const std::string& name = shown == shownNames.end() ? field.displayName : shown->second;
        issues.push_back({field.id, "error", name + " is required"});
    }
    return issues;
}

BatchRowResult rowResult(std::int64_t rowNumber, std::vector<BatchValidationIssue> issues)
{
    BatchRowResult result;
    result.rowNumber = rowNumber;
    result.status = errorCount(issues) > 0 ? BatchRowStatus::skipped : BatchRowStatus::ready;
    result.message = issues.empty() ? "Ready" : "Review validation issues";
    result.issues = std::move(issues);
    return result;
}

} // namespace batch::detail

namespace BatchFormEngine {

namespace {

using namespace batch::detail;

constexpr std::size_t rowsPerChunk = 32;

// Runs `check` for every row on all cores and returns the results in row order. The caller's
// thread alone asks `shouldCancel` and reports progress. After a cancel, the results stop before
// the first row that was not done.
template <typename Check>
std::vector<BatchRowResult> checkRows(std::size_t rowCount, const Check& check,
                                      const ShouldCancel& shouldCancel,
                                      const OnProgress& onProgress)
{
    using Chunk = std::vector<BatchRowResult>;
    std::vector<BatchRowResult> results;
    results.reserve(rowCount);
    const std::size_t chunks = (rowCount + rowsPerChunk - 1) / rowsPerChunk;
    const auto total = static_cast<std::int64_t>(rowCount);
    const auto cancelledAt = Workers::runInOrder<Chunk>(
        chunks, Workers::count(chunks),
        [&](std::size_t chunk, std::size_t) {
            Chunk part;
            const std::size_t end = std::min(rowCount, (chunk + 1) * rowsPerChunk);
            for (std::size_t row = chunk * rowsPerChunk; row < end; ++row) {
                part.push_back(check(row));
            }
            return part;
        },
        shouldCancel,
        [&](std::size_t, Chunk&& part) {
            std::move(part.begin(), part.end(), std::back_inserter(results));
            if (onProgress) {
                onProgress(static_cast<std::int64_t>(results.size()), total);
            }
        });
    // Cancelled before the first row: nothing was checked and nothing is reported.
    if (cancelledAt == std::optional<std::size_t>(0)) {
        return {};
    }
    if (onProgress) {
        onProgress(static_cast<std::int64_t>(results.size()), total);
    }
    return results;
}

} // namespace

BatchValidationIssue batchValidationIssue(const ValidationIssue& issue)
{
    std::string severity = "info";
    if (issue.severity == ValidationIssue::Severity::warning) {
        severity = "warning";
    } else if (issue.severity == ValidationIssue::Severity::error) {
        severity = "error";
    }
    return {issue.fieldID, std::move(severity), issue.message};
}

std::vector<BatchRowResult> dryRun(std::span<const PDFFormField> fields,
                                   const std::optional<std::string>& formID,
                                   const BatchDataTable& table,
                                   std::span<const BatchFieldMapping> mappings,
                                   const ShouldCancel& shouldCancel, const OnProgress& onProgress)
{
    const MappingIndex index = mappingIndex(mappings);
    const FormValidationEngine& engine = FormValidationEngine::shared();
    auto check = [&](std::size_t row) {
        const Row& cells = table.rows[row];
        const std::vector<PDFFormField> filled = fieldsForRow(fields, cells, index);
        std::vector<BatchValidationIssue> issues;
        for (const ValidationIssue& issue : engine.validate(filled, formID)) {
            issues.push_back(batchValidationIssue(issue));
        }
        for (const auto& part :
             {maxLengthIssues(filled), invalidCheckboxValueIssues(fields, cells, index),
              semanticValidationIssues(filled, index)}) {
            issues.insert(issues.end(), part.begin(), part.end());
        }
        return rowResult(static_cast<std::int64_t>(row) + 1, std::move(issues));
    };
    return checkRows(table.rows.size(), check, shouldCancel, onProgress);
}

std::vector<BatchRowResult> dryRunDocx(std::span<const DocxFormField> fields,
                                       const BatchDataTable& table,
                                       std::span<const BatchFieldMapping> mappings)
{
    const MappingIndex index = mappingIndex(mappings);
    // Shown names depend on display names only, which filling leaves alone.
    const auto shownNames =
        DocxFormEngine::displayNamesByID(std::vector<DocxFormField>(fields.begin(), fields.end()));
    auto check = [&](std::size_t row) {
        const std::vector<DocxFormField> filled = docxFieldsForRow(fields, table.rows[row], index);
        return rowResult(static_cast<std::int64_t>(row) + 1,
                         docxValidationIssues(filled, shownNames));
    };
    return checkRows(table.rows.size(), check, {}, {});
}

} // namespace BatchFormEngine

} // namespace orvane
