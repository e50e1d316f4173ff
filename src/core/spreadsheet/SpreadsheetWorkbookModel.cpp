/*
 * Gives the workbook model its text, counting and lookup rules and its JSON form. A workbook owns
 * sheets and a sheet owns rows of cells; equality, blankness and JSON writing all reach a cell's
 * text through textView(), so shared and own strings behave alike. Rows are kept without trailing
 * empty cells: writing a sheet pads them through grid(), and reading one trims them again. The
 * decoders fill their target member by member, so an error part way can leave it partly changed.
 */
#include "core/spreadsheet/SpreadsheetWorkbookModel.h"

#include <algorithm>
#include <array>

#include "core/common/Base64.h"
#include "core/common/Decoding.h"
#include "core/common/Text.h"

namespace orvane {
namespace {

// These names are the JSON keys of a cell. A new kind needs an entry here and a larger array size;
// without one, to_json would write an object with no key, which from_json refuses.
constexpr std::array<std::pair<SpreadsheetCellValue::Case, std::string_view>, 6> caseNames = {{
    {SpreadsheetCellValue::Case::empty, "empty"},
    {SpreadsheetCellValue::Case::text, "text"},
    {SpreadsheetCellValue::Case::number, "number"},
    {SpreadsheetCellValue::Case::boolean, "boolean"},
    {SpreadsheetCellValue::Case::date, "date"},
    {SpreadsheetCellValue::Case::cachedFormula, "cachedFormula"},
}};

// Looser than a test for Case::empty: a text cell holding just spaces is blank too, while a
// boolean never is, since its text is TRUE or FALSE.
bool isBlank(const SpreadsheetCellValue& cell)
{
    return Text::isBlank(cell.textView());
}

} // namespace

// The view points into the payload, the shared string or a literal, so changing the cell's payload
// can invalidate it.
std::string_view SpreadsheetCellValue::textView() const
{
    switch (kind) {
    case Case::empty:
        return {};
    case Case::boolean:
        return flag ? "TRUE" : "FALSE";
    default:
        // A shared string wins over payload, so code that sets payload on a reused cell must clear
        // sharedPayload as well.
        return sharedPayload ? std::string_view(*sharedPayload) : std::string_view(payload);
    }
}

// Values compare as text, not by meaning: the numbers "1" and "1.0" differ. A payload left behind
// on an empty or boolean cell does not count, because textView() ignores it.
bool SpreadsheetCellValue::operator==(const SpreadsheetCellValue& other) const
{
    return kind == other.kind && flag == other.flag && textView() == other.textView();
}

std::size_t SpreadsheetSheet::nonEmptyRowCount() const
{
    std::size_t count = 0;
    for (const auto& row : rows) {
        for (const auto& cell : row) {
            if (!isBlank(cell)) {
                ++count;
                // One filled cell is enough; going on would count the row once per filled cell.
                break;
            }
        }
    }
    return count;
}

std::size_t SpreadsheetSheet::columnCount() const
{
    std::size_t width = 0;
    for (const auto& row : rows) {
        width = std::max(width, row.size());
    }
    return width;
}

// Copies every cell, so the cost follows the full rectangle: rows of 1 and 3 cells come back as
// two rows of 3.
std::vector<std::vector<SpreadsheetCellValue>> SpreadsheetSheet::grid() const
{
    std::vector<std::vector<SpreadsheetCellValue>> padded = rows;
    const std::size_t width = columnCount();
    for (auto& row : padded) {
        // The width is that of the longest row, so this can add default cells, whose kind is
        // empty, but cannot cut any off.
        row.resize(width);
    }
    return padded;
}

// Empty cells between values stay, because a cell's index is its column: value, empty, value,
// empty becomes three cells. A row left with no cells also stays, so the rows below keep their
// positions.
void SpreadsheetSheet::dropTrailingEmptyCells(std::vector<std::vector<SpreadsheetCellValue>>& rows)
{
    for (auto& row : rows) {
        // Tests the kind, not blankness, so a trailing cell with an empty or all-space text is
        // kept.
        while (!row.empty() && row.back().kind == SpreadsheetCellValue::Case::empty) {
            row.pop_back();
        }
        // pop_back() keeps the capacity, so without this request the dropped cells would still
        // take up memory.
        row.shrink_to_fit();
    }
}

// Returns full copies in workbook order; find() gives access to one sheet without that cost.
std::vector<SpreadsheetSheet> SpreadsheetWorkbook::visibleNonEmptySheets() const
{
    std::vector<SpreadsheetSheet> result;
    for (const auto& sheet : sheets) {
        if (!sheet.isHidden && sheet.nonEmptyRowCount() > 0) {
            result.push_back(sheet);
        }
    }
    return result;
}

// The pointer refers into sheets and is valid until that vector is changed or destroyed.
const SpreadsheetSheet* SpreadsheetWorkbook::find(const std::optional<std::string>& named) const
{
    if (named) {
        for (const auto& candidate : sheets) {
            if (candidate.name == *named) {
                return &candidate;
            }
        }
        // A name that matches nothing must not fall through to the default choice, or the caller
        // would get a different sheet than the one asked for.
        return nullptr;
    }
    for (const auto& candidate : sheets) {
        if (!candidate.isHidden && candidate.nonEmptyRowCount() > 0) {
            return &candidate;
        }
    }
    // Reached when no visible sheet has a filled row, so a match here is a hidden sheet. With a
    // blank visible sheet and a filled hidden one, the hidden one is returned.
    for (const auto& candidate : sheets) {
        if (candidate.nonEmptyRowCount() > 0) {
            return &candidate;
        }
    }
    return nullptr;
}

std::optional<SpreadsheetSheet>
SpreadsheetWorkbook::sheet(const std::optional<std::string>& named) const
{
    const SpreadsheetSheet* found = find(named);
    return found != nullptr ? std::optional<SpreadsheetSheet>(*found) : std::nullopt;
}

namespace SpreadsheetDiagnosticSeverities {
std::string_view rawValue(SpreadsheetDiagnosticSeverity severity)
{
    return EnumCoding::rawValue(rawValues, severity);
}

std::optional<SpreadsheetDiagnosticSeverity> fromRawValue(std::string_view raw)
{
    return EnumCoding::fromRawValue(rawValues, raw);
}
} // namespace SpreadsheetDiagnosticSeverities

// A warning for cell B2 of Data gives "warning:Data: B2: message". Absent parts leave their
// separators in place, as in "error:: : message".
std::string SpreadsheetImportDiagnostic::id() const
{
    return std::string(SpreadsheetDiagnosticSeverities::rawValue(severity)) + ":" +
           sheetName.value_or("") + ": " + cellReference.value_or("") + ": " + message;
}

// The kind is the single key and its value sits under "_0": {"text":{"_0":"abc"}},
// {"boolean":{"_0":true}}, or {"empty":{}} with nothing inside. Whether a string was shared is not
// recorded.
void to_json(Json& json, const SpreadsheetCellValue& value)
{
    Json inner = Json::object();
    if (value.kind == SpreadsheetCellValue::Case::boolean) {
        inner["_0"] = value.flag;
    } else if (value.kind != SpreadsheetCellValue::Case::empty) {
        inner["_0"] = std::string(value.textView());
    }
    json = Json::object();
    // Moving inner inside the loop works because each kind appears once in the table, so one pass
    // at most takes it.
    for (const auto& [kind, name] : caseNames) {
        if (kind == value.kind) {
            json[std::string(name)] = std::move(inner);
        }
    }
}

// Counts the known case names before reading any value, so {} and an object with both "text" and
// "number" fail alike. Keys that are not case names are ignored.
void from_json(const Json& json, SpreadsheetCellValue& value)
{
    const Json& object = Decoding::object(json, "SpreadsheetCellValue");
    const std::pair<SpreadsheetCellValue::Case, std::string_view>* found = nullptr;
    int count = 0;
    for (const auto& entry : caseNames) {
        if (object.contains(std::string(entry.second))) {
            found = &entry;
            ++count;
        }
    }
    if (count != 1) {
        Decoding::fail(Decoding::Failure::typeMismatch,
                       "Invalid number of keys found, expected one.");
    }
    const Json& inner =
        Decoding::object(object.at(std::string(found->second)), "SpreadsheetCellValue");
    // Starts from a fresh cell: an old sharedPayload would otherwise hide the payload read below.
    value = SpreadsheetCellValue{};
    value.kind = found->first;
    if (value.kind == SpreadsheetCellValue::Case::boolean) {
        value.flag = Decoding::required<bool>(inner, "_0");
    } else if (value.kind != SpreadsheetCellValue::Case::empty) {
        value.payload = Decoding::required<std::string>(inner, "_0");
    }
}

void to_json(Json& json, const SpreadsheetSheet& sheet)
{
    json = Json::object();
    json["id"] = sheet.id;
    json["name"] = sheet.name;
    json["isHidden"] = sheet.isHidden;
    // Writes the padded rectangle, so each JSON row has the same length whatever the stored rows
    // look like.
    json["rows"] = sheet.grid();
    json["mergedRanges"] = sheet.mergedRanges;
}

void from_json(const Json& json, SpreadsheetSheet& sheet)
{
    const Json& object = Decoding::object(json, "SpreadsheetSheet");
    sheet.id = Decoding::required<std::string>(object, "id");
    sheet.name = Decoding::required<std::string>(object, "name");
    sheet.isHidden = Decoding::required<bool>(object, "isHidden");
    sheet.rows = Decoding::required<std::vector<std::vector<SpreadsheetCellValue>>>(object, "rows");
    // Undoes the padding of the JSON form. Without it a decoded sheet would differ from the stored
    // one under operator==, which compares rows cell by cell.
    SpreadsheetSheet::dropTrailingEmptyCells(sheet.rows);
    sheet.mergedRanges = Decoding::required<std::vector<std::string>>(object, "mergedRanges");
}

void to_json(Json& json, const SpreadsheetWorkbook& workbook)
{
    json = Json::object();
    json["sourceName"] = workbook.sourceName;
    json["sheets"] = workbook.sheets;
    if (workbook.embeddedMappingJSON) {
        // The mapping is held as bytes, and a JSON string can hold only Unicode text, hence
        // Base64.
        json["embeddedMappingJSON"] = Base64::encoded(*workbook.embeddedMappingJSON);
    }
    if (workbook.exampleRowFingerprint) {
        json["exampleRowFingerprint"] = *workbook.exampleRowFingerprint;
    }
}

void from_json(const Json& json, SpreadsheetWorkbook& workbook)
{
    const Json& object = Decoding::object(json, "SpreadsheetWorkbook");
    workbook.sourceName = Decoding::required<std::string>(object, "sourceName");
    workbook.sheets = Decoding::required<std::vector<SpreadsheetSheet>>(object, "sheets");
    // The target may hold a mapping from earlier use, and a missing key must leave none.
    workbook.embeddedMappingJSON.reset();
    if (const auto encoded = Decoding::optional<std::string>(object, "embeddedMappingJSON")) {
        workbook.embeddedMappingJSON = Base64::decoded(*encoded);
        // Text that cannot be decoded is an error and is not treated as an absent mapping.
        if (!workbook.embeddedMappingJSON) {
            Decoding::fail(Decoding::Failure::dataCorrupted,
                           "The value for key \"embeddedMappingJSON\" is not valid Base64.");
        }
    }
    workbook.exampleRowFingerprint =
        Decoding::optional<std::string>(object, "exampleRowFingerprint");
}

void to_json(Json& json, SpreadsheetDiagnosticSeverity severity)
{
    EnumCoding::toJson(json, SpreadsheetDiagnosticSeverities::rawValues, severity);
}

void from_json(const Json& json, SpreadsheetDiagnosticSeverity& severity)
{
    severity = EnumCoding::fromJson(json, SpreadsheetDiagnosticSeverities::rawValues,
                                    "SpreadsheetDiagnosticSeverity",
                                    "Expected to decode String but found another value instead.");
}

void to_json(Json& json, const SpreadsheetImportDiagnostic& diagnostic)
{
    json = Json::object();
    json["severity"] = diagnostic.severity;
    json["message"] = diagnostic.message;
    // Absent details are left out instead of written as null; the decoder reads both keys as
    // optional.
    if (diagnostic.sheetName) {
        json["sheetName"] = *diagnostic.sheetName;
    }
    if (diagnostic.cellReference) {
        json["cellReference"] = *diagnostic.cellReference;
    }
}

void from_json(const Json& json, SpreadsheetImportDiagnostic& diagnostic)
{
    const Json& object = Decoding::object(json, "SpreadsheetImportDiagnostic");
    diagnostic.severity = Decoding::required<SpreadsheetDiagnosticSeverity>(object, "severity");
    diagnostic.message = Decoding::required<std::string>(object, "message");
    diagnostic.sheetName = Decoding::optional<std::string>(object, "sheetName");
    diagnostic.cellReference = Decoding::optional<std::string>(object, "cellReference");
}

// A count of 1 selects the singular wording and everything else the plural, so 3 and 20002 give "3
// records from row 20002 on were not imported", followed by the limit taken from maximumRows.
std::string SpreadsheetLimits::recordsLeftOutSentence(std::size_t count, std::uint64_t firstRow)
{
    return std::to_string(count) + (count == 1 ? " record" : " records") + " from row " +
           std::to_string(firstRow) + (count == 1 ? " on was" : " on were") +
           " not imported; a worksheet holds at most " + std::to_string(maximumRows) + " records.";
}

} // namespace orvane
