#include "core/exchange/detail/FieldDataReaders.h"

#include "core/common/Json.h"
#include "core/common/Text.h"
#include "core/exchange/PDFFieldDataExchangeError.h"

#include <algorithm>

namespace orvane::exchange::detail {

namespace {

const std::string missingColumns = "The CSV must contain field_id or field_name and value columns.";
const std::string notAnExport = "The JSON file is not a recognized field-data export.";

// The accepted shape is three levels deep; extra members may nest a little, never without bound.
constexpr std::size_t maximumJsonDepth = 64;

std::optional<std::size_t> columnNamed(const std::vector<std::string>& header,
                                       std::string_view name)
{
    const auto found = std::find(header.begin(), header.end(), name);
    if (found == header.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - header.begin());
}

std::optional<std::string> cellAt(const std::vector<std::string>& row,
                                  std::optional<std::size_t> column)
{
    if (!column || *column >= row.size()) {
        return std::nullopt;
    }
    return row[*column];
}

bool isNoneOrEmpty(const std::optional<std::string>& text)
{
    return !text || text->empty();
}

// A string or null; anything else rejects the file.
std::optional<std::string> optionalString(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_string()) {
        throw PDFFieldDataExchangeErrors::malformed(notAnExport);
    }
    return found->get<std::string>();
}

} // namespace

std::vector<std::vector<std::string>> parseCSVRows(std::string_view text, bool* endsInsideQuotes)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string cell;
    bool inQuotes = false;
    const auto finishRow = [&] {
        row.push_back(std::move(cell));
        cell.clear();
        if (std::any_of(row.begin(), row.end(), [](const auto& c) { return !c.empty(); })) {
            rows.push_back(std::move(row));
        }
        row.clear();
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // A quote flips the state wherever it stands, also inside a cell.
            if (inQuotes && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
        } else if (!inQuotes && c == ',') {
            row.push_back(std::move(cell));
            cell.clear();
        } else if (!inQuotes && (c == '\n' || c == '\r')) {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            finishRow();
        } else {
            cell += c;
        }
    }
    if (!row.empty() || !cell.empty()) {
        finishRow();
    }
    if (endsInsideQuotes != nullptr) {
        *endsInsideQuotes = inQuotes;
    }
    return rows;
}

std::vector<FieldDataEntry> parseCSV(std::string_view data)
{
    if (data.size() > maximumFieldDataFileBytes) {
        throw PDFFieldDataExchangeErrors::malformed("The CSV file must be smaller than 50 MB.");
    }
    if (!Text::isValidUtf8(data)) {
        throw PDFFieldDataExchangeErrors::malformed("The CSV file must use UTF-8 encoding.");
    }
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (data.starts_with(byteOrderMark)) {
        data.remove_prefix(byteOrderMark.size());
    }
    bool endsInsideQuotes = false;
    const auto rows = parseCSVRows(data, &endsInsideQuotes);
    if (endsInsideQuotes) {
        throw PDFFieldDataExchangeErrors::malformed(
            "The CSV file has a quoted value that is never closed.");
    }
    if (rows.empty()) {
        throw PDFFieldDataExchangeErrors::malformed(missingColumns);
    }

    std::vector<std::string> header;
    for (const auto& cell : rows.front()) {
        header.push_back(Text::lowercased(Text::trimmed(cell)));
    }
    const auto valueColumn = columnNamed(header, "value");
    const auto idColumn = columnNamed(header, "field_id");
    const auto nameColumn = columnNamed(header, "field_name");
    if (!valueColumn || (!idColumn && !nameColumn)) {
        throw PDFFieldDataExchangeErrors::malformed(missingColumns);
    }

    std::vector<FieldDataEntry> entries;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const auto& row = rows[r];
        auto value = cellAt(row, valueColumn);
        if (!value) {
            continue;
        }
        auto id = cellAt(row, idColumn);
        auto name = cellAt(row, nameColumn);
        if (isNoneOrEmpty(id) && isNoneOrEmpty(name)) {
            continue;
        }
        entries.push_back({std::move(id), std::move(name), std::move(*value)});
    }
    return entries;
}

JsonFieldData parseJSON(std::string_view data)
{
    if (data.size() > maximumFieldDataFileBytes) {
        throw PDFFieldDataExchangeErrors::malformed("The JSON file must be smaller than 50 MB.");
    }
    // The depth is checked on the bytes first: the parser's callback form rescans the enclosing
    // array after every element, which makes a million entries take minutes.
    if (JsonText::nestingDepth(data) > maximumJsonDepth) {
        throw PDFFieldDataExchangeErrors::malformed(notAnExport);
    }
    Json json;
    try {
        json = Json::parse(data.begin(), data.end());
    } catch (const Json::exception&) {
        throw PDFFieldDataExchangeErrors::malformed(notAnExport);
    }
    if (!json.is_object()) {
        throw PDFFieldDataExchangeErrors::malformed(notAnExport);
    }
    const auto fields = json.find("fields");
    if (fields == json.end() || !fields->is_array()) {
        throw PDFFieldDataExchangeErrors::malformed(notAnExport);
    }

    JsonFieldData result;
    result.formID = optionalString(json, "formID");
    for (const auto& element : *fields) {
        if (!element.is_object()) {
            throw PDFFieldDataExchangeErrors::malformed(notAnExport);
        }
        FieldDataEntry entry;
        entry.fieldID = optionalString(element, "fieldID");
        entry.fieldName = optionalString(element, "fieldName");
        entry.value = optionalString(element, "value").value_or("");
        result.entries.push_back(std::move(entry));
    }
    return result;
}

} // namespace orvane::exchange::detail
