#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane::test {

struct XlsxSheetFixture {
    std::optional<std::string> name; // none leaves the attribute out
    // The children of <sheetData>.
    std::string sheetData;
    // Written after </sheetData>, such as <mergeCells>.
    std::string afterSheetData;
    std::optional<std::string> state;
};

struct XlsxFixture {
    std::vector<XlsxSheetFixture> sheets;
    std::optional<std::vector<std::string>> sharedStrings;
    // The children of <styleSheet>; none writes no styles part.
    std::optional<std::string> styles;
    // Attributes of <workbookPr>, such as date1904="1"; none writes no element.
    std::optional<std::string> workbookProperties;
    // Sheets, by index, that name the part of an earlier sheet (the second of each pair) instead
    // of one of their own; their sheetData goes unused.
    std::vector<std::pair<std::size_t, std::size_t>> sharedParts;
};

// A workbook as spreadsheet programs write it: deflated parts, sheets under xl/worksheets/.
std::string xlsxArchive(const XlsxFixture& fixture);
// <row r="N"> with inline-string cells A, B, C… from the texts (empty texts are left out).
std::string inlineRow(int rowNumber, const std::vector<std::string>& texts);

} // namespace orvane::test
