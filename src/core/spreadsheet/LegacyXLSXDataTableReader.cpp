#include "core/spreadsheet/LegacyXLSXDataTableReader.h"

#include <algorithm>
#include <memory>

#include "core/common/Error.h"
#include "core/common/KeptBytesBudget.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/common/XmlText.h"
#include "core/common/Zip.h"
#include "core/spreadsheet/SpreadsheetWorkbookModel.h"
#include "core/spreadsheet/detail/XlsxCells.h"

namespace orvane::LegacyXLSXDataTableReader {
namespace {

const Zip::Words zipWords{std::string(zipErrorDomain), "XLSX", "An"};

[[noreturn]] void xlsxError(const std::string& sentence)
{
    throw Error(std::string(errorDomain), 1, sentence);
}

// An element found by `elements`: all of it, and for a non-empty one what lies between its start
// tag and its end tag.
struct Element {
    std::string_view text;
    std::optional<std::string_view> content;
};

bool isWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The elements named `name` (ASCII case ignored) in one scan, as the lazy pattern
// "<name\b[\s\S]*?</name>" finds them: each ends at the first end tag after its start. With
// selfClosing, a start tag ending in "/>" is an element of its own. The next '>' and the next end
// tag are remembered, so a file of unclosed start tags is not searched again from each of them.
std::vector<Element> elements(std::string_view text, std::string_view name, bool selfClosing)
{
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    const std::string open = "<" + std::string(name);
    const std::string close = "</" + std::string(name) + ">";
    std::vector<Element> found;
    std::size_t nextClose = 0;
    std::size_t nextGreater = 0;
    const auto after = [&](std::size_t& memo, std::string_view needle, std::size_t from) {
        if (memo != std::string::npos && memo < from) {
            memo = lowered.find(needle, from);
        }
        return memo;
    };
    nextClose = lowered.find(close);
    nextGreater = lowered.find('>');
    std::size_t at = 0;
    while (true) {
        const std::size_t start = lowered.find(open, at);
        if (start == std::string::npos) {
            break;
        }
        const std::size_t nameEnd = start + open.size();
        if (nameEnd < lowered.size() && isWordByte(lowered[nameEnd])) {
            at = nameEnd;
            continue;
        }
        const std::size_t greater = after(nextGreater, ">", nameEnd);
        if (selfClosing && greater != std::string::npos && lowered[greater - 1] == '/') {
            found.push_back({text.substr(start, greater + 1 - start), std::nullopt});
            at = greater + 1;
            continue;
        }
        const std::size_t end = after(nextClose, close, nameEnd);
        if (end == std::string::npos) {
            if (!selfClosing || greater == std::string::npos) {
                break; // nothing later can end either
            }
            at = nameEnd;
            continue;
        }
        std::optional<std::string_view> content;
        if (greater != std::string::npos && greater < end) {
            content = text.substr(greater + 1, end - greater - 1);
        }
        found.push_back({text.substr(start, end + close.size() - start), content});
        at = end + close.size();
    }
    return found;
}

// The start tag only, so that attributes of nested elements are never taken for the cell's.
std::string_view startTag(std::string_view element)
{
    const std::size_t end = element.find('>');
    return end == std::string_view::npos ? element : element.substr(0, end + 1);
}

std::optional<std::string> attribute(std::string_view name, std::string_view element)
{
    const Regex attributePattern(R"(\b)" + std::string(name) + R"re(="([^"]*)")re",
                                 Regex::caseInsensitive);
    const auto match = attributePattern.firstMatch(startTag(element));
    if (!match || !match->groups.at(0)) {
        return std::nullopt;
    }
    return XmlText::unescaped(*match->groups.at(0));
}

std::string joinedRuns(std::string_view markup)
{
    std::string text;
    for (const Element& run : elements(markup, "t", true)) {
        if (run.content) {
            text += spreadsheet::detail::decodedCellText(XmlText::unescaped(*run.content));
        }
    }
    return text;
}

} // namespace

std::size_t columnIndexFromCellReference(std::string_view reference)
{
    std::uint64_t n = 0;
    for (char c : reference) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c < 'A' || c > 'Z') {
            break;
        }
        n = std::min<std::uint64_t>(n * 26 + static_cast<std::uint64_t>(c - 64), 1ULL << 40);
    }
    return n == 0 ? 0 : static_cast<std::size_t>(n - 1);
}

std::string firstWorksheetXML(const std::map<std::string, std::string>& entries)
{
    const auto first = entries.find("xl/worksheets/sheet1.xml");
    if (first != entries.end() && Text::isValidUtf8(first->second)) {
        return first->second;
    }
    // std::map orders names by bytes, so sheet10.xml comes before sheet2.xml.
    for (const auto& [name, bytes] : entries) {
        if (name.starts_with("xl/worksheets/") && name.ends_with(".xml")) {
            if (Text::isValidUtf8(bytes)) {
                return bytes;
            }
            break;
        }
    }
    xlsxError("The XLSX workbook does not contain a readable worksheet.");
}

SharedStrings parseSharedStrings(const std::optional<std::string>& bytes)
{
    SharedStrings strings;
    if (!bytes || !Text::isValidUtf8(*bytes)) {
        return strings;
    }
    for (const Element& item : elements(*bytes, "si", false)) {
        strings.push_back(std::make_shared<const std::string>(joinedRuns(item.text)));
    }
    return strings;
}

SpreadsheetCellValue cellValue(std::string_view cell, const SharedStrings& sharedStrings)
{
    const auto type = attribute("t", cell);
    if (type && *type == "inlineStr") {
        return SpreadsheetCellValue::text(joinedRuns(cell));
    }
    const auto values = elements(cell, "v", false);
    const std::string raw = !values.empty() && values.front().content
                                ? XmlText::unescaped(*values.front().content)
                                : std::string();
    if (type && *type == "s") {
        const auto index = Text::parseInteger(raw);
        if (index && *index >= 0 && static_cast<std::size_t>(*index) < sharedStrings.size()) {
            return SpreadsheetCellValue::sharedText(
                sharedStrings[static_cast<std::size_t>(*index)]);
        }
        return SpreadsheetCellValue::text(raw);
    }
    if (type && *type == "b") {
        return SpreadsheetCellValue::text(raw == "1" ? "TRUE" : "FALSE");
    }
    return SpreadsheetCellValue::text(raw);
}

namespace {

struct SheetRows {
    std::vector<std::vector<SpreadsheetCellValue>> rows;
    // Records past the limit, and the row the first of them was on.
    std::size_t leftOut = 0;
    std::uint64_t firstLeftOutRow = 0;
};

// The header and at most the limit of records after it: rows without a value are dropped.
SheetRows readSheetRows(std::string_view sheetXML, const SharedStrings& sharedStrings)
{
    SheetRows sheet;
    auto& rows = sheet.rows;
    std::uint64_t rowNumber = 0;
    for (const Element& rowMatch : elements(sheetXML, "row", false)) {
        const auto numbered = attribute("r", startTag(rowMatch.text));
        const auto parsed = numbered ? Text::parseInteger(*numbered) : std::nullopt;
        rowNumber = parsed && *parsed > 0 ? static_cast<std::uint64_t>(*parsed) : rowNumber + 1;
        if (rows.size() >= SpreadsheetLimits::maximumRows + 1) {
            const auto cells = elements(rowMatch.text, "c", true);
            if (std::any_of(cells.begin(), cells.end(), [&](const Element& cell) {
                    return !Text::isBlank(cellValue(cell.text, sharedStrings).textView());
                })) {
                sheet.firstLeftOutRow = sheet.leftOut == 0 ? rowNumber : sheet.firstLeftOutRow;
                ++sheet.leftOut;
            }
            continue;
        }
        std::vector<SpreadsheetCellValue> row;
        const auto cells = elements(rowMatch.text, "c", true);
        for (std::size_t j = 0; j < cells.size(); ++j) {
            const auto reference = attribute("r", cells[j].text);
            const std::size_t column = reference ? columnIndexFromCellReference(*reference) : j;
            if (column >= SpreadsheetLimits::maximumColumns) {
                continue;
            }
            if (row.size() <= column) {
                row.resize(column + 1);
            }
            row[column] = cellValue(cells[j].text, sharedStrings);
        }
        if (std::any_of(row.begin(), row.end(), [](const SpreadsheetCellValue& cell) {
                return !Text::isBlank(cell.textView());
            })) {
            rows.push_back(std::move(row));
        }
    }
    return sheet;
}

struct ListedSheet {
    std::string path;
    bool isHidden = false;
};

// The worksheets the workbook part lists, in its order, each at the part its relationship names;
// empty when there is no listing to read.
std::vector<ListedSheet> listedSheets(const std::map<std::string, std::string>& entries)
{
    const auto workbook = entries.find("xl/workbook.xml");
    const auto relationships = entries.find("xl/_rels/workbook.xml.rels");
    if (workbook == entries.end() || relationships == entries.end() ||
        !Text::isValidUtf8(workbook->second) || !Text::isValidUtf8(relationships->second)) {
        return {};
    }
    std::map<std::string, std::string> targets;
    for (const Element& relationship : elements(relationships->second, "relationship", true)) {
        const auto id = attribute("Id", relationship.text);
        const auto target = attribute("Target", relationship.text);
        if (id && target) {
            targets[*id] = target->starts_with('/') ? target->substr(1) : "xl/" + *target;
        }
    }
    std::vector<ListedSheet> sheets;
    for (const Element& sheet : elements(workbook->second, "sheet", true)) {
        const auto id = attribute("r:id", sheet.text);
        const auto target = id ? targets.find(*id) : targets.end();
        if (target != targets.end() && entries.contains(target->second)) {
            // "hidden" and "veryHidden" alike, as the workbook reader takes them.
            const auto state = attribute("state", sheet.text).value_or("visible");
            sheets.push_back({target->second, state != "visible"});
        }
    }
    return sheets;
}

// As the workbook reader picks a sheet when none is named: the first visible sheet with a row that
// holds a value, else the first hidden one (lookups and the program's own mapping sheet are
// hidden, so they are never taken over a visible sheet). Without a listing, the first worksheet
// part.
SheetRows chosenSheetRows(const std::map<std::string, std::string>& entries,
                          const SharedStrings& sharedStrings)
{
    const std::vector<ListedSheet> listing = listedSheets(entries);
    if (listing.empty()) {
        return readSheetRows(firstWorksheetXML(entries), sharedStrings);
    }
    std::optional<SheetRows> first;
    for (const bool hidden : {false, true}) {
        for (const ListedSheet& sheet : listing) {
            const std::string& bytes = entries.at(sheet.path);
            if (sheet.isHidden != hidden || !Text::isValidUtf8(bytes)) {
                continue;
            }
            SheetRows rows = readSheetRows(bytes, sharedStrings);
            if (!rows.rows.empty()) {
                return rows;
            }
            if (!first) {
                first = std::move(rows);
            }
        }
    }
    if (!first) {
        xlsxError("The XLSX workbook does not contain a readable worksheet.");
    }
    return std::move(*first);
}

} // namespace

std::vector<std::vector<SpreadsheetCellValue>> parseRows(std::string_view sheetXML,
                                                         const SharedStrings& sharedStrings)
{
    return readSheetRows(sheetXML, sharedStrings).rows;
}

BatchDataTable load(std::string_view archive, std::string sourceName)
{
    std::map<std::string, std::string> entries;
    // A checksum failure is damage, not a reason to read the damaged bytes.
    const Zip::Reader reader(archive, zipWords, Zip::Limits{.verifyCrc = true});
    // The main reader's budget, charged before each entry is inflated: the entry, the elements
    // cut from it and the texts taken from them (the reader stops an entry past its declared size).
    KeptBytesBudget budget(archive.size(), 64, 16'777'216);
    for (const Zip::Entry& entry : reader.entries()) {
        if (entry.uncompressedSize > KeptBytesBudget::absoluteCap ||
            !budget.tryCharge(3 * static_cast<std::size_t>(entry.uncompressedSize))) {
            xlsxError(budget.isCapped()
                          ? "The workbook's cells and text add up to more than " +
                                std::to_string(KeptBytesBudget::absoluteCap / 1'048'576) + " MB."
                          : std::string("The workbook's cells and text add up to more than 64 "
                                        "times its size."));
        }
        entries.insert_or_assign(entry.name, reader.read(entry));
    }
    const auto shared = entries.find("xl/sharedStrings.xml");
    const SharedStrings sharedStrings = parseSharedStrings(
        shared == entries.end() ? std::nullopt : std::optional<std::string>(shared->second));
    const SheetRows parsed = chosenSheetRows(entries, sharedStrings);
    const auto& rows = parsed.rows;
    if (rows.empty() || rows.front().empty()) {
        xlsxError("The XLSX workbook does not contain a header row.");
    }
    BatchDataTable table;
    table.sourceName = std::move(sourceName);
    for (const SpreadsheetCellValue& header : rows.front()) {
        table.headers.push_back(Text::trimmedOfWhiteSpaceAndLineBreaks(header.textView()));
    }
    const auto columns = std::make_shared<const BatchDataColumns>(table.headers);
    const SpreadsheetCellValue none;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        BatchDataRow& record = table.rows.emplace_back(columns);
        for (std::size_t i = 0; i < table.headers.size(); ++i) {
            spreadsheet::detail::setTrimmedCell(record, i, i < rows[r].size() ? rows[r][i] : none);
        }
    }
    if (parsed.leftOut > 0) {
        table.warnings.push_back(
            SpreadsheetLimits::recordsLeftOutSentence(parsed.leftOut, parsed.firstLeftOutRow));
    }
    return table;
}

} // namespace orvane::LegacyXLSXDataTableReader
