/*
 * Reads the form fields back out of a batch of PDF documents and lays them out as one table, for
 * CSV or JSON. Worker threads turn each document into a self-contained DocumentRecovery; a second
 * callback, run in document order, merges these into the shared result, so columns and totals do
 * not depend on which worker finishes first. A document that fails or is locked still gives a row,
 * with a message and no fields. Column names tie the parts together: they are the keys of a row's
 * values and the lookup for the table's cells.
 */
#include "core/batch/BatchFormEngine.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "core/batch/detail/MappingScores.h"
#include "core/batch/detail/RecoveredTableCheck.h"
#include "core/batch/detail/SemanticCounts.h"
#include "core/common/Json.h"
#include "core/common/Text.h"
#include "core/common/Workers.h"
#include "core/documents/PDFFormScanner.h"
#include "core/exchange/FormFieldDataExporter.h"
#include "core/pdf/PdfDocument.h"
#include "core/semantics/CuratedFormSemanticKind.h"
#include "core/semantics/CuratedFormSemanticsStore.h"
#include "core/validation/FormValidationEngine.h"

namespace orvane {

namespace {

// Gives each scanned field the display name and semantic binding of the canonical field with the
// same id. Fields without a match pass through unchanged, so the number and order of fields stay
// as scanned. The pointers in canonical must outlive the call.
std::vector<PDFFormField>
boundFields(std::vector<PDFFormField> scanned,
            const std::unordered_map<std::string, const PDFFormField*>& canonical)
{
    for (PDFFormField& field : scanned) {
        const auto found = canonical.find(field.id);
        if (found == canonical.end()) {
            continue;
        }
        const PDFFormField& bound = *found->second;
        field = field.withDisplayNameAndSemanticBinding(
            bound.displayName, bound.semanticProfileFieldID, bound.semanticKind);
    }
    return scanned;
}

void countKind(const std::optional<std::string>& raw, BatchRecoveryResult& result)
{
    if (!raw) {
        return;
    }
    // A raw value that names no known kind is left out of the counts without an error.
    if (const auto kind = CuratedFormSemanticKinds::fromRawValue(*raw)) {
        batch::detail::countSemanticKind(*kind, result);
    }
}

// One document's row, and what the run-wide totals need from it: the columns in field order and
// the semantic kinds of the kept fields.
struct DocumentRecovery {
    BatchRecoveredRow row;
    std::vector<std::string> columns;
    std::vector<std::optional<std::string>> kinds;
};

// Runs on a worker thread, so it returns what the run-wide totals need and leaves updating them to
// the caller. The canonical map and the catalogue are shared between workers and only read here.
DocumentRecovery
recoverDocument(const PdfDocument& document, const std::string& sourceName, std::int64_t rowNumber,
                const std::optional<std::string>& formID,
                const std::unordered_map<std::string, const PDFFormField*>& canonical,
                const CuratedFormSemanticsCatalog& catalogue, bool includeSensitive)
{
    DocumentRecovery recovery;
    BatchRecoveredRow& row = recovery.row;
    row.rowNumber = rowNumber;
    row.sourceName = sourceName;

    const std::vector<PDFFormField> scanned = PDFFormScanner::scan(document, formID, catalogue);
    const std::vector<PDFFormField> fields = boundFields(scanned, canonical);
    std::unordered_map<std::string, const PDFFormField*> byID;
    for (const PDFFormField& field : fields) {
        // Points into fields, which must not be changed or moved while the map is in use. The
        // first field with a given id wins.
        byID.try_emplace(field.id, &field);
    }
    std::vector<FormFieldExportRecord> records = FormFieldDataExporter::records(fields);
    for (FormFieldExportRecord& record : records) {
        // The bound field's own display name, never a profile label.
        if (const auto found = byID.find(record.fieldID); found != byID.end()) {
            record.displayName = found->second->displayName;
        }
    }
    // Validation sees the bound fields before sensitive ones are left out below, so
    // includeSensitive does not change the issues.
    for (const ValidationIssue& issue : FormValidationEngine::shared().validate(fields, formID)) {
        row.issues.push_back(BatchFormEngine::batchValidationIssue(issue));
    }

    const auto options = batch::detail::radioOptionNames(fields);
    // Names are made unique within one document only. The same name in two documents is meant to
    // be the same column, which is how their values line up in the table.
    std::set<std::string> usedNames;
    for (const FormFieldExportRecord& record : records) {
        // Skipped before a column name is made, so an omitted field neither takes a name nor
        // enters the columns, kinds or totals.
        if (!includeSensitive && record.isSensitive) {
            continue;
        }
        const auto option = options.find(record.fieldID);
        const std::string column = BatchFormEngine::recoveryColumnName(
            record.displayName, record.fieldName, record.fieldID, usedNames,
            option != options.end() ? std::optional(option->second) : std::nullopt);
        recovery.columns.push_back(column);
        recovery.kinds.push_back(record.semanticKind);
        row.values[column] = record.value;
        row.fields.push_back({record.fieldID, record.fieldName, record.displayName, column,
                              record.kind, record.semanticKind, record.value, record.pageIndex,
                              record.isSensitive});
    }
    // Only the field list is sorted by display name; columns and kinds keep record order. The
    // stable sort leaves fields with equal names in that order too.
    std::stable_sort(row.fields.begin(), row.fields.end(),
                     [](const BatchRecoveredField& a, const BatchRecoveredField& b) {
                         return Text::less(a.displayName, b.displayName);
                     });
    // Tests the scan and not the kept fields: a form whose fields are all sensitive and left out
    // reports "Recovered 0 fields", not that it has none.
    row.message = scanned.empty()
                      ? "No interactive fields found"
                      : "Recovered " + std::to_string(recovery.columns.size()) + " fields";
    return recovery;
}

// These four cells must stay in step with the first four header names in recoveredRecords.
std::vector<std::string> rowLeader(const BatchRecoveredRow& row)
{
    return {BatchFormEngine::recoveryRecordID(row.sourceName, row.rowNumber), row.sourceName,
            std::to_string(row.errorCount()), std::to_string(row.warningCount())};
}

} // namespace

namespace BatchFormEngine {

BatchRecoveryResult
recoverFieldData(std::span<const BatchRecoveryDocument> documents,
                 const std::optional<std::string>& formID,
                 const std::optional<std::vector<PDFFormField>>& canonicalFields,
                 bool includeSensitive, const CuratedFormSemanticsCatalog& catalogue,
                 const ShouldCancel& shouldCancel, const OnProgress& onProgress)
{
    BatchRecoveryResult result;
    result.formID = formID;
    result.totalDocuments = static_cast<std::int64_t>(documents.size());
    std::unordered_map<std::string, const PDFFormField*> canonical;
    // The map points into canonicalFields, which has to stay alive until the workers are done. For
    // a repeated id the first field is kept.
    if (canonicalFields) {
        for (const PDFFormField& field : *canonicalFields) {
            canonical.try_emplace(field.id, &field);
        }
    }
    std::set<std::string> listedColumns;
    // Documents are opened, read and closed on the workers; the run-wide columns and totals grow
    // here in document order, as in a one-thread run.
    Workers::runInOrder<DocumentRecovery>(
        documents.size(), Workers::count(documents.size()),
        [&](std::size_t index, std::size_t) {
            const BatchRecoveryDocument& source = documents[index];
            const auto rowNumber = static_cast<std::int64_t>(index) + 1;
            try {
                const PdfDocument document = source.open();
                if (document.isLocked()) {
                    // Its fields cannot be read without the password; "no fields" would be false.
                    DocumentRecovery locked;
                    locked.row.rowNumber = rowNumber;
                    locked.row.sourceName = source.sourceName;
                    locked.row.message = sentence(PdfDocumentError::locked);
                    return locked;
                }
                return recoverDocument(document, source.sourceName, rowNumber, formID, canonical,
                                       catalogue, includeSensitive);
            } catch (const std::exception& error) {
                DocumentRecovery failed;
                failed.row.rowNumber = rowNumber;
                failed.row.sourceName = source.sourceName;
                failed.row.message = error.what();
                return failed;
            }
        },
        shouldCancel,
        [&](std::size_t index, DocumentRecovery&& recovery) {
            for (const std::string& column : recovery.columns) {
                // The set answers whether a column is known, while the vector keeps the order of
                // first appearance: documents with columns A, B and then B, C give A, B, C.
                if (listedColumns.insert(column).second) {
                    result.columns.push_back(column);
                }
            }
            for (const auto& kind : recovery.kinds) {
                countKind(kind, result);
            }
            result.totalFields += static_cast<std::int64_t>(recovery.columns.size());
            result.rows.push_back(std::move(recovery.row));
            if (onProgress) {
                onProgress(static_cast<std::int64_t>(index) + 1, result.totalDocuments);
            }
        });
    result.recoveredAt = std::chrono::system_clock::now();
    // Counts rows with at least one kept field, so locked, failed and empty documents are left
    // out, though totalDocuments includes them.
    result.recoveredDocuments = static_cast<std::int64_t>(
        std::count_if(result.rows.begin(), result.rows.end(),
                      [](const BatchRecoveredRow& row) { return !row.fields.empty(); }));
    return result;
}

std::string recoveredCSVData(const BatchRecoveryResult& result)
{
    return recoveredCSVData(result, result.columns, {});
}

std::string recoveredCSVData(const BatchRecoveryResult& result,
                             std::span<const std::string> columns,
                             const std::map<std::string, std::string>& displayNames)
{
    return csvData(batch::detail::recoveredRecords(result, columns, displayNames), false);
}

std::string recoveredJSONData(const BatchRecoveryResult& result)
{
    return JsonText::write(Json(result));
}

// Takes the first non-empty of trimmed display name, trimmed field name and field id. The option
// is added before the check for duplicates, so buttons sharing the name "Colour" become "Colour
// [Red]" and "Colour [Blue]" and need no tag. The name is recorded in usedNames, so pass one set
// for all fields of a document.
std::string recoveryColumnName(const std::string& displayName, const std::string& fieldName,
                               const std::string& fieldID, std::set<std::string>& usedNames,
                               const std::optional<std::string>& option)
{
    std::string name = Text::trimmedOfWhiteSpaceAndLineBreaks(displayName);
    if (name.empty()) {
        name = Text::trimmedOfWhiteSpaceAndLineBreaks(fieldName);
    }
    if (name.empty()) {
        name = fieldID;
    }
    if (option) {
        name += " [" + *option + "]";
    }
    if (usedNames.contains(name)) {
        name = batch::detail::taggedColumnName(name, fieldID);
    }
    usedNames.insert(name);
    return name;
}

// Reduces a path to lower-case ASCII letters and digits, with one hyphen for each run of anything
// else: "forms/Tax Form (2).PDF" gives "tax-form-2". Nothing usable left gives "record".
std::string recoveryOutputStem(std::string_view sourceName)
{
    std::string_view base = sourceName;
    if (const auto slash = base.rfind('/'); slash != std::string_view::npos) {
        base.remove_prefix(slash + 1);
    }
    // A dot in first place is not taken as the start of an extension, so ".pdf" gives "pdf" and
    // not an empty base.
    if (const auto dot = base.rfind('.'); dot != std::string_view::npos && dot > 0) {
        base = base.substr(0, dot);
    }
    std::string stem;
    bool pendingHyphen = false;
    for (const char c : Text::lowercased(base)) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            // The hyphen is written only once another letter or digit follows, and never first, so
            // the stem neither starts nor ends with one.
            if (pendingHyphen && !stem.empty()) {
                stem += '-';
            }
            pendingHyphen = false;
            stem += c;
        } else {
            pendingHyphen = true;
        }
    }
    return stem.empty() ? "record" : stem;
}

// Row 7 from "Tax.pdf" becomes "0007-tax". The row number keeps documents with equal stems apart;
// four digits is a minimum width, so row 12345 is printed in full.
std::string recoveryRecordID(std::string_view sourceName, std::int64_t rowNumber)
{
    char number[32];
    std::snprintf(number, sizeof number, "%04lld", static_cast<long long>(rowNumber));
    return std::string(number) + "-" + recoveryOutputStem(sourceName);
}

} // namespace BatchFormEngine

namespace batch::detail {

// Record 0 is the header, and each record has four leading cells plus one per requested column. A
// caption from displayNames replaces the header text only, and an empty one is ignored; values are
// still looked up by the column name. A row lacking a column gets an empty cell, which keeps later
// cells under their headers.
TableRecords recoveredRecords(const BatchRecoveryResult& result,
                              std::span<const std::string> columns,
                              const std::map<std::string, std::string>& displayNames)
{
    TableRecords records;
    std::vector<std::string> header = {"record_id", "source_file", "errors", "warnings"};
    for (const std::string& column : columns) {
        const auto caption = displayNames.find(column);
        header.push_back(caption != displayNames.end() && !caption->second.empty() ? caption->second
                                                                                   : column);
    }
    records.push_back(std::move(header));
    for (const BatchRecoveredRow& row : result.rows) {
        std::vector<std::string> record = rowLeader(row);
        for (const std::string& column : columns) {
            const auto value = row.values.find(column);
            record.push_back(value != row.values.end() ? value->second : std::string());
        }
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace batch::detail

} // namespace orvane
