#include "core/spreadsheet/LegacyXLSXDataTableReader.h"

#include <algorithm>

#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/common/Zip.h"
#include "core/spreadsheet/SpreadsheetWorkbookModel.h"

namespace orvane::LegacyXLSXDataTableReader {
namespace {

const Zip::Words zipWords{std::string(zipErrorDomain), "XLSX", "An"};

[[noreturn]] void xlsxError(const std::string& sentence)
{
    throw Error(std::string(errorDomain), 1, sentence);
}

const Regex& pattern(std::string_view text)
{
    // The five patterns of this reader, compiled once.
    static const Regex rows(R"(<row\b[\s\S]*?</row>)", Regex::caseInsensitive);
    // A self-closing cell (a styled empty cell) is a cell of its own, never the start of the next.
    static const Regex cells(R"(<c\b[^>]*/>|<c\b[\s\S]*?</c>)", Regex::caseInsensitive);
    static const Regex value(R"(<v\b[^>]*>([\s\S]*?)</v>)", Regex::caseInsensitive);
    static const Regex runs(R"(<t\b[^>]*/>|<t\b[^>]*>([\s\S]*?)</t>)", Regex::caseInsensitive);
    static const Regex items(R"(<si\b[\s\S]*?</si>)", Regex::caseInsensitive);
    if (text == "row") {
        return rows;
    }
    if (text == "c") {
        return cells;
    }
    if (text == "v") {
        return value;
    }
    if (text == "t") {
        return runs;
    }
    return items;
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
    return unescapeXML(*match->groups.at(0));
}

std::string joinedRuns(std::string_view markup)
{
    std::string text;
    for (const Regex::Match& run : pattern("t").allMatches(markup)) {
        if (run.groups.at(0)) {
            text += unescapeXML(*run.groups.at(0));
        }
    }
    return text;
}

std::string replaceEvery(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(from, start);
        if (found == std::string_view::npos) {
            out.append(text.substr(start));
            return out;
        }
        out.append(text.substr(start, found - start));
        out.append(to);
        start = found + from.size();
    }
}

} // namespace

std::string unescapeXML(std::string_view text)
{
    if (text.find('&') == std::string_view::npos) {
        return std::string(text);
    }
    std::string out = replaceEvery(text, "&lt;", "<");
    out = replaceEvery(out, "&gt;", ">");
    out = replaceEvery(out, "&quot;", "\"");
    out = replaceEvery(out, "&apos;", "'");
    return replaceEvery(out, "&amp;", "&");
}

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

std::vector<std::string> parseSharedStrings(const std::optional<std::string>& bytes)
{
    std::vector<std::string> strings;
    if (!bytes || !Text::isValidUtf8(*bytes)) {
        return strings;
    }
    for (const Regex::Match& item : pattern("si").allMatches(*bytes)) {
        strings.push_back(joinedRuns(item.text));
    }
    return strings;
}

std::string cellValue(std::string_view cell, const std::vector<std::string>& sharedStrings)
{
    const auto type = attribute("t", cell);
    if (type && *type == "inlineStr") {
        return joinedRuns(cell);
    }
    const auto value = pattern("v").firstMatch(cell);
    const std::string raw =
        value && value->groups.at(0) ? unescapeXML(*value->groups.at(0)) : std::string();
    if (type && *type == "s") {
        const auto index = Text::parseInteger(raw);
        if (index && *index >= 0 && static_cast<std::size_t>(*index) < sharedStrings.size()) {
            return sharedStrings[static_cast<std::size_t>(*index)];
        }
        return raw;
    }
    if (type && *type == "b") {
        return raw == "1" ? "TRUE" : "FALSE";
    }
    return raw;
}

std::vector<std::vector<std::string>> parseRows(std::string_view sheetXML,
                                                const std::vector<std::string>& sharedStrings)
{
    std::vector<std::vector<std::string>> rows;
    for (const Regex::Match& rowMatch : pattern("row").allMatches(sheetXML)) {
        if (rows.size() >= SpreadsheetLimits::maximumRows) {
            break;
        }
        std::vector<std::string> row;
        const auto cells = pattern("c").allMatches(rowMatch.text);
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
        if (std::any_of(row.begin(), row.end(),
                        [](const std::string& cell) { return !Text::trimmed(cell).empty(); })) {
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

BatchDataTable load(std::string_view archive, std::string sourceName)
{
    std::map<std::string, std::string> entries;
    for (Zip::Record& record : Zip::readAll(archive, zipWords)) {
        entries.insert_or_assign(std::move(record.name), std::move(record.data));
    }
    const auto shared = entries.find("xl/sharedStrings.xml");
    const std::vector<std::string> sharedStrings = parseSharedStrings(
        shared == entries.end() ? std::nullopt : std::optional<std::string>(shared->second));
    const std::string sheet = firstWorksheetXML(entries);
    const auto rows = parseRows(sheet, sharedStrings);
    if (rows.empty() || rows.front().empty()) {
        xlsxError("The XLSX workbook does not contain a header row.");
    }
    BatchDataTable table;
    table.sourceName = std::move(sourceName);
    for (const std::string& header : rows.front()) {
        table.headers.push_back(Text::trimmed(header));
    }
    for (std::size_t r = 1; r < rows.size(); ++r) {
        std::map<std::string, std::string> record;
        for (std::size_t i = 0; i < table.headers.size(); ++i) {
            record[table.headers[i]] = i < rows[r].size() ? Text::trimmed(rows[r][i]) : "";
        }
        table.rows.push_back(std::move(record));
    }
    return table;
}

BatchDataTable load(const std::filesystem::path& url)
{
    const std::string bytes = FileIO::readFile(url, SpreadsheetLimits::maximumCompressedBytesMacOS);
    return load(bytes, url.filename().string());
}

} // namespace orvane::LegacyXLSXDataTableReader
