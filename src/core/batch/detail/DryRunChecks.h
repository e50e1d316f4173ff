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
#include "core/documents/PDFFormWidgetIndex.h"
#include "core/docx/DocxFormField.h"
#include "core/pdf/PdfDrawingProblem.h"
#include "core/profiles/ProfileIdentifierSegments.h"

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
// The boxes of one split SSN (3, 2 and 4 digits) or EIN (2 and 7), in part order: boxes side by
// side with those lengths (unless curated data binds one to something else), or fields bound to
// the identifier, told by their labels or by their maximum lengths among consecutive such fields.
struct SplitBox {
    std::size_t field = 0;
    ProfileIdentifierSegments::Component part;
};
struct SplitBoxes {
    std::string_view identifier;
    std::vector<SplitBox> boxes;
};
std::vector<SplitBoxes> splitBoxes(std::span<const PDFFormField> fields);

// How one row fills a split: `column` when every mapped box of it takes that one column (one
// mapping entry feeds the whole split), with the row's cell there.
struct SplitFill {
    std::optional<std::string_view> column;
    std::optional<std::string_view> cell;
    // The box when exactly one is mapped.
    const SplitBox* onlyMappedBox = nullptr;

    bool holdsOnlyItsOwnPart(std::span<const PDFFormField> fields) const;
    bool splitsExactly() const;
};
SplitFill splitFill(const SplitBoxes& split, std::span<const PDFFormField> fields, const Row& row,
                    const MappingIndex& mappings);

// What the row puts into each field, by field index: the normalised cell of a mapped field whose
// column the row has, none elsewhere. A button cell that is no check-box word but names a button
// of the mapped button's field (its on-state or /Opt entry) turns that button on and the field's
// other buttons off. A whole SSN or EIN gives each box of a split number its part, from a column
// mapped to every box or to one box of the split (which then feeds the others); a number that
// does not split leaves every box of a fed split alone. A single identifier box whose maximum
// length is the value's digit count takes the digits alone.
std::vector<std::optional<std::string>> rowValues(std::span<const PDFFormField> fields,
                                                  const Row& row, const MappingIndex& mappings);
// The template fields with the row's mapped cells put in; sibling radio buttons are untouched
// unless a cell names a button.
std::vector<PDFFormField> fieldsForRow(std::span<const PDFFormField> fields, const Row& row,
                                       const MappingIndex& mappings);
std::vector<DocxFormField> docxFieldsForRow(std::span<const DocxFormField> fields, const Row& row,
                                            const MappingIndex& mappings);

std::vector<BatchValidationIssue> maxLengthIssues(std::span<const PDFFormField> fields);
// An error for every split fed by one column whose non-blank cell does not hold exactly nine
// digits.
std::vector<BatchValidationIssue> identifierSplitIssues(std::span<const PDFFormField> fields,
                                                        const Row& row,
                                                        const MappingIndex& mappings);
// Reads the template fields and the raw, untrimmed cells. A button cell that names a button of its
// field is accepted.
std::vector<BatchValidationIssue> invalidCheckboxValueIssues(std::span<const PDFFormField> fields,
                                                             const Row& row,
                                                             const MappingIndex& mappings);
std::vector<BatchValidationIssue> semanticValidationIssues(std::span<const PDFFormField> fields,
                                                           const MappingIndex& mappings);
std::vector<BatchValidationIssue>
docxValidationIssues(std::span<const DocxFormField> fields,
                     const std::map<std::string, std::string>& shownNames);

// Warnings for values the drawing does not show whole (characters no font has, a value that does
// not fit its box), one per field and kind of problem, on the fields whose widgets they are.
std::vector<BatchValidationIssue> drawingIssues(std::span<const PdfDrawingProblem> problems,
                                                const PDFFormWidgetIndex& widgets,
                                                std::span<const PDFFormField> fields);

// Characters as a reader counts them (grapheme clusters; CR LF is one).
std::size_t characterCount(std::string_view text);
bool looksLikeAmount(std::string_view text);
bool isFreeTextCheckboxValue(std::string_view text);
std::string checkboxGroupKey(const PDFFormField& field);

// "ready" or "skipped" with "Ready" or "Review validation issues".
BatchRowResult rowResult(std::int64_t rowNumber, std::vector<BatchValidationIssue> issues);

} // namespace orvane::batch::detail
