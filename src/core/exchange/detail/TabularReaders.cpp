/*
 * Turns CSV and JSON bytes into FieldDataEntry lists, throwing on a bad file so that no partial
 * result gets out. Both readers check the size first and charge what they build to a budget based
 * on the input's length. parseCSV splits the text with parseCSVRows, takes the first kept row as
 * the header and looks up the other rows' cells by column. parseJSON goes over the text twice,
 * first through JsonCost to count and then to build the tree, from which optionalString reads the
 * members.
 */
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
    // The first match wins when a header repeats a column name.
    const auto found = std::find(header.begin(), header.end(), name);
    if (found == header.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - header.begin());
}

std::optional<std::string> cellAt(const std::vector<std::string>& row,
                                  std::optional<std::size_t> column)
{
    // A column the header lacks and a row too short to reach it both give none, which callers can
    // tell apart from an empty cell.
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

// Charges what the parsed document keeps: each value's record, each object's members and each
// string's text. Stops the parse once over budget.
class JsonCost final : public nlohmann::json_sax<Json> {
  public:
    explicit JsonCost(std::size_t fileBytes) : budget(fileBytes, "The JSON file") {}

    BuiltBytesBudget budget;
    bool isOverBudget = false;

    bool null() override { return kept(0); }
    bool boolean(bool) override { return kept(0); }
    bool number_integer(number_integer_t) override { return kept(0); }
    bool number_unsigned(number_unsigned_t) override { return kept(0); }
    bool number_float(number_float_t, const string_t&) override { return kept(0); }
    bool string(string_t& value) override { return kept(sizeof(string_t) + value.size()); }
    bool binary(binary_t& value) override { return kept(sizeof(binary_t) + value.size()); }
    // An object is a tree of members, each member a node holding its key and value.
    bool start_object(std::size_t) override { return kept(objectBytes); }
    bool key(string_t& value) override { return kept(memberBytes + value.size()); }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return kept(sizeof(Json::array_t)); }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        // Returning false makes sax_parse return false instead of throwing. isOverBudget stays
        // unset, so parseJSON reports a syntax error as an unrecognized file and not as one that
        // is too large.
        return false;
    }

  private:
    static constexpr std::size_t objectBytes = sizeof(Json::object_t);
    // For {"a":"xy"}, start_object charges a Json record plus objectBytes, key a record plus
    // memberBytes plus 1, and string a record plus sizeof(string_t) plus 2.
    static constexpr std::size_t memberBytes = 64 + sizeof(Json::object_t::key_type);

    // The value's own record in its container and what it holds besides.
    bool kept(std::size_t extra)
    {
        // Once a charge fails the flag stays set and nothing more is charged. The false result is
        // what makes the parser stop.
        isOverBudget = isOverBudget || !budget.tryCharge(sizeof(Json) + extra);
        return !isOverBudget;
    }
};

} // namespace

std::vector<std::vector<std::string>> parseCSVRows(std::string_view text, bool* endsInsideQuotes,
                                                   BuiltBytesBudget* budget)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string cell;
    bool inQuotes = false;
    // Every cell kept costs its record, empty or not: a row of ten million commas is refused.
    bool isOverBudget = false;
    const auto keepCell = [&] {
        isOverBudget = isOverBudget ||
                       (budget != nullptr && !budget->tryCharge(cell.size() + 2 * sizeof(cell)));
        row.push_back(std::move(cell));
        // A moved-from string has unspecified contents, so it must be cleared before the next cell
        // is collected.
        cell.clear();
    };
    const auto finishRow = [&] {
        keepCell();
        // A blank line arrives here as a row of one empty cell and is dropped, as is a line of
        // commas alone. Their cells have already been charged by keepCell, so dropped rows still
        // use up budget.
        if (std::any_of(row.begin(), row.end(), [](const auto& c) { return !c.empty(); })) {
            isOverBudget =
                isOverBudget || (budget != nullptr && !budget->tryCharge(2 * sizeof(row)));
            rows.push_back(std::move(row));
        }
        row.clear();
    };

    for (std::size_t i = 0; i < text.size() && !isOverBudget; ++i) {
        const char c = text[i];
        if (c == '"') {
            // A quote flips the state wherever it stands, also inside a cell.
            if (inQuotes && i + 1 < text.size() && text[i + 1] == '"') {
                // A doubled quote inside quotes stands for one quote character. The text "a ""b"",
                // c",d gives two cells, a "b", c and d, because the comma inside the quotes is
                // plain text.
                cell += '"';
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
        } else if (!inQuotes && c == ',') {
            keepCell();
        } else if (!inQuotes && (c == '\n' || c == '\r')) {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                // CR LF counts as one line end. Taken separately, the LF would end a row of one
                // empty cell, which would be dropped but still charged.
                ++i;
            }
            finishRow();
        } else {
            cell += c;
        }
    }
    // The flag can only be set when a budget was given, so the pointer is not null here.
    if (isOverBudget) {
        budget->refuse();
    }
    // Keeps a last line that has no line end. After a final line end both are empty and no row is
    // added, while a text ending in "a," still has "a" in the row and gets its empty second cell.
    if (!row.empty() || !cell.empty()) {
        finishRow();
        if (isOverBudget) {
            budget->refuse();
        }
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
    // Left in place, the mark would become part of the first header cell and could keep that
    // column from being found.
    if (data.starts_with(byteOrderMark)) {
        data.remove_prefix(byteOrderMark.size());
    }
    bool endsInsideQuotes = false;
    BuiltBytesBudget budget(data.size(), "The CSV file");
    const auto rows = parseCSVRows(data, &endsInsideQuotes, &budget);
    // This comes before the check for empty rows, so a file holding a single quote character gets
    // the sentence about the open quote.
    if (endsInsideQuotes) {
        throw PDFFieldDataExchangeErrors::malformed(
            "The CSV file has a quoted value that is never closed.");
    }
    if (rows.empty()) {
        throw PDFFieldDataExchangeErrors::malformed(missingColumns);
    }

    std::vector<std::string> header;
    for (const auto& cell : rows.front()) {
        // Only header cells are trimmed and lowercased, so " Value " still names the value column;
        // data cells keep their spaces and case.
        header.push_back(Text::lowercased(Text::trimmedOfWhiteSpaceAndLineBreaks(cell)));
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
        // With the header field_id,value the row "a," has an empty second cell and is kept with an
        // empty value, while the row "a" has no second cell and is skipped.
        if (!value) {
            continue;
        }
        auto id = cellAt(row, idColumn);
        auto name = cellAt(row, nameColumn);
        // One non-empty identifier is enough. An empty cell beside it is passed on as an empty
        // string, not as none, so users of the entry must expect both forms.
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
    // What the document would keep is counted event by event before it is built, so fifty
    // megabytes of empty objects are refused rather than turned into gigabytes.
    JsonCost cost(data.size());
    if (!Json::sax_parse(data.begin(), data.end(), &cost)) {
        // sax_parse returns false both for broken syntax and for a spent budget; the flag tells
        // which sentence to throw.
        if (cost.isOverBudget) {
            cost.budget.refuse();
        }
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
    // The array must be present but may be empty, which gives a result without entries.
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
        // A missing or null value becomes an empty string, whereas parseCSV skips a row without a
        // value cell. Elements with neither fieldID nor fieldName are also kept here, so callers
        // must handle entries that name no field.
        entry.value = optionalString(element, "value").value_or("");
        result.entries.push_back(std::move(entry));
    }
    return result;
}

} // namespace orvane::exchange::detail
