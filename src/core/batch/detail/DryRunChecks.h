#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/batch/BatchFormEngine.h"
#include "core/batchdata/BatchDataTable.h"
#include "core/batchdata/BatchFieldMapping.h"
#include "core/batchdata/BatchRowResult.h"
#include "core/batchdata/BatchValidationIssue.h"
#include "core/documents/PDFFormField.h"
#include "core/docx/DocxFormField.h"

// The per-record checks of a dry run, shared with generation, which decides by them whether a
// record is written or skipped.
namespace orvane::batch::detail {

using Row = BatchDataRow;
// Field id (canonical key) to its mapping; the first mapping of a field id serves.
using MappingIndex = std::unordered_map<std::string, const BatchFieldMapping*>;

MappingIndex mappingIndex(std::span<const BatchFieldMapping> mappings);

// "yes", "y", "true", "1", "on", "checked", "x" after trimming and lower-casing.
bool isYesWord(std::string_view cell);
// "Yes" or "Off" for check boxes and radio buttons; every other kind takes the cell unchanged.
std::string normalizedValue(std::string_view cell, const PDFFormField::Kind& kind);
// What the row puts into each field, by field index: the normalised cell of a mapped field whose
// column the row has, none elsewhere. A cell holding a whole SSN or EIN gives a box of a split
// number (the field bound to that identifier, told by its label or its maximum length among
// consecutive such boxes) only the box's part.
std::vector<std::optional<std::string>> rowValues(std::span<const PDFFormField> fields,
                                                  const Row& row, const MappingIndex& mappings);
// The template fields with the row's mapped cells put in; sibling radio buttons are untouched.
std::vector<PDFFormField> fieldsForRow(std::span<const PDFFormField> fields, const Row& row,
                                       const MappingIndex& mappings);
std::vector<DocxFormField> docxFieldsForRow(std::span<const DocxFormField> fields, const Row& row,
                                            const MappingIndex& mappings);

std::vector<BatchValidationIssue> maxLengthIssues(std::span<const PDFFormField> fields);
// Reads the template fields and the raw, untrimmed cells.
std::vector<BatchValidationIssue> invalidCheckboxValueIssues(std::span<const PDFFormField> fields,
                                                             const Row& row,
                                                             const MappingIndex& mappings);
std::vector<BatchValidationIssue> semanticValidationIssues(std::span<const PDFFormField> fields,
                                                           const MappingIndex& mappings);
std::vector<BatchValidationIssue>
docxValidationIssues(std::span<const DocxFormField> fields,
                     const std::map<std::string, std::string>& shownNames);

bool looksLikeAmount(std::string_view text);
bool isFreeTextCheckboxValue(std::string_view text);
std::string checkboxGroupKey(const PDFFormField& field);

// "ready" or "skipped" with "Ready" or "Review validation issues".
BatchRowResult rowResult(std::int64_t rowNumber, std::vector<BatchValidationIssue> issues);

} // namespace orvane::batch::detail
