#include "core/spreadsheet/XLSXWorkbookReader.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>

#include <pugixml.hpp>

#include "core/common/FileIO.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/common/Zip.h"
#include "core/spreadsheet/XLSXWorkbookWriter.h"
#include "core/spreadsheet/detail/XlsxCells.h"
#include "core/spreadsheet/detail/XmlStream.h"

namespace orvane::XLSXWorkbookReader {

using spreadsheet::detail::ExcelDateSystem;
using spreadsheet::detail::XmlAttributes;
using spreadsheet::detail::XmlStream;

namespace {

namespace fs = std::filesystem;

constexpr std::string_view mappingSheetName = "_FormsMapping";
constexpr std::string_view fingerprintPrefix = "__ORVANE_DESK_EXAMPLE_FINGERPRINT__=";
constexpr std::size_t repeatedWarningCap = 100;

const Zip::Words zipWords{std::string(errorDomain), "XLSX", "An"};

[[noreturn]] void fail(const std::string& sentence)
{
    throw Error(std::string(errorDomain), 1, sentence);
}

[[noreturn]] void failArchive(const std::string& sentence)
{
    throw ArchiveFailure(std::string(errorDomain), 1, sentence);
}

std::string_view local(std::string_view name)
{
    return spreadsheet::detail::localName(name);
}

// A damaged or oversized entry is a failure of the archive, whatever the ZIP layer calls it.
template <typename Read> auto guarded(Read&& read)
{
    try {
        return read();
    } catch (const ArchiveFailure&) {
        throw;
    } catch (const Error& error) {
        throw ArchiveFailure(error.domain(), error.code(), error.what());
    }
}

// Streams one part through expat; a part that is not well-formed XML is an archive failure.
void streamPart(const Zip::Reader& reader, const Zip::Entry& entry, XmlStream::Handler& handler,
                const std::string& failureSentence)
{
    XmlStream stream(handler);
    guarded([&] {
        reader.read(entry, [&](std::string_view chunk) {
            if (!stream.feed(chunk)) {
                failArchive(failureSentence);
            }
        });
    });
    if (!stream.finish()) {
        failArchive(failureSentence);
    }
}

std::optional<pugi::xml_document> smallPart(const Zip::Reader& reader, std::string_view name)
{
    const Zip::Entry* entry = reader.find(name);
    if (entry == nullptr) {
        return std::nullopt;
    }
    const std::string bytes = guarded([&] { return reader.read(*entry); });
    pugi::xml_document document;
    // pugixml never loads a DTD or expands entities beyond the predefined five.
    if (!document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default,
                              pugi::encoding_utf8)) {
        return std::nullopt;
    }
    return document;
}

std::vector<pugi::xml_node> childrenNamed(const pugi::xml_node& parent, std::string_view name)
{
    std::vector<pugi::xml_node> found;
    for (const pugi::xml_node& child : parent.children()) {
        if (local(child.name()) == name) {
            found.push_back(child);
        }
    }
    return found;
}

pugi::xml_node firstChild(const pugi::xml_node& parent, std::string_view name)
{
    for (const pugi::xml_node& child : parent.children()) {
        if (local(child.name()) == name) {
            return child;
        }
    }
    return {};
}

std::optional<std::string> attribute(const pugi::xml_node& node, std::string_view name)
{
    for (const pugi::xml_attribute& attr : node.attributes()) {
        if (local(attr.name()) == name) {
            return std::string(attr.value());
        }
    }
    return std::nullopt;
}

struct Styles {
    std::vector<std::optional<long long>> cellFormatNumberFormats;
    std::map<long long, std::string> customFormats;
};

std::optional<Styles> readStyles(const Zip::Reader& reader)
{
    const auto document = smallPart(reader, "xl/styles.xml");
    if (!document) {
        return std::nullopt;
    }
    const pugi::xml_node root = document->document_element();
    Styles styles;
    for (const pugi::xml_node& format : childrenNamed(firstChild(root, "numFmts"), "numFmt")) {
        const auto id = attribute(format, "numFmtId");
        const auto code = attribute(format, "formatCode");
        const auto number = id ? Text::parseInteger(*id) : std::nullopt;
        if (number && code && !styles.customFormats.contains(*number)) {
            styles.customFormats.emplace(*number, *code);
        }
    }
    for (const pugi::xml_node& xf : childrenNamed(firstChild(root, "cellXfs"), "xf")) {
        const auto id = attribute(xf, "numFmtId");
        styles.cellFormatNumberFormats.push_back(id ? Text::parseInteger(*id) : std::nullopt);
    }
    return styles;
}

using SharedStrings = std::vector<std::shared_ptr<const std::string>>;

class SharedStringsHandler : public XmlStream::Handler {
  public:
    // Each string once, shared by every cell that shows it.
    std::vector<std::shared_ptr<const std::string>> strings;

    void start(std::string_view name, const XmlAttributes&) override
    {
        if (name == "si") {
            m_current.clear();
        } else if (name == "rPh") {
            ++m_phoneticDepth;
        } else if (name == "t") {
            m_inText = true;
        }
    }
    void end(std::string_view name) override
    {
        if (name == "si") {
            strings.push_back(std::make_shared<const std::string>(std::move(m_current)));
            m_current.clear();
        } else if (name == "rPh") {
            --m_phoneticDepth;
        } else if (name == "t") {
            m_inText = false;
            m_current += spreadsheet::detail::decodedCellText(m_text);
            m_text.clear();
        }
    }
    void text(std::string_view characters) override
    {
        if (m_inText && m_phoneticDepth == 0) {
            m_text.append(characters);
        }
    }

  private:
    std::string m_current;
    std::string m_text; // one <t> element's text, decoded whole at its end
    bool m_inText = false;
    int m_phoneticDepth = 0;
};

std::optional<SharedStrings> readSharedStrings(const Zip::Reader& reader, const std::string& path)
{
    const Zip::Entry* entry = reader.find(path);
    if (entry == nullptr) {
        return std::nullopt;
    }
    SharedStringsHandler handler;
    try {
        streamPart(reader, *entry, handler, "The shared strings could not be read.");
    } catch (const Error&) {
        return std::nullopt; // an unreadable table is treated as absent
    }
    return std::move(handler.strings);
}

ExcelDateSystem workbookDateSystem(const Zip::Reader& reader)
{
    const Zip::Entry* entry = reader.find("xl/workbook.xml");
    if (entry == nullptr) {
        return ExcelDateSystem::system1900;
    }
    const std::string text = guarded([&] { return reader.read(*entry); });
    if (!Text::isValidUtf8(text)) {
        return ExcelDateSystem::system1900;
    }
    // Each start tag is read up to its first '>' once; searching again from every "<workbookPr"
    // of a file without '>' would take quadratic time.
    static const Regex attribute(R"(\bdate1904\s*=\s*["'](?:1|true)["'])", Regex::caseInsensitive);
    std::string lowered = text;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    constexpr std::string_view open = "<workbookpr";
    for (std::size_t at = lowered.find(open); at != std::string::npos;) {
        const std::size_t nameEnd = at + open.size();
        const std::size_t end = lowered.find('>', nameEnd);
        const bool isTag = nameEnd >= lowered.size() ||
                           !std::isalnum(static_cast<unsigned char>(lowered[nameEnd]));
        if (isTag && attribute.search(std::string_view(text).substr(
                         nameEnd, (end == std::string::npos ? text.size() : end) - nameEnd))) {
            return ExcelDateSystem::system1904;
        }
        if (end == std::string::npos) {
            break;
        }
        at = lowered.find(open, end);
    }
    return ExcelDateSystem::system1900;
}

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
    static constexpr std::array<long long, 12> builtInDates = {14, 15, 16, 17, 18, 19,
                                                               20, 21, 22, 45, 46, 47};
    if (std::find(builtInDates.begin(), builtInDates.end(), *id) != builtInDates.end()) {
        return true;
    }
    const auto custom = styles->customFormats.find(*id);
    if (custom == styles->customFormats.end()) {
        return false;
    }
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
        if (++repeats[message] > repeatedWarningCap) {
            return;
        }
        list.push_back(
            {SpreadsheetDiagnosticSeverity::warning, message, sheetName, std::move(cellReference)});
    }
    // One sentence for every warning past the cap, in the order the warnings first came.
    void summariseRepeats()
    {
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
    while (!rows.empty() && std::all_of(rows.back().begin(), rows.back().end(), isBlank)) {
        rows.pop_back();
    }
    std::size_t width = 0;
    for (const auto& row : rows) {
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

class SheetHandler : public XmlStream::Handler {
  public:
    SheetHandler(const std::string& sheetName, const std::optional<SharedStrings>& shared,
                 const std::optional<Styles>& styles, ExcelDateSystem dateSystem)
        : m_shared(shared), m_styles(styles), m_dateSystem(dateSystem)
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
            m_rowNumber = parsed ? *parsed : m_rowNumber + 1;
            m_columnInRow = 0;
        } else if (name == "c") {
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
            m_hasFormula = true;
        } else if (m_inCell && name == "v") {
            m_inValue = true;
            m_value.emplace();
        } else if (m_inCell && name == "is") {
            m_inline.emplace();
        } else if (m_inline && name == "rPh") {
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
            --m_phoneticDepth;
        } else if (name == "t") {
            if (m_inInlineText && m_inline) {
                *m_inline += spreadsheet::detail::decodedCellText(m_inlineText);
            }
            m_inlineText.clear();
            m_inInlineText = false;
        }
    }

    void text(std::string_view characters) override
    {
        if (m_inValue && m_value) {
            m_value->append(characters);
        } else if (m_inInlineText && m_phoneticDepth == 0 && m_inline) {
            m_inlineText.append(characters);
        }
    }

  private:
    SpreadsheetCellValue cellValue(const std::string& reference)
    {
        if (m_hasFormula) {
            if (m_value && !m_value->empty()) {
                return SpreadsheetCellValue::cachedFormula(*m_value);
            }
            diagnostics.warn("This formula has no cached value. Open and save the workbook in "
                             "Excel or Numbers, then import it again.",
                             reference);
            return SpreadsheetCellValue::cachedFormula("");
        }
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
        return SpreadsheetCellValue::text(raw);
    }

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
            letters = spreadsheet::detail::columnName(static_cast<std::size_t>(column - 1));
        }
        if (row == 0 || column == 0) {
            return;
        }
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
        m_columnInRow = column;
        SpreadsheetCellValue value = cellValue(reference);
        const auto r = static_cast<std::size_t>(row - 1);
        const auto c = static_cast<std::size_t>(column - 1);
        if (grid.size() <= r) {
            grid.resize(r + 1);
        }
        if (grid[r].size() <= c) {
            grid[r].resize(c + 1);
        }
        grid[r][c] = std::move(value);
        hasCells = true;
    }

    // Rows holding a value count against the limit: the header and the records under it (a title
    // row above the header is counted too, which only lowers the bound). Later rows are left out
    // and counted for one warning.
    bool isPastRecordLimit(std::uint64_t row)
    {
        const bool holdsValue =
            (m_value && !Text::isBlank(*m_value)) || (m_inline && !Text::isBlank(*m_inline));
        if (!m_firstLeftOutRow && holdsValue && row != m_lastValueRow) {
            if (m_valueRows < SpreadsheetLimits::maximumRows + 1) {
                ++m_valueRows;
                m_lastValueRow = row;
                return false;
            }
            m_firstLeftOutRow = row;
        }
        if (!m_firstLeftOutRow || row < *m_firstLeftOutRow) {
            return false;
        }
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
        if (m_leftOutRecords > 0) {
            diagnostics.list.push_back(
                {SpreadsheetDiagnosticSeverity::warning,
                 SpreadsheetLimits::recordsLeftOutSentence(m_leftOutRecords, *m_firstLeftOutRow),
                 diagnostics.sheetName, std::nullopt});
        }
    }

  private:
    std::size_t m_valueRows = 0;
    std::uint64_t m_lastValueRow = 0;
    std::optional<std::uint64_t> m_firstLeftOutRow;
    std::uint64_t m_lastLeftOutRow = 0;
    std::size_t m_leftOutRecords = 0;
    const std::optional<SharedStrings>& m_shared;
    const std::optional<Styles>& m_styles;
    ExcelDateSystem m_dateSystem;
    long long m_rowNumber = 0;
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

std::optional<std::pair<std::string, std::string>> rangePieces(std::string_view range)
{
    const std::size_t colon = range.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == range.size()) {
        return std::nullopt;
    }
    return std::pair{std::string(range.substr(0, colon)), std::string(range.substr(colon + 1))};
}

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

std::pair<SpreadsheetSheet, std::vector<SpreadsheetImportDiagnostic>>
parseSheet(const Zip::Reader& reader, const Zip::Entry& entry, const std::string& name,
           const std::optional<SharedStrings>& shared, const std::optional<Styles>& styles,
           ExcelDateSystem dateSystem)
{
    SheetHandler handler(name, shared, styles, dateSystem);
    streamPart(reader, entry, handler, "The worksheet \"" + name + "\" could not be read.");
    handler.diagnostics.summariseRepeats();
    handler.warnOfLeftOutRecords();
    for (const std::string& range : handler.mergedRanges) {
        if (spansMultipleRows(range)) {
            handler.diagnostics.list.push_back(
                {SpreadsheetDiagnosticSeverity::warning,
                 "This worksheet contains merged multi-row titles. Select a simple unmerged header "
                 "row before generating forms.",
                 name, std::nullopt});
            break;
        }
    }
    SpreadsheetSheet sheet;
    sheet.id = name;
    sheet.name = name;
    sheet.isHidden = name == mappingSheetName;
    if (handler.hasCells) {
        sheet.rows = trimmedGrid(std::move(handler.grid));
    }
    sheet.mergedRanges = std::move(handler.mergedRanges);
    return {std::move(sheet), std::move(handler.diagnostics.list)};
}

std::string joinedCells(const SpreadsheetSheet& sheet)
{
    std::string text;
    bool first = true;
    for (const auto& row : sheet.rows) {
        for (const auto& cell : row) {
            if (!first) {
                text += '\n';
            }
            first = false;
            text += cell.stringValue();
        }
    }
    return text;
}

std::optional<std::string> mappingJSON(const SpreadsheetSheet& sheet)
{
    const std::string text = joinedCells(sheet);
    const std::size_t brace = text.find('{');
    if (brace == std::string::npos) {
        return std::nullopt;
    }
    std::string json = Text::trimmed(std::string_view(text).substr(brace));
    if (json.size() <= 1) {
        return std::nullopt;
    }
    return json;
}

std::optional<std::string> exampleFingerprint(const SpreadsheetSheet& sheet)
{
    for (const std::string& line : Text::split(joinedCells(sheet), '\n')) {
        if (!line.empty() && line.starts_with(fingerprintPrefix)) {
            return line.substr(fingerprintPrefix.size());
        }
    }
    return std::nullopt;
}

std::string partPath(std::string_view target)
{
    if (target.starts_with('/')) {
        return std::string(target.substr(1));
    }
    return "xl/" + std::string(target);
}

struct SheetListing {
    std::optional<std::string> name;
    std::string path;
};

std::vector<SheetListing> listSheets(const Zip::Reader& reader, std::string& sharedStringsPath)
{
    const auto workbook = smallPart(reader, "xl/workbook.xml");
    if (!workbook) {
        failArchive("The selected workbook could not be opened.");
    }
    std::map<std::string, std::string> targets;
    if (const auto rels = smallPart(reader, "xl/_rels/workbook.xml.rels")) {
        for (const pugi::xml_node& relationship :
             childrenNamed(rels->document_element(), "Relationship")) {
            const auto id = attribute(relationship, "Id");
            const auto target = attribute(relationship, "Target");
            const auto type = attribute(relationship, "Type").value_or("");
            if (id && target) {
                targets[*id] = partPath(*target);
            }
            if (target && type.ends_with("/sharedStrings")) {
                sharedStringsPath = partPath(*target);
            }
        }
    }
    std::vector<SheetListing> sheets;
    for (const pugi::xml_node& sheet :
         childrenNamed(firstChild(workbook->document_element(), "sheets"), "sheet")) {
        const auto id = attribute(sheet, "id");
        const auto target = id ? targets.find(*id) : targets.end();
        if (target == targets.end()) {
            failArchive("The selected workbook could not be opened.");
        }
        sheets.push_back({attribute(sheet, "name"), target->second});
    }
    return sheets;
}

} // namespace

std::optional<long long> rowNumber(std::string_view reference)
{
    std::size_t start = 0;
    while (start < reference.size() &&
           (reference[start] == '$' || (reference[start] >= 'A' && reference[start] <= 'Z') ||
            (reference[start] >= 'a' && reference[start] <= 'z'))) {
        ++start;
    }
    const std::string_view rest = reference.substr(start);
    if (rest.empty() ||
        !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return Text::parseInteger(rest);
}

std::string workbookBytes(const fs::path& url)
{
    std::error_code sizeError;
    const auto size = fs::file_size(url, sizeError);
    if (!sizeError && size > SpreadsheetLimits::maximumCompressedBytesMacOS) {
        fail("This workbook is too large to import. The limit is " +
             std::to_string(SpreadsheetLimits::maximumCompressedBytesMacOS / 1'048'576) + " MB.");
    }
    return FileIO::readFile(url, SpreadsheetLimits::maximumCompressedBytesMacOS);
}

SpreadsheetImportResult read(const fs::path& url)
{
    return read(workbookBytes(url), url.filename().string());
}

SpreadsheetImportResult read(std::string_view bytes, const std::string& sourceName)
{
    std::optional<Zip::Reader> reader;
    try {
        reader.emplace(bytes, zipWords, Zip::Limits{.verifyCrc = true});
    } catch (const Error&) {
        failArchive("The selected workbook could not be opened.");
    }
    if (reader->find("xl/workbook.xml") == nullptr) {
        failArchive("The selected workbook could not be opened.");
    }
    const ExcelDateSystem dateSystem = workbookDateSystem(*reader);
    std::string sharedStringsPath = "xl/sharedStrings.xml";
    const std::vector<SheetListing> listing = listSheets(*reader, sharedStringsPath);
    const auto shared = readSharedStrings(*reader, sharedStringsPath);
    std::optional<Styles> styles;
    try {
        styles = readStyles(*reader);
    } catch (const Error&) {
        styles.reset(); // unreadable styles are treated as absent
    }

    SpreadsheetImportResult result;
    result.workbook.sourceName = sourceName;
    for (std::size_t i = 0; i < listing.size(); ++i) {
        const std::string name = listing[i].name && !Text::trimmed(*listing[i].name).empty()
                                     ? *listing[i].name
                                     : "Sheet " + std::to_string(i + 1);
        const Zip::Entry* entry = reader->find(listing[i].path);
        if (entry == nullptr) {
            failArchive("The worksheet \"" + name + "\" could not be read.");
        }
        auto [sheet, diagnostics] = parseSheet(*reader, *entry, name, shared, styles, dateSystem);
        result.workbook.sheets.push_back(std::move(sheet));
        result.diagnostics.insert(result.diagnostics.end(),
                                  std::make_move_iterator(diagnostics.begin()),
                                  std::make_move_iterator(diagnostics.end()));
    }
    if (result.workbook.sheets.empty()) {
        fail("The XLSX workbook does not contain a readable worksheet.");
    }
    for (const auto& sheet : result.workbook.sheets) {
        if (sheet.name == mappingSheetName) {
            result.workbook.embeddedMappingJSON = mappingJSON(sheet);
            result.workbook.exampleRowFingerprint = exampleFingerprint(sheet);
            break;
        }
    }
    return result;
}

} // namespace orvane::XLSXWorkbookReader
