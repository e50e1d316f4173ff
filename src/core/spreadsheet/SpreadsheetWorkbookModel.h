#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/EnumCoding.h"
#include "core/common/Json.h"

namespace orvane {

// The value of one cell. Numbers and dates keep the text the workbook stored or the reader wrote.
struct SpreadsheetCellValue {
    enum class Case : std::uint8_t { empty, text, number, boolean, date, cachedFormula };

    Case kind = Case::empty;
    std::string payload; // text, number, date and cachedFormula
    bool flag = false;   // boolean
    // Takes the place of `payload` for a workbook's shared string: the cells that show it share
    // one copy however many they are.
    std::shared_ptr<const std::string> sharedPayload = nullptr;

    static SpreadsheetCellValue empty() { return {}; }
    static SpreadsheetCellValue text(std::string value)
    {
        return {Case::text, std::move(value), false};
    }
    static SpreadsheetCellValue sharedText(std::shared_ptr<const std::string> value)
    {
        return {Case::text, {}, false, std::move(value)};
    }
    static SpreadsheetCellValue number(std::string value)
    {
        return {Case::number, std::move(value), false};
    }
    static SpreadsheetCellValue boolean(bool value) { return {Case::boolean, {}, value}; }
    static SpreadsheetCellValue date(std::string value)
    {
        return {Case::date, std::move(value), false};
    }
    static SpreadsheetCellValue cachedFormula(std::string value)
    {
        return {Case::cachedFormula, std::move(value), false};
    }

    // "TRUE"/"FALSE" for booleans, empty text for empty cells, the payload otherwise.
    std::string stringValue() const { return std::string(textView()); }
    // As `stringValue`, valid while the cell lives.
    std::string_view textView() const;

    // Equal kinds and texts, whether shared or not.
    bool operator==(const SpreadsheetCellValue& other) const;
};

struct SpreadsheetSheet {
    std::string id;
    std::string name;
    bool isHidden = false;
    // The grid from A1, one row per sheet row. A row ends at its last cell that is not `empty`:
    // the cells past it up to `columnCount()` are empty and not stored, so that memory follows
    // the cells that hold values, not the sheet's dimensions. `grid()` gives the full rectangle.
    std::vector<std::vector<SpreadsheetCellValue>> rows;
    std::vector<std::string> mergedRanges;

    bool operator==(const SpreadsheetSheet&) const = default;

    // The length of the longest row.
    std::size_t columnCount() const;
    // Every row padded with empty cells to `columnCount()`; for small sheets and the JSON form.
    std::vector<std::vector<SpreadsheetCellValue>> grid() const;
    // Makes rows as `rows` keeps them.
    static void dropTrailingEmptyCells(std::vector<std::vector<SpreadsheetCellValue>>& rows);

    // Rows with at least one cell that is not blank after trimming.
    std::size_t nonEmptyRowCount() const;
};

struct SpreadsheetWorkbook {
    std::string sourceName;
    std::vector<SpreadsheetSheet> sheets;
    std::optional<std::string> embeddedMappingJSON; // bytes
    std::optional<std::string> exampleRowFingerprint;

    bool operator==(const SpreadsheetWorkbook&) const = default;

    std::vector<SpreadsheetSheet> visibleNonEmptySheets() const;
    // With a name: exactly that sheet (hidden ones too) or none. Without: the first visible
    // non-empty sheet, else the first non-empty one, else none.
    std::optional<SpreadsheetSheet> sheet(const std::optional<std::string>& named) const;
    // The sheet `sheet(named)` gives, without copying it; null for none.
    const SpreadsheetSheet* find(const std::optional<std::string>& named) const;
};

enum class SpreadsheetDiagnosticSeverity { warning, error };

namespace SpreadsheetDiagnosticSeverities {
constexpr auto rawValues = EnumCoding::table<SpreadsheetDiagnosticSeverity>({
    {SpreadsheetDiagnosticSeverity::warning, "warning"},
    {SpreadsheetDiagnosticSeverity::error, "error"},
});
std::string_view rawValue(SpreadsheetDiagnosticSeverity severity);
std::optional<SpreadsheetDiagnosticSeverity> fromRawValue(std::string_view raw);
} // namespace SpreadsheetDiagnosticSeverities

struct SpreadsheetImportDiagnostic {
    SpreadsheetDiagnosticSeverity severity = SpreadsheetDiagnosticSeverity::warning;
    std::string message;
    std::optional<std::string> sheetName;
    std::optional<std::string> cellReference;

    bool operator==(const SpreadsheetImportDiagnostic&) const = default;

    // Not unique: equal diagnostics share it.
    std::string id() const;
};

struct SpreadsheetImportResult {
    SpreadsheetWorkbook workbook;
    std::vector<SpreadsheetImportDiagnostic> diagnostics;

    bool operator==(const SpreadsheetImportResult&) const = default;
};

namespace SpreadsheetLimits {
// Records read from one sheet: rows holding a value after the header row; title rows above it and
// blank rows do not count.
constexpr std::size_t maximumRows = 20000;
// The last row a worksheet can have.
constexpr std::uint64_t maximumRowNumber = 1'048'576;
constexpr std::size_t maximumColumns = 512;
constexpr std::uint64_t maximumCompressedBytesMacOS = 209'715'200;
constexpr std::uint64_t maximumCompressedBytesIOS = 104'857'600;
constexpr std::size_t maximumPreviewRows = 20;
constexpr std::size_t maximumPreviewColumns = 40;
// "1 record from row 20002 on was not imported; a worksheet holds at most 20000 records."
std::string recordsLeftOutSentence(std::size_t count, std::uint64_t firstRow);
} // namespace SpreadsheetLimits

void to_json(Json& json, const SpreadsheetCellValue& value);
// Throws orvane::Error (decoding): "Invalid number of keys found, expected one." when the object
// holds none or several case names.
void from_json(const Json& json, SpreadsheetCellValue& value);
void to_json(Json& json, const SpreadsheetSheet& sheet);
void from_json(const Json& json, SpreadsheetSheet& sheet);
void to_json(Json& json, const SpreadsheetWorkbook& workbook);
void from_json(const Json& json, SpreadsheetWorkbook& workbook);
void to_json(Json& json, SpreadsheetDiagnosticSeverity severity);
void from_json(const Json& json, SpreadsheetDiagnosticSeverity& severity);
void to_json(Json& json, const SpreadsheetImportDiagnostic& diagnostic);
void from_json(const Json& json, SpreadsheetImportDiagnostic& diagnostic);

} // namespace orvane
