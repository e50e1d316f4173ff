#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/batch/BatchMappingContext.h"
#include "core/batch/BatchMappingTemplate.h"
#include "core/batchdata/BatchDataTable.h"
#include "core/batchdata/BatchFieldMapping.h"
#include "core/batchdata/BatchFieldValueFileImport.h"
#include "core/batchdata/BatchGenerationResult.h"
#include "core/batchdata/BatchOutputSettings.h"
#include "core/batchdata/BatchRecoveryResult.h"
#include "core/batchdata/BatchRowResult.h"
#include "core/batchdata/BatchValidationIssue.h"
#include "core/documents/PDFFormField.h"
#include "core/documents/PDFFormScanner.h"
#include "core/docx/DocxFormField.h"
#include "core/docx/DocxFormTemplate.h"
#include "core/pdf/PdfDocument.h"
#include "core/validation/ValidationIssue.h"
#include "core/visualfields/VisualFormField.h"

namespace orvane {

// Reads data tables, proposes and applies column mappings and validates records before a run.
// Stateless; every function is safe on any thread. Errors of the engine's own making are
// batchError sentences; file-system errors pass through unchanged.
namespace BatchFormEngine {

// Largest data or field value file read; larger files are refused before reading.
constexpr std::uintmax_t maximumDataFileBytes = 104'857'600;

using ShouldCancel = std::function<bool()>;
using OnProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Data tables

// Throws batchError for unbalanced quotes, an empty table, Markdown or prose, one long text
// column and a record of the wrong width; nothing partial is returned.
BatchDataTable parseDelimitedText(std::string_view text, std::string_view sourceName,
                                  char32_t delimiter);

// Routes by extension: csv, tsv and txt are decoded (UTF-8, else UTF-16) and parsed; xlsx goes
// to the spreadsheet reader; anything else is refused before reading.
BatchDataTable loadDelimitedFile(const std::filesystem::path& path);

// Field value files (one record per file: field id, value and an optional note per line)

// The folder's csv, tsv and txt files in file-browser order; hidden files are skipped.
BatchFieldValueFileImport loadFieldValueFiles(const std::filesystem::path& directory,
                                              std::span<const PDFFormField> fields);
BatchFieldValueFileImport loadFieldValueFiles(std::span<const std::filesystem::path> files,
                                              std::span<const PDFFormField> fields,
                                              std::string_view sourceName);

// Mapping

// In field order; each column goes to one field at most. Read-only fields and fields that need a
// person's explicit choice are never mapped. A column named exactly as a field reads goes to that
// field whatever another field's rung says.
std::vector<BatchFieldMapping> suggestMappings(std::span<const PDFFormField> fields,
                                               std::span<const std::string> headers,
                                               const BatchMappingContext& context = {});
// Confirmed Visual Fields only; sorted by display name.
std::vector<BatchFieldMapping> suggestMappings(std::span<const VisualFormField> fields,
                                               std::span<const std::string> headers);
// Every field takes part, named as the DOCX engine shows it, with its best default profile field.
// Sorted by display name.
std::vector<BatchFieldMapping> suggestMappings(std::span<const DocxFormField> fields,
                                               std::span<const std::string> headers);
// Whether the cells of `column` are what the check box or radio button `fields[button]` takes
// (blank, the yes and no words, or the name of one of its field's buttons), judged on the first
// `sample` rows; true for a field that is no button. A text column offered for a box says so.
bool columnFitsButton(const BatchDataTable& table, std::string_view column,
                      std::span<const PDFFormField> fields, std::size_t button,
                      std::size_t sample = 200);
// The named columns of a table that no mapping with a column reads, in table order: the data
// they hold reaches no form. Unnamed and numbered columns ("Column 3") are left out.
std::vector<std::string> columnsFillingNothing(std::span<const std::string> headers,
                                               std::span<const BatchFieldMapping> mappings);
// Confident suggestions (0.8 or more) whose column is not named after the field, order kept.
std::vector<BatchFieldMapping> mappingsRequiringConfirmation(std::span<const BatchFieldMapping>);

// The boxes of one SSN (3, 2 and 4 digits) or EIN (2 and 7 digits) that a form splits.
struct IdentifierSplit {
    std::string identifier; // "ssn" or "ein"
    // In part order.
    std::vector<std::string> fieldIDs;

    bool operator==(const IdentifierSplit&) const = default;
};
// Every split of the form: boxes side by side on one row with the parts' maximum lengths that no
// curated data binds to something else; then fields bound to the identifier, told by their labels
// or by their maximum lengths among consecutive such fields. One column mapped to any box of a
// split (or to several with the same column) fills every box with its part.
std::vector<IdentifierSplit> identifierSplits(std::span<const PDFFormField> fields);

// A saved template for today's fields and columns: columns the data lacks are dropped, fields are
// found by id, else by normalized name; scores below 0.9 are raised to 0.9. Sorted by display
// name; at most one mapping per field (the first saved one wins).
std::vector<BatchFieldMapping> applyTemplate(const BatchMappingTemplate& mappingTemplate,
                                             std::span<const PDFFormField> fields,
                                             std::span<const std::string> headers);
// DOCX fields are found by id, else by normalized display name.
std::vector<BatchFieldMapping> applyTemplate(const BatchMappingTemplate& mappingTemplate,
                                             std::span<const DocxFormField> fields,
                                             std::span<const std::string> headers);

// Generation

// One file per record into `outputDirectory`, then "Merged-Batch-Output.pdf" (the generated
// records in record order, one bookmark each), the reports, "source-data.xlsx" and the ZIP as the
// settings ask. With the merged PDF every generated record's bytes are held until the merge, so
// memory grows with the run; without it only the rows accumulate. Records are filled on all cores
// (on `settings.maximumWorkers` threads when set); rows, files and progress calls are the same as
// a run on one thread. `shouldCancel` is asked before each record is started, on the caller's
// thread, as is `onProgress` after each record's result in record order. A cancelled run records
// the record it stopped at as failed and writes its reports and source workbook, no merged PDF or
// ZIP; it is asked again while those two are made, and a cancel then drops them (the reports
// then name neither). Per-record problems go in
// the rows; a failure of the folder, the merge, the reports, the workbook or the ZIP is thrown.
// `templateScan` is the template's scan (PDFFormScanner::scanWithWidgets of `templateDocument`),
// which the caller already holds.
BatchGenerationResult
generate(const PdfDocument& templateDocument, const PDFFormScan& templateScan,
         std::string_view sourceName, const std::optional<std::string>& formID,
         const BatchDataTable& table, std::span<const BatchFieldMapping> mappings,
         const std::filesystem::path& outputDirectory, const BatchOutputSettings& settings,
         const ShouldCancel& shouldCancel = {}, const OnProgress& onProgress = {});

// One DOCX per record; a record with any validation issue is skipped. The bytes are made only
// when `includeIndividualPDFs` (one file per record) is set. Semantic counts stay 0 and no merged
// file is made.
BatchGenerationResult
generateDocx(const DocxFormTemplate& docxTemplate, std::string_view sourceName,
             const BatchDataTable& table, std::span<const BatchFieldMapping> mappings,
             const std::filesystem::path& outputDirectory, const BatchOutputSettings& settings,
             const ShouldCancel& shouldCancel = {}, const OnProgress& onProgress = {});
// One flat PDF per record with the confirmed Visual Fields' values drawn over the pages; cells go
// in unchanged. Throws "Confirm at least one Visual Field before generating forms." before
// anything is written when no field is confirmed.
BatchGenerationResult
generateVisualPDF(const PdfDocument& templateDocument, std::string_view sourceName,
                  const BatchDataTable& table, std::span<const BatchFieldMapping> mappings,
                  std::span<const VisualFormField> visualFields,
                  const std::filesystem::path& outputDirectory, const BatchOutputSettings& settings,
                  const ShouldCancel& shouldCancel = {}, const OnProgress& onProgress = {});

// "%03d-<name>.<extension>", the name taken from the first non-blank of the full name, name, last
// name, company, business name and email columns, else "row-<n>".
std::string outputFileName(const BatchDataRow& row, std::int64_t rowNumber,
                           std::string_view pathExtension);
std::string sanitizeFileComponent(std::string_view text);

// Reports and archives

// Cells holding a comma, a double quote, a line feed or a carriage return are quoted; every
// record ends with CR LF. A cell a spreadsheet would run as a formula is neutralised first
// (spreadsheetSafeCell).
std::string csvData(const std::vector<std::vector<std::string>>& records, bool includeUTF8BOM);
// A cell starting with "=", "+", "-", "@", a tab or a carriage return, after any apostrophes,
// gets one more apostrophe in front, so that a spreadsheet shows it as text ("'=1+2"); any other
// cell stays as it is.
std::string spreadsheetSafeCell(std::string_view cell);
// The cell spreadsheetSafeCell was given: one leading apostrophe of such a cell removed.
std::string cellFromSpreadsheetSafe(std::string_view cell);
// "batch-report.json" and "batch-report.csv". Throws the file error.
void writeReports(const BatchGenerationResult& result, const std::filesystem::path& directory);
// "source-data.xlsx" with the table's headers and rows. Throws the workbook writer's error.
void writeBatchSourceXLSX(const BatchDataTable& table, const std::filesystem::path& directory);

// Recovery

// One completed PDF, opened only when recovery reaches it and closed right after, so that
// thousands of documents never hold their files or memory at once.
struct BatchRecoveryDocument {
    std::string sourceName;
    // Throws orvane::Error for a document that cannot be read; its row then carries the sentence.
    // Called on a worker thread, at the same time as the other documents' calls.
    std::function<PdfDocument()> open;
};

// One row per document in order, one column per field display name (shared across documents;
// a repeated name within one document becomes "Name [id]"). With `canonicalFields` the scanned
// fields take the template's display names and semantic kinds by id. Documents are read on all
// cores; rows, columns and progress calls are those of a one-thread run. `shouldCancel` (before
// a document is started) and `onProgress` run on the caller's thread. Never throws: every
// per-document outcome is in its row. A cancelled run keeps the rows done; `totalDocuments`
// still counts every document given.
// Each document is scanned with `catalogue`, the one the program read where it started.
BatchRecoveryResult
recoverFieldData(std::span<const BatchRecoveryDocument> documents,
                 const std::optional<std::string>& formID,
                 const std::optional<std::vector<PDFFormField>>& canonicalFields,
                 bool includeSensitive, const CuratedFormSemanticsCatalog& catalogue,
                 const ShouldCancel& shouldCancel = {}, const OnProgress& onProgress = {});
// "record_id", "source_file", "errors", "warnings", then every column.
std::string recoveredCSVData(const BatchRecoveryResult& result);
// The chosen columns in the given order; a non-empty caption replaces a column's header.
std::string recoveredCSVData(const BatchRecoveryResult& result,
                             std::span<const std::string> columns,
                             const std::map<std::string, std::string>& displayNames);
// Pretty-printed, keys sorted.
std::string recoveredJSONData(const BatchRecoveryResult& result);

// The column of one field within one document: trimmed display name, else field name, else id;
// a radio button's option name, where it has one, follows in brackets (" [Married]"), so that the
// table names the option each Yes/Off column stands for; a name already used in the document gets
// " [<id>]".
std::string recoveryColumnName(const std::string& displayName, const std::string& fieldName,
                               const std::string& fieldID, std::set<std::string>& usedNames,
                               const std::optional<std::string>& option = std::nullopt);
// Lower-case letters and digits of the file's base name joined by "-"; "record" when none.
std::string recoveryOutputStem(std::string_view sourceName);
// "0001-invoice-12" for the first row read from "Invoice 12.pdf".
std::string recoveryRecordID(std::string_view sourceName, std::int64_t rowNumber);

// Dry run

// One result per row, in row order, validated on all cores. A cancelled run returns the results
// of the rows before the first row not done. `onProgress` runs on the caller's thread.
std::vector<BatchRowResult>
dryRun(std::span<const PDFFormField> fields, const std::optional<std::string>& formID,
       const BatchDataTable& table, std::span<const BatchFieldMapping> mappings,
       const ShouldCancel& shouldCancel = {}, const OnProgress& onProgress = {});
// As dryRun, and each value the template's text widgets would not show whole (a character no
// installed font has, a value that does not fit its box at the smallest size the drawing allows)
// is a warning of its row.
std::vector<BatchRowResult>
dryRun(const PdfDocument& templateDocument, std::span<const PDFFormField> fields,
       const std::optional<std::string>& formID, const BatchDataTable& table,
       std::span<const BatchFieldMapping> mappings, const ShouldCancel& shouldCancel = {},
       const OnProgress& onProgress = {});
// Blank required fields are errors; checkbox controls take "Yes" or "Off".
std::vector<BatchRowResult> dryRunDocx(std::span<const DocxFormField> fields,
                                       const BatchDataTable& table,
                                       std::span<const BatchFieldMapping> mappings);

BatchValidationIssue batchValidationIssue(const ValidationIssue& issue);

} // namespace BatchFormEngine

} // namespace orvane
