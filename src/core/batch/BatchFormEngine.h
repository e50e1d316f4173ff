#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/batch/BatchMappingTemplate.h"
#include "core/batchdata/BatchDataTable.h"
#include "core/batchdata/BatchFieldMapping.h"
#include "core/batchdata/BatchFieldValueFileImport.h"
#include "core/batchdata/BatchRowResult.h"
#include "core/batchdata/BatchValidationIssue.h"
#include "core/documents/PDFFormField.h"
#include "core/docx/DocxFormField.h"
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

// --- data tables

// Throws batchError for unbalanced quotes, an empty table, Markdown or prose, one long text
// column and a record of the wrong width; nothing partial is returned.
BatchDataTable parseDelimitedText(std::string_view text, std::string_view sourceName,
                                  char32_t delimiter);

// Routes by extension: csv, tsv and txt are decoded (UTF-8, else UTF-16) and parsed; xlsx goes
// to the spreadsheet reader; anything else is refused before reading.
BatchDataTable loadDelimitedFile(const std::filesystem::path& path);

// --- field value files (one record per file: field id, value and an optional note per line)

// The folder's csv, tsv and txt files in file-browser order; hidden files are skipped.
BatchFieldValueFileImport loadFieldValueFiles(const std::filesystem::path& directory,
                                              std::span<const PDFFormField> fields);
BatchFieldValueFileImport loadFieldValueFiles(std::span<const std::filesystem::path> files,
                                              std::span<const PDFFormField> fields,
                                              std::string_view sourceName);

// --- mapping

// In field order; each column goes to one field at most. Read-only fields and fields that need a
// person's explicit choice are never mapped.
std::vector<BatchFieldMapping> suggestMappings(std::span<const PDFFormField> fields,
                                               std::span<const std::string> headers);
// Confirmed Visual Fields only; sorted by display name.
std::vector<BatchFieldMapping> suggestMappings(std::span<const VisualFormField> fields,
                                               std::span<const std::string> headers);
// Every field takes part, named as the DOCX engine shows it, with its best default profile field.
// Sorted by display name.
std::vector<BatchFieldMapping> suggestMappings(std::span<const DocxFormField> fields,
                                               std::span<const std::string> headers);
// Confident suggestions (0.8 or more) whose column is not named after the field, order kept.
std::vector<BatchFieldMapping> mappingsRequiringConfirmation(std::span<const BatchFieldMapping>);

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

// --- dry run

// One result per row, in row order, validated on all cores. A cancelled run returns the results
// of the rows before the first row not done. `onProgress` runs on the caller's thread.
std::vector<BatchRowResult>
dryRun(std::span<const PDFFormField> fields, const std::optional<std::string>& formID,
       const BatchDataTable& table, std::span<const BatchFieldMapping> mappings,
       const ShouldCancel& shouldCancel = {}, const OnProgress& onProgress = {});
// Blank required fields are errors; checkbox controls take "Yes" or "Off".
std::vector<BatchRowResult> dryRunDocx(std::span<const DocxFormField> fields,
                                       const BatchDataTable& table,
                                       std::span<const BatchFieldMapping> mappings);

BatchValidationIssue batchValidationIssue(const ValidationIssue& issue);

} // namespace BatchFormEngine

} // namespace orvane
