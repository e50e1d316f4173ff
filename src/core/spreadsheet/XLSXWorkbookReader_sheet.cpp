/*
 * Turns the XML of one worksheet into a grid of typed cells, its merged ranges and a list of
 * warnings. parseSheet streams the part through SheetHandler, whose start, text and end calls
 * collect the pieces of one cell at a time; the end of the cell element then works out its place,
 * checks the limits, charges the budget and stores the value. Only when the stream has ended are
 * the summary warnings added and the grid trimmed, since both need the complete counts and cells.
 * Grid index 0 stands for row 1 or column A throughout.
 */
#include "core/spreadsheet/XLSXWorkbookReader.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "core/common/Text.h"
#include "core/spreadsheet/XLSXWorkbookWriter.h"
#include "core/spreadsheet/detail/XlsxCells.h"
#include "core/spreadsheet/detail/XlsxSheetReading.h"
#include "core/spreadsheet/detail/XmlStream.h"

namespace orvane::XLSXWorkbookReader::detail {

using spreadsheet::detail::ExcelDateSystem;
using spreadsheet::detail::XmlAttributes;
using spreadsheet::detail::XmlStream;

namespace {

// Counted for each message by itself: 250 equal warnings give 100 entries and one sentence for the
// other 150.
constexpr std::size_t repeatedWarningCap = 100;

// Type "d" settles it alone. Otherwise the cell's style is an index into the cell formats, which
// give a number format id, and that id is looked up among the built-in dates and then the custom
// formats. A missing or out of range link on the way means no date.
bool isDate(const std::optional<std::string>& type, const std::optional<long long>& style,
            const std::optional<Styles>& styles)
{
    if (type && *type == "d") {
        return true;
    }
    if (!styles || !style || *style < 0 ||
        static_cast<std::size_t>(*style) >= styles->cellFormatNumberFormats.size()) {
        return false;
    }
    const auto id = styles->cellFormatNumberFormats[static_cast<std::size_t>(*style)];
    if (!id) {
        return false;
    }
    // These ids are predefined by the file format, so a workbook can use them without giving a
    // format code.
    static constexpr std::array<long long, 12> builtInDates = {14, 15, 16, 17, 18, 19,
                                                               20, 21, 22, 45, 46, 47};
    if (std::find(builtInDates.begin(), builtInDates.end(), *id) != builtInDates.end()) {
        return true;
    }
    const auto custom = styles->customFormats.find(*id);
    if (custom == styles->customFormats.end()) {
        return false;
    }
    // Lower case lets one search match "YYYY" and "yyyy". Quoted parts are literal text and are
    // left out: 0 "days" leaves only the 0 and a space, so its d, y and s do not make it a date.
    std::string code = Text::lowercased(custom->second);
    std::string outside;
    bool quoted = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i] == '"') {
            // A quote without its partner is kept as text, as the section pattern needs both.
            if (!quoted && code.find('"', i + 1) == std::string::npos) {
                outside += code[i];
                continue;
            }
            quoted = !quoted;
            continue;
        }
        if (!quoted) {
            outside += code[i];
        }
    }
    return outside.find_first_of("ydhs") != std::string::npos;
}

struct Diagnostics {
    std::string sheetName;
    std::vector<SpreadsheetImportDiagnostic> list;
    std::map<std::string, std::size_t> repeats;

    void warn(const std::string& message, std::optional<std::string> cellReference)
    {
        // Counts before comparing, so the total goes on growing past the cap and summariseRepeats
        // can tell how many were left out.
        if (++repeats[message] > repeatedWarningCap) {
            return;
        }
        list.push_back(
            {SpreadsheetDiagnosticSeverity::warning, message, sheetName, std::move(cellReference)});
    }
    // One sentence for every warning past the cap, in the order the warnings first came.
    void summariseRepeats()
    {
        // The messages are copied out first because the loop below appends to the list. Meant to
        // run once, after the last warn call, as another run would add the same sentences again.
        std::vector<std::string> order;
        for (const auto& diagnostic : list) {
            if (std::find(order.begin(), order.end(), diagnostic.message) == order.end()) {
                order.push_back(diagnostic.message);
            }
        }
        for (const std::string& message : order) {
            const std::size_t count = repeats[message];
            if (count > repeatedWarningCap) {
                list.push_back({SpreadsheetDiagnosticSeverity::warning,
                                std::to_string(count - repeatedWarningCap) +
                                    std::string(repeatedWarningsSentence) + message,
                                sheetName, std::nullopt});
            }
        }
    }
};

bool isBlank(const SpreadsheetCellValue& cell)
{
    return Text::isBlank(cell.textView());
}

using Grid = std::vector<std::vector<SpreadsheetCellValue>>;

// Trailing blank rows go, every row is cut to the widest non-blank column, and each row ends at
// its last cell that is not empty (the sheet's form; the rest is implied).
Grid trimmedGrid(Grid rows)
{
    // Blank rows go only from the end. Those in between stay, so that index i remains sheet row i
    // + 1, which header row numbers and merged ranges rely on.
    while (!rows.empty() && std::all_of(rows.back().begin(), rows.back().end(), isBlank)) {
        rows.pop_back();
    }
    std::size_t width = 0;
    for (const auto& row : rows) {
        // Looks only at cells beyond the width found so far, as others cannot widen it: with width
        // 4, a row of 6 cells has at most its sixth and fifth tested.
        for (std::size_t c = row.size(); c > width; --c) {
            if (!isBlank(row[c - 1])) {
                width = c;
                break;
            }
        }
    }
    if (width < 1) {
        return {};
    }
    for (auto& row : rows) {
        if (row.size() > width) {
            row.resize(width);
        }
    }
    SpreadsheetSheet::dropTrailingEmptyCells(rows);
    return rows;
}

// Holds the state of one cell between its start and end elements, and the grid built so far. The
// budget, shared strings and styles are held by reference and must outlive the handler.
class SheetHandler : public XmlStream::Handler {
  public:
    SheetHandler(const std::string& sheetName, KeptBytesBudget& budget,
                 const std::optional<SharedStrings>& shared, const std::optional<Styles>& styles,
                 ExcelDateSystem dateSystem)
        : m_budget(budget), m_shared(shared), m_styles(styles), m_dateSystem(dateSystem)
    {
        diagnostics.sheetName = sheetName;
    }

    Grid grid;
    bool hasCells = false;
    std::vector<std::string> mergedRanges;
    Diagnostics diagnostics;

    void start(std::string_view name, const XmlAttributes& attributes) override
    {
        if (name == "row") {
            const auto number = attributes["r"];
            const auto parsed = number ? Text::parseInteger(*number) : std::nullopt;
            // A row without a usable number follows the one before it: after row 5 comes row 6.
            m_rowNumber = parsed ? *parsed : m_rowNumber + 1;
            m_columnInRow = 0;
        } else if (name == "c") {
            // Everything a cell may leave out is reset here, or a cell without a value or type
            // would take over those of the cell before it.
            m_inCell = true;
            m_reference =
                attributes["r"] ? std::optional<std::string>(*attributes["r"]) : std::nullopt;
            m_type = attributes["t"] ? std::optional<std::string>(*attributes["t"]) : std::nullopt;
            const auto style = attributes["s"];
            m_style = style ? Text::parseInteger(*style) : std::nullopt;
            m_hasFormula = false;
            m_value.reset();
            m_inline.reset();
        } else if (m_inCell && name == "f") {
            // Only the presence of a formula matters; its text is not collected, because the text
            // method takes in values and inline strings alone.
            m_hasFormula = true;
        } else if (m_inCell && name == "v") {
            m_inValue = true;
            // Makes an empty string at once, so an empty value element differs from a missing one.
            m_value.emplace();
        } else if (m_inCell && name == "is") {
            m_inline.emplace();
        } else if (m_inline && name == "rPh") {
            // Phonetic runs give the reading of a text and are not part of it. While the depth is
            // above zero, the text method skips their characters.
            ++m_phoneticDepth;
        } else if (m_inline && name == "t") {
            m_inInlineText = true;
        } else if (name == "mergeCell") {
            if (const auto ref = attributes["ref"]) {
                mergedRanges.emplace_back(*ref);
            }
        }
    }

    void end(std::string_view name) override
    {
        if (name == "c" && m_inCell) {
            finishCell();
            m_inCell = false;
        } else if (name == "v") {
            m_inValue = false;
        } else if (name == "rPh" && m_phoneticDepth > 0) {
            // The start is counted only within an inline string, so an end from elsewhere must not
            // take the depth below zero.
            --m_phoneticDepth;
        } else if (name == "t") {
            // An inline string may consist of several text elements; each is appended in order, so
            // "Ab" and "c" give "Abc".
            if (m_inInlineText && m_inline) {
                *m_inline += spreadsheet::detail::decodedCellText(m_inlineText);
            }
            m_inlineText.clear();
            m_inInlineText = false;
        }
    }

    void text(std::string_view characters) override
    {
        // Appends, because the characters of one element may arrive over several calls.
        if (m_inValue && m_value) {
            m_value->append(characters);
        } else if (m_inInlineText && m_phoneticDepth == 0 && m_inline) {
            m_inlineText.append(characters);
        }
    }

  private:
    // The order of the tests matters: a formula comes before the type, and a date format before
    // the plain number, since such a date is stored as a number. If no date can be made of the
    // value, the later cases still apply.
    SpreadsheetCellValue cellValue(const std::string& reference)
    {
        if (m_hasFormula) {
            // A formula's number in a date format (=DATE(...), =A2+30) is a date as much as a
            // typed one; its serial number means nothing to a form.
            if ((!m_type || *m_type == "n") && isDate(m_type, m_style, m_styles)) {
                if (auto date = spreadsheet::detail::stableExcelDate(m_value, m_dateSystem)) {
                    return SpreadsheetCellValue::date(std::move(*date));
                }
            }
            // A formula with an empty value element is treated like one without any: it brings a
            // warning and an empty result.
            if (m_value && !m_value->empty()) {
                return SpreadsheetCellValue::cachedFormula(*m_value);
            }
            diagnostics.warn("This formula has no cached value. Open and save the workbook in "
                             "Excel or Numbers, then import it again.",
                             reference);
            return SpreadsheetCellValue::cachedFormula("");
        }
        // The type is tested before the style because isDate looks at the style whatever the type.
        // A shared string in a date format holds an index such as 7, which must not be turned into
        // a date.
        if ((!m_type || *m_type == "n" || *m_type == "d") && isDate(m_type, m_style, m_styles)) {
            if (auto date = spreadsheet::detail::stableExcelDate(m_value, m_dateSystem)) {
                return SpreadsheetCellValue::date(std::move(*date));
            }
        }
        const std::string raw = m_value.value_or("");
        const std::string type = m_type.value_or("");
        if (type == "b") {
            return SpreadsheetCellValue::boolean(m_value &&
                                                 (raw == "1" || Text::lowercased(raw) == "true"));
        }
        if (type == "d") {
            return SpreadsheetCellValue::date(raw);
        }
        if (type == "n") {
            return SpreadsheetCellValue::number(raw);
        }
        if (type == "s") {
            // The value is an index into the shared strings, so 3 means the fourth entry. An index
            // that cannot be read or lies outside the table leaves the raw value as text.
            const auto index = Text::parseInteger(raw);
            if (m_shared && index && *index >= 0 &&
                static_cast<std::size_t>(*index) < m_shared->size()) {
                return SpreadsheetCellValue::sharedText(
                    (*m_shared)[static_cast<std::size_t>(*index)]);
            }
            return SpreadsheetCellValue::text(raw);
        }
        if (type == "inlineStr") {
            return SpreadsheetCellValue::text(m_inline.value_or(""));
        }
        // A missing type and every type not handled above keep the raw value as text.
        return SpreadsheetCellValue::text(raw);
    }

    // Works out the place, applies the limits, then builds the value and grows the grid. A cell's
    // own reference wins over the position counted from the elements: "C7" gives column 3 and row
    // 7.
    void finishCell()
    {
        ++m_columnInRow;
        std::uint64_t row = 0;
        std::uint64_t column = 0;
        std::string letters;
        if (m_reference) {
            letters = Text::uppercased(spreadsheet::detail::columnLetters(*m_reference));
            column = spreadsheet::detail::columnIndex(letters);
            const auto number = rowNumber(*m_reference);
            row = number && *number > 0 ? static_cast<std::uint64_t>(*number) : 0;
        } else {
            // A cell without a reference takes its place in the row.
            row = m_rowNumber > 0 ? static_cast<std::uint64_t>(m_rowNumber) : 0;
            column = m_columnInRow;
            // The column was raised to at least 1 above, so taking 1 away for the index from 0
            // cannot wrap around.
            letters = spreadsheet::detail::columnName(static_cast<std::size_t>(column - 1));
        }
        if (row == 0 || column == 0) {
            return;
        }
        // The order counts: isPastRecordLimit also keeps the tally, so rows past the highest row
        // number never reach it, while a value in a column too far right still counts for its row.
        if (row > SpreadsheetLimits::maximumRowNumber || isPastRecordLimit(row)) {
            return;
        }
        const std::string reference = letters + std::to_string(row);
        if (column > SpreadsheetLimits::maximumColumns) {
            diagnostics.warn("Columns after " + std::to_string(SpreadsheetLimits::maximumColumns) +
                                 " were not imported.",
                             reference);
            return;
        }
        // Moves the counter to the actual column, so a cell without a reference after one in
        // column C lands in D.
        m_columnInRow = column;
        SpreadsheetCellValue value = cellValue(reference);
        const auto r = static_cast<std::size_t>(row - 1);
        const auto c = static_cast<std::size_t>(column - 1);
        // Every cell up to this one is kept, empty or not, with the slack of growing rows.
        const std::size_t newRows = grid.size() <= r ? r + 1 - grid.size() : 0;
        // With 2 rows in the grid, a cell at D5 has r = 4 and c = 3, which makes 3 new rows and 4
        // new cells; rows 3 and 4 stay without cells.
        const std::size_t rowCells = grid.size() <= r ? 0 : grid[r].size();
        const std::size_t newCells = rowCells <= c ? c + 1 - rowCells : 0;
        // Charged before the resizing below, so that the budget is asked before a single far-off
        // cell makes the grid grow.
        charge(m_budget,
               2 * (newRows * sizeof(grid[0]) + newCells * sizeof(value)) + value.payload.size());
        if (grid.size() <= r) {
            grid.resize(r + 1);
        }
        if (grid[r].size() <= c) {
            grid[r].resize(c + 1);
        }
        // A second cell with the same reference replaces the first, though both were charged.
        grid[r][c] = std::move(value);
        hasCells = true;
    }

    // Rows holding a value count against the limit: the header and the records under it (a title
    // row above the header is counted too, which only lowers the bound). Later rows are left out
    // and counted for one warning.
    bool isPastRecordLimit(std::uint64_t row)
    {
        // Blank text is no value, and neither is a formula without a cached result, so rows of
        // formatting alone do not use up the limit.
        const bool holdsValue =
            (m_value && !Text::isBlank(*m_value)) || (m_inline && !Text::isBlank(*m_inline));
        if (!m_firstLeftOutRow && holdsValue && row != m_lastValueRow) {
            // The extra 1 is for the header row. Were the maximum 3, four rows with values would
            // be kept, and a value in a fifth would set the first row left out.
            if (m_valueRows < SpreadsheetLimits::maximumRows + 1) {
                ++m_valueRows;
                m_lastValueRow = row;
                return false;
            }
            m_firstLeftOutRow = row;
        }
        // From the first row left out onwards, cells without a value are dropped as well. A row
        // with a lower number that arrives later is still taken.
        if (!m_firstLeftOutRow || row < *m_firstLeftOutRow) {
            return false;
        }
        // Counts a row once however many values it holds, given that the cells of a row arrive
        // together.
        if (holdsValue && row != m_lastLeftOutRow) {
            ++m_leftOutRecords;
            m_lastLeftOutRow = row;
        }
        return true;
    }

  public:
    // Once the worksheet was read: the records left out, in one warning.
    void warnOfLeftOutRecords()
    {
        // A count above zero means the first row left out has been set, so it can be read without
        // a test.
        if (m_leftOutRecords > 0) {
            diagnostics.list.push_back(
                {SpreadsheetDiagnosticSeverity::warning,
                 SpreadsheetLimits::recordsLeftOutSentence(m_leftOutRecords, *m_firstLeftOutRow),
                 diagnostics.sheetName, std::nullopt});
        }
    }

  private:
    std::size_t m_valueRows = 0;
    // Zero stands for no row yet, which cannot clash with a real one as rows start at 1.
    std::uint64_t m_lastValueRow = 0;
    std::optional<std::uint64_t> m_firstLeftOutRow;
    std::uint64_t m_lastLeftOutRow = 0;
    std::size_t m_leftOutRecords = 0;
    KeptBytesBudget& m_budget;
    const std::optional<SharedStrings>& m_shared;
    const std::optional<Styles>& m_styles;
    ExcelDateSystem m_dateSystem;
    long long m_rowNumber = 0;
    // The column last taken in the current row, counted from 1; zero before the first cell.
    std::uint64_t m_columnInRow = 0;
    bool m_inCell = false;
    bool m_inValue = false;
    bool m_inInlineText = false;
    int m_phoneticDepth = 0;
    bool m_hasFormula = false;
    std::optional<std::string> m_reference;
    std::optional<std::string> m_type;
    std::optional<long long> m_style;
    std::optional<std::string> m_value;
    std::optional<std::string> m_inline;
    std::string m_inlineText; // one <t> element's text, decoded whole at its end
};

// "A1:C3" gives "A1" and "C3"; a range lacking the colon or either end gives none.
std::optional<std::pair<std::string, std::string>> rangePieces(std::string_view range)
{
    const std::size_t colon = range.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == range.size()) {
        return std::nullopt;
    }
    return std::pair{std::string(range.substr(0, colon)), std::string(range.substr(colon + 1))};
}

// "A1:D1" gives false and "A1:D2" true. An end without a row number also gives false.
bool spansMultipleRows(std::string_view range)
{
    const auto pieces = rangePieces(range);
    if (!pieces) {
        return false;
    }
    const auto first = rowNumber(pieces->first);
    const auto last = rowNumber(pieces->second);
    return first && last && *first != *last;
}

} // namespace

std::pair<SpreadsheetSheet, std::vector<SpreadsheetImportDiagnostic>>
parseSheet(const Zip::Reader& reader, const Zip::Entry& entry, const std::string& name,
           const std::optional<SharedStrings>& shared, const std::optional<Styles>& styles,
           ExcelDateSystem dateSystem, KeptBytesBudget& budget)
{
    SheetHandler handler(name, budget, shared, styles, dateSystem);
    streamPart(reader, entry, handler, "The worksheet \"" + name + "\" could not be read.");
    // Both summaries need the finished stream, as their counts grow with each cell.
    handler.diagnostics.summariseRepeats();
    handler.warnOfLeftOutRecords();
    for (const std::string& range : handler.mergedRanges) {
        if (spansMultipleRows(range)) {
            handler.diagnostics.list.push_back(
                {SpreadsheetDiagnosticSeverity::warning,
                 "This worksheet contains merged multi-row titles. Select a simple unmerged header "
                 "row before generating forms.",
                 name, std::nullopt});
            // One warning is enough for the sheet, however many such ranges it has.
            break;
        }
    }
    SpreadsheetSheet sheet;
    sheet.id = name;
    sheet.name = name;
    // Set by the name alone; nothing here looks at the visibility stored in the workbook.
    sheet.isHidden = name == mappingSheetName;
    if (handler.hasCells) {
        sheet.rows = trimmedGrid(std::move(handler.grid));
    }
    // Moved only now, after the loop above has gone through the ranges.
    sheet.mergedRanges = std::move(handler.mergedRanges);
    return {std::move(sheet), std::move(handler.diagnostics.list)};
}

} // namespace orvane::XLSXWorkbookReader::detail
