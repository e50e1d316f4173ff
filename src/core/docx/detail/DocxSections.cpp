#include "core/docx/detail/DocxSections.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/common/Text.h"
#include "core/common/XmlText.h"
#include "core/docx/detail/DocxMarkup.h"

namespace orvane::DocxFormEngine::detail {
namespace {

constexpr std::size_t longestHeading = 80; // graphemes; a longer line is prose, not a heading
constexpr int boldLineLevel = 10;          // below every styled heading level

struct Table {
    std::size_t start = 0;
    std::size_t end = 0;
    bool isOutermost = false;
};

// Tables in order of their start tags, each ending at its own end tag (tables nest in cells).
std::vector<Table> tableSpans(std::string_view document)
{
    static constexpr std::string_view closing = "</w:tbl>";
    std::vector<Table> tables;
    std::vector<std::size_t> open; // indices into tables
    std::size_t from = 0;
    while (true) {
        const std::size_t start = findStartTag(document, "<w:tbl", from);
        const std::size_t end = findIgnoringCase(document, closing, from);
        if (start == std::string_view::npos && end == std::string_view::npos) {
            break;
        }
        if (start < end) {
            open.push_back(tables.size());
            tables.push_back({start, std::string_view::npos, open.size() == 1});
            from = start + 1;
        } else {
            if (!open.empty()) {
                tables[open.back()].end = end + closing.size();
                open.pop_back();
            }
            from = end + closing.size();
        }
    }
    std::erase_if(tables, [](const Table& table) { return table.end == std::string_view::npos; });
    return tables;
}

bool isInsideAny(const std::vector<Table>& outermost, std::size_t offset)
{
    const auto after =
        std::upper_bound(outermost.begin(), outermost.end(), offset,
                         [](std::size_t at, const Table& table) { return at < table.start; });
    return after != outermost.begin() && offset < std::prev(after)->end;
}

// The innermost table holding the offset; tables are sorted by start.
std::optional<Table> enclosingTable(const std::vector<Table>& tables, std::size_t offset)
{
    auto at = std::upper_bound(tables.begin(), tables.end(), offset,
                               [](std::size_t o, const Table& table) { return o < table.start; });
    while (at != tables.begin()) {
        --at;
        if (offset < at->end) {
            return *at;
        }
        if (at->isOutermost) {
            break; // nothing before an outermost table that ended can hold the offset
        }
    }
    return std::nullopt;
}

// The line's text as Word shows it: its text elements joined as they stand (Word splits words
// over runs anywhere), trimmed.
std::string lineText(std::string_view markup)
{
    std::string text;
    for (const TextSpan& span : textSpans(markup)) {
        text += XmlText::unescaped(
            markup.substr(span.contentStart, span.contentEnd - span.contentStart));
    }
    return Text::trimmedOfWhiteSpaceAndLineBreaks(text);
}

bool isOn(std::optional<std::string> value)
{
    if (!value) {
        return true;
    }
    const std::string word = Text::lowercased(*value);
    return word != "0" && word != "false" && word != "off" && word != "none";
}

// A line that holds a place (a blank, a token, a control) is a label, never a heading.
bool holdsPlace(std::string_view markup, std::string_view text)
{
    return text.find("___") != std::string_view::npos || holdsToken(text) ||
           findStartTag(markup, "<w:sdt", 0) != std::string_view::npos;
}

// A short line whose every run of text is bold, and which holds no underlined or tabbed blank.
bool isBoldLine(std::string_view paragraph)
{
    bool hasText = false;
    for (const Span& span : elementSpans(paragraph, "w:r")) {
        const std::string_view run = paragraph.substr(span.offset, span.length);
        const std::size_t propertiesEnd = run.find("</w:rPr>");
        const std::string_view properties = propertiesEnd == std::string_view::npos
                                                ? std::string_view{}
                                                : run.substr(0, propertiesEnd);
        if (Text::isBlank(textContent(run))) {
            if (findStartTag(properties, "<w:u", 0) != std::string_view::npos ||
                findStartTag(run, "<w:tab", 0) != std::string_view::npos) {
                return false;
            }
            continue;
        }
        if (findStartTag(properties, "<w:b", 0) == std::string_view::npos ||
            !isOn(firstAttribute({"w:b"}, "w:val", properties))) {
            return false;
        }
        hasText = true;
    }
    return hasText;
}

// The heading level of a body paragraph: its heading style or outline level, else a bold line
// below every level; none for a paragraph that is no heading.
std::optional<int> headingLevel(std::string_view paragraph, std::string_view text)
{
    if (text.empty() || Text::graphemeCount(text) > longestHeading || holdsPlace(paragraph, text)) {
        return std::nullopt;
    }
    const std::size_t propertiesEnd = paragraph.find("</w:pPr>");
    const std::string_view properties = propertiesEnd == std::string_view::npos
                                            ? std::string_view{}
                                            : paragraph.substr(0, propertiesEnd);
    if (const auto style = firstAttribute({"w:pStyle"}, "w:val", properties)) {
        const std::string name = Text::lowercased(*style);
        if (name == "title" || name == "subtitle") {
            return std::nullopt; // the document's name, over every section
        }
        if (name.size() == 8 && name.starts_with("heading") && name[7] >= '1' && name[7] <= '9') {
            return name[7] - '0';
        }
    }
    if (const auto outline = firstAttribute({"w:outlineLvl"}, "w:val", properties)) {
        if (outline->size() == 1 && (*outline)[0] >= '0' && (*outline)[0] <= '8') {
            return (*outline)[0] - '0' + 1;
        }
    }
    return isBoldLine(paragraph) ? std::optional<int>(boldLineLevel) : std::nullopt;
}

struct Section {
    std::size_t end = 0; // where the heading ends; it governs what follows
    std::string text;
};

// The chain of body headings in force after each heading paragraph outside tables.
std::vector<Section> bodySections(std::string_view document, const std::vector<Table>& outermost)
{
    std::vector<Section> sections;
    std::vector<std::pair<int, std::string>> chain;
    for (const Span& span : elementSpans(document, "w:p")) {
        if (isInsideAny(outermost, span.offset)) {
            continue;
        }
        const std::string_view paragraph = document.substr(span.offset, span.length);
        std::string text = lineText(paragraph);
        const auto level = headingLevel(paragraph, text);
        if (!level) {
            continue;
        }
        while (!chain.empty() && chain.back().first >= *level) {
            chain.pop_back();
        }
        chain.emplace_back(*level, std::move(text));
        std::string joined;
        for (const auto& [chainLevel, heading] : chain) {
            joined += (joined.empty() ? "" : " / ") + heading;
        }
        sections.push_back({span.offset + span.length, std::move(joined)});
    }
    return sections;
}

struct HeadingRow {
    std::size_t offset = 0;
    std::size_t end = 0;
    Table table;
    std::string text;
};

// Rows of one cell of text alone ("Seller" across the table): each heads the rows below it.
std::vector<HeadingRow> headingRows(std::string_view document, const std::vector<Table>& tables)
{
    std::vector<HeadingRow> rows;
    if (tables.empty()) {
        return rows;
    }
    for (const Span& span : elementSpans(document, "w:tr")) {
        const std::string_view row = document.substr(span.offset, span.length);
        if (findStartTag(row, "<w:tbl", 0) != std::string_view::npos ||
            elementSpans(row, "w:tc").size() != 1) {
            continue;
        }
        std::string text = lineText(row);
        if (text.empty() || Text::graphemeCount(text) > longestHeading || holdsPlace(row, text)) {
            continue;
        }
        if (const auto table = enclosingTable(tables, span.offset)) {
            rows.push_back({span.offset, span.offset + span.length, *table, std::move(text)});
        }
    }
    return rows;
}

} // namespace

std::map<std::string, std::string>
sectionsByFieldID(std::string_view document, const std::map<std::string, DocxFieldAnchor>& anchors)
{
    const std::vector<Table> tables = tableSpans(document);
    std::vector<Table> outermost;
    std::copy_if(tables.begin(), tables.end(), std::back_inserter(outermost),
                 [](const Table& table) { return table.isOutermost; });
    const std::vector<Section> body = bodySections(document, outermost);
    const std::vector<HeadingRow> rows = headingRows(document, tables);
    std::map<std::string, std::string> sections;
    for (const auto& [id, anchor] : anchors) {
        const std::size_t place = anchor.offset;
        std::string text;
        const auto section =
            std::upper_bound(body.begin(), body.end(), place,
                             [](std::size_t at, const Section& s) { return at < s.end; });
        if (section != body.begin()) {
            text = std::prev(section)->text;
        }
        // The nearest heading row above the place in a table that holds it; a bounded look back,
        // so that a document of many tables stays linear.
        auto row = std::upper_bound(rows.begin(), rows.end(), place,
                                    [](std::size_t at, const HeadingRow& r) { return at < r.end; });
        for (int steps = 0; row != rows.begin() && steps < 32; ++steps) {
            --row;
            if (row->table.start <= place && place < row->table.end) {
                text += (text.empty() ? "" : " / ") + row->text;
                break;
            }
        }
        if (!text.empty()) {
            sections.emplace(id, std::move(text));
        }
    }
    return sections;
}

} // namespace orvane::DocxFormEngine::detail
