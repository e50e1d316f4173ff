/*
 * Checks the rows of a batch table against a PDF or DOCX form and returns one result per row,
 * writing no output file. The PDF entry points lead to checkedDryRun and the DOCX one to
 * dryRunDocx; both hand a per-row check to checkRows, which spreads the rows over worker threads.
 * A check fills a private copy of the fields from the row's cells, gathers issues from several
 * sources and lets rowResult turn them into a status. The issue builders in batch::detail also
 * serve real generation, so a change to them affects both what a dry run reports and what a
 * generated row reports.
 */
#include "core/batch/BatchFormEngine.h"

#include <algorithm>
#include <iterator>

#include "core/batch/detail/DryRunChecks.h"
#include "core/batch/detail/MappingScores.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/common/Workers.h"
#include "core/documents/FieldFilling.h"
#include "core/documents/PDFFormScanner.h"
#include "core/docx/DocxFormEngine.h"
#include "core/pdf/PdfTextFitting.h"
#include "core/profiles/ProfileIdentifierSegments.h"
#include "core/validation/FormValidationEngine.h"
#include "core/validation/GenericValidationRules.h"

namespace orvane {

namespace batch::detail {

namespace {

BatchValidationIssue warning(const std::string& fieldID, std::string message)
{
    return {fieldID, "warning", std::move(message)};
}

} // namespace

// Problems arrive addressed by page and annotation, while issues are addressed by field, so each
// one is resolved in two steps: address to widget, then widget to field. When `fields` has no
// match, as when generateVisualPDF passes an empty list, the widget's own field name and ID are
// used instead.
std::vector<BatchValidationIssue> drawingIssues(std::span<const PdfDrawingProblem> problems,
                                                const PDFFormWidgetIndex& widgets,
                                                std::span<const PDFFormField> fields)
{
    std::vector<BatchValidationIssue> issues;
    for (const PdfDrawingProblem& problem : problems) {
        const auto widget = std::find_if(
            widgets.widgets().begin(), widgets.widgets().end(), [&](const auto& candidate) {
                return candidate.address.pageIndex == problem.pageIndex &&
                       candidate.address.annotationIndex == problem.annotationIndex;
            });
        // A problem at an address the index does not hold has no field to name, so it is dropped.
        if (widget == widgets.widgets().end()) {
            continue;
        }
        const auto field = std::find_if(fields.begin(), fields.end(), [&](const auto& candidate) {
            return candidate.id == widget->fieldID;
        });
        const std::string& name = field != fields.end() ? field->displayName : widget->fieldName;
        const std::string& id = field != fields.end() ? field->id : widget->fieldID;
        auto add = [&](std::string message) {
            // Several widgets can belong to one field, and each may raise the same problem.
            // Comparing both ID and message keeps one copy of it, while a field that has
            // undrawable characters and is also cut off still gets both warnings.
            const bool known =
                std::any_of(issues.begin(), issues.end(), [&](const BatchValidationIssue& issue) {
                    return issue.fieldID == id && issue.message == message;
                });
            if (!known) {
                issues.push_back(warning(id, std::move(message)));
            }
        };
        if (!problem.undrawableCharacters.empty()) {
            add(name + " has characters no installed font can draw, left blank in the PDF: " +
                codePointList(problem.undrawableCharacters) + ".");
        }
        if (problem.isCutOff) {
            add(name + " does not fit its box even at the smallest text size; the PDF shows it " +
                "cut off.");
        }
    }
    return issues;
}

// Dollar signs and commas are removed before matching, so "$1,234.50" is tested as "1234.50" and
// passes, as do "(45)" and "12%". "1.234" fails because at most two decimals are allowed, and
// ".50" fails because a digit must come before the point. Text that is empty after trimming is not
// an amount.
bool looksLikeAmount(std::string_view text)
{
    // Function-local statics are built once, and the language makes that first construction safe
    // when several worker threads arrive together.
    static const Regex amount(R"(^-?\(?\d+(\.\d{1,2})?\)?%?$)");
    std::string stripped(text);
    std::erase_if(stripped, [](char c) { return c == '$' || c == ','; });
    // Trimming follows the removal so that "$ 12", which has become " 12", loses the space the
    // dollar sign left in front.
    stripped = Text::trimmedOfWhiteSpaceAndLineBreaks(stripped);
    return !stripped.empty() && amount.search(stripped);
}

// Derives a shared key from field names that differ only in their numbering. "Option3[0]" first
// loses "[0]" and then "3", giving "Option". The index must go first: while the name still ends in
// "]", the pattern for trailing digits finds nothing.
std::string checkboxGroupKey(const PDFFormField& field)
{
    if (field.kind.type == PDFFormField::Kind::Type::radio) {
        return field.kind.groupName;
    }
    static const Regex index(R"(\[\d+\]$)");
    static const Regex digits(R"(\d+$)");
    return digits.replaceFirst(index.replaceFirst(field.fieldName, ""), "");
}

// Expects fields already filled from the row. Fields without a semantic kind or without a mapping
// are ignored, so a row is not blamed for what the table never supplies. All findings are
// warnings; those about single values come first, those about whole groups after them.
std::vector<BatchValidationIssue> semanticValidationIssues(std::span<const PDFFormField> fields,
                                                           const MappingIndex& mappings)
{
    std::vector<BatchValidationIssue> issues;
    std::vector<const PDFFormField*> groupMembers;
    for (const PDFFormField& field : fields) {
        if (!field.semanticKind || !mappings.contains(canonicalKey(field.id))) {
            continue;
        }
        // Members are collected before the test for a filled value, because the group check below
        // has to see the empty ones too.
        if (*field.semanticKind == CuratedFormSemanticKind::checkboxGroup) {
            groupMembers.push_back(&field);
        }
        if (!FieldFilling::isFilled(field)) {
            continue;
        }
        const std::string v = Text::trimmedOfWhiteSpaceAndLineBreaks(field.value);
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
            // push_back may reallocate the vector, which invalidates `group`, so it is pointed at
            // the new last entry before use.
            group = std::prev(groups.end());
        }
        group->second.push_back(member);
    }
    for (const auto& [key, members] : groups) {
        const bool anySelected =
            std::any_of(members.begin(), members.end(),
                        [](const PDFFormField* member) { return FieldFilling::isFilled(*member); });
        // A single box left clear is a valid answer, so a missing choice is reported only for two
        // or more members. The warning is attached to the first member.
        if (members.size() >= 2 && !anySelected) {
            issues.push_back(
                warning(members.front()->id, "No option selected in checkbox group near " +
                                                 members.front()->displayName + "."));
        }
    }
    return issues;
}

// Unlike the semantic checks, this one reports errors, and generateDocx skips a record as soon as
// the list is not empty. A value of white space alone counts as missing. `shownNames` supplies the
// name for the message, with the field's display name as the fallback.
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

// Status and message answer different questions: the status depends on errors, the message on
// whether there are any issues. A row with two warnings and no error is therefore ready, yet its
// message asks for a review.
BatchRowResult rowResult(std::int64_t rowNumber, std::vector<BatchValidationIssue> issues)
{
    BatchRowResult result;
    result.rowNumber = rowNumber;
    result.status = errorCount(issues) > 0 ? BatchRowStatus::skipped : BatchRowStatus::ready;
    result.message = issues.empty() ? "Ready" : "Review validation issues";
    // Moved last, since the status and the message are both worked out from the list.
    result.issues = std::move(issues);
    return result;
}

} // namespace batch::detail

namespace BatchFormEngine {

namespace {

using namespace batch::detail;

// Rows are handed to the workers in blocks of this size, so progress is also reported block by
// block and not row by row.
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
    // Rounds up so that a partial block is not lost: 100 rows give (100 + 31) / 32 = 4 chunks, the
    // last covering rows 96 to 99. No rows give no chunks.
    const std::size_t chunks = (rowCount + rowsPerChunk - 1) / rowsPerChunk;
    const auto total = static_cast<std::int64_t>(rowCount);
    const auto cancelledAt = Workers::runInOrder<Chunk>(
        chunks, Workers::count(chunks),
        [&](std::size_t chunk, std::size_t) {
            Chunk part;
            const std::size_t end = std::min(rowCount, (chunk + 1) * rowsPerChunk);
            for (std::size_t row = chunk * rowsPerChunk; row < end; ++row) {
                // Runs on several threads at once, so `check` must only read what it captures.
                // Each chunk fills its own `part`, and `results` is touched only where finished
                // parts are collected.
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
    // An empty table has no chunk to collect, so its "0 of 0" is reported here. Otherwise this
    // repeats the count reached so far, which after a cancel is below the total.
    if (onProgress) {
        onProgress(static_cast<std::int64_t>(results.size()), total);
    }
    return results;
}

} // namespace

// splitBoxes refers to fields by their position in the span. Replacing positions with IDs gives
// the caller a result that no longer depends on the order of `fields`.
std::vector<IdentifierSplit> identifierSplits(std::span<const PDFFormField> fields)
{
    std::vector<IdentifierSplit> splits;
    for (const SplitBoxes& split : splitBoxes(fields)) {
        IdentifierSplit ids{std::string(split.identifier), {}};
        for (const SplitBox& box : split.boxes) {
            ids.fieldIDs.push_back(fields[box.field].id);
        }
        splits.push_back(std::move(ids));
    }
    return splits;
}

// Severities other than warning and error become "info". generateRecord uses the same conversion,
// so engine findings read alike in a dry run and a real run.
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

namespace {

// Measures what a record's values would look like in the template's widgets.
struct DrawingCheck {
    // Both members are built once per run and shared by all worker threads, which is why `issues`
    // is const and changes only its own copy of the fields.
    PDFFormWidgetIndex widgets;
    PdfTextFitting fitting;

    // Follows the path of a real write without touching a document: put the row's values into a
    // copy of the fields, let the widget index list the resulting widget writes, and measure each
    // against its box.
    std::vector<BatchValidationIssue> issues(std::span<const PDFFormField> fields, const Row& row,
                                             const MappingIndex& mappings) const
    {
        std::vector<PDFFormField> written(fields.begin(), fields.end());
        auto values = rowValues(fields, row, mappings);
        std::vector<std::size_t> changed;
        for (std::size_t i = 0; i < written.size(); ++i) {
            // `values` runs parallel to `fields`, and an empty entry means the row has nothing for
            // that field. Only text fields are measured here; other kinds keep the template's
            // value.
            if (values[i] && written[i].kind.type == PDFFormField::Kind::Type::text) {
                written[i].value = std::move(*values[i]);
                changed.push_back(i);
            }
        }
        std::vector<PdfDrawingProblem> problems;
        for (const PdfWidgetValue& write : widgets.syncRecordsAndCollectWrites(written, changed)) {
            if (auto problem =
                    fitting.check({write.pageIndex, write.annotationIndex}, write.value)) {
                problems.push_back(std::move(*problem));
            }
        }
        return drawingIssues(problems, widgets, written);
    }
};

// Both PDF entry points end here. A null `drawing` leaves out the measurement of text in its
// boxes; the other checks are the same.
std::vector<BatchRowResult>
checkedDryRun(std::span<const PDFFormField> fields, const std::optional<std::string>& formID,
              const BatchDataTable& table, std::span<const BatchFieldMapping> mappings,
              const DrawingCheck* drawing, const ShouldCancel& shouldCancel,
              const OnProgress& onProgress)
{
    // Built once before the workers start and then only read by them.
    const MappingIndex index = mappingIndex(mappings);
    const FormValidationEngine& engine = FormValidationEngine::shared();
    auto check = [&](std::size_t row) {
        const Row& cells = table.rows[row];
        const std::vector<PDFFormField> filled = fieldsForRow(fields, cells, index);
        std::vector<BatchValidationIssue> issues;
        for (const ValidationIssue& issue : engine.validate(filled, formID)) {
            issues.push_back(batchValidationIssue(issue));
        }
        // The length and semantic checks look at the filled values, while the checkbox and
        // identifier checks receive the unfilled fields together with the row's cells.
        // generateRecord runs the same four in the same order, so keep the two in step or a dry
        // run will no longer foretell the real one.
        for (const auto& part :
             {maxLengthIssues(filled), invalidCheckboxValueIssues(fields, cells, index),
              semanticValidationIssues(filled, index),
              identifierSplitIssues(fields, cells, index)}) {
            issues.insert(issues.end(), part.begin(), part.end());
        }
        if (drawing != nullptr) {
            const auto drawn = drawing->issues(fields, cells, index);
            issues.insert(issues.end(), drawn.begin(), drawn.end());
        }
        // Row numbers shown to the user start at 1, so index 0 is reported as row 1, matching the
        // numbering of generated records.
        return rowResult(static_cast<std::int64_t>(row) + 1, std::move(issues));
    };
    return checkRows(table.rows.size(), check, shouldCancel, onProgress);
}

} // namespace

// Without the template document there are no boxes to measure, so this form cannot warn about
// cut-off or undrawable text.
std::vector<BatchRowResult> dryRun(std::span<const PDFFormField> fields,
                                   const std::optional<std::string>& formID,
                                   const BatchDataTable& table,
                                   std::span<const BatchFieldMapping> mappings,
                                   const ShouldCancel& shouldCancel, const OnProgress& onProgress)
{
    return checkedDryRun(fields, formID, table, mappings, nullptr, shouldCancel, onProgress);
}

std::vector<BatchRowResult> dryRun(const PdfDocument& templateDocument,
                                   std::span<const PDFFormField> fields,
                                   const std::optional<std::string>& formID,
                                   const BatchDataTable& table,
                                   std::span<const BatchFieldMapping> mappings,
                                   const ShouldCancel& shouldCancel, const OnProgress& onProgress)
{
    // Preparing the widget index and the fitting once here spares each row that work. The object
    // lives on this stack frame and is used only during the call below.
    const DrawingCheck drawing{PDFFormScanner::widgetIndex(templateDocument),
                               PdfTextFitting(templateDocument)};
    return checkedDryRun(fields, formID, table, mappings, &drawing, shouldCancel, onProgress);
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
    // The empty callbacks mean a DOCX dry run reports no progress and cannot be cancelled by the
    // caller.
    return checkRows(table.rows.size(), check, {}, {});
}

} // namespace BatchFormEngine

} // namespace orvane
