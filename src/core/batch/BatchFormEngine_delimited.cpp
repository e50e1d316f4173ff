/*
 * Turns delimited text into a table of headers and rows, and refuses input that reads as prose or
 * Markdown. parseDelimitedText drives the work: readRecords splits the text under a memory budget,
 * blank records and byte order marks are dropped, the shape is judged, and the first record either
 * supplies the column names or counts as data. The order matters, because each later step takes
 * the first remaining record as the top of the table and rows are built only once all widths
 * agree. The same cell classifiers serve both the shape check and the header decision. Refusals
 * are thrown as batch errors, so a caller gets a whole table or none.
 */
#include "core/batch/BatchFormEngine.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include "core/batch/detail/DelimitedText.h"
#include "core/batchdata/BatchError.h"
#include "core/common/KeptBytesBudget.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"

namespace orvane {

namespace batch::detail {

namespace {

// The cast matters where char is signed: a byte such as 0xC3 would otherwise be negative and
// compare as below 0x80.
bool isAscii(char c)
{
    return static_cast<unsigned char>(c) < 0x80;
}

std::string utf8(char32_t scalar)
{
    return Text::fromScalars(std::u32string(1, scalar));
}

// Decides whether a special character at a byte range stands alone as a user-perceived
// character. Between ASCII neighbours it always does (CR LF is gone by now), so ICU is consulted
// only next to non-ASCII text.
class CharacterBoundaries {
  public:
    // Keeps only a view, so the text must outlive this object.
    explicit CharacterBoundaries(std::string_view text) : m_text(text) {}
    ~CharacterBoundaries()
    {
        // Stays null when no special character had a non-ASCII neighbour, as ICU is opened on
        // first need.
        if (m_utext != nullptr) {
            utext_close(m_utext);
        }
    }
    // The UText is owned here, so a copy would close it a second time.
    CharacterBoundaries(const CharacterBoundaries&) = delete;
    CharacterBoundaries& operator=(const CharacterBoundaries&) = delete;

    // Takes byte offsets and requires a character boundary at both edges. For a quotation mark
    // followed by U+0301 (bytes CC 81), the next byte is not ASCII, ICU finds no boundary at
    // `end`, and the mark counts as ordinary text.
    bool standsAlone(std::size_t begin, std::size_t end)
    {
        const bool asciiBefore = begin == 0 || isAscii(m_text[begin - 1]);
        const bool asciiAfter = end >= m_text.size() || isAscii(m_text[end]);
        if (asciiBefore && asciiAfter) {
            return true;
        }
        // Without a usable iterator the character counts as standing alone, so parsing goes on by
        // bytes instead of failing.
        if (!iterator()) {
            return true;
        }
        return m_iterator->isBoundary(static_cast<int32_t>(begin)) != 0 &&
               m_iterator->isBoundary(static_cast<int32_t>(end)) != 0;
    }

  private:
    // Builds the ICU iterator on the first call that needs it and reuses it afterwards. Opening
    // the text as UTF-8 makes ICU's native indexes byte offsets, which is why standsAlone can pass
    // its arguments straight on.
    bool iterator()
    {
        if (m_iterator) {
            return true;
        }
        UErrorCode status = U_ZERO_ERROR;
        m_utext =
            utext_openUTF8(nullptr, m_text.data(), static_cast<int64_t>(m_text.size()), &status);
        m_iterator.reset(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // ICU calls do nothing once the status holds a failure, so one check after both calls
        // covers them.
        if (U_FAILURE(status) || !m_iterator) {
            m_iterator.reset();
            return false;
        }
        m_iterator->setText(m_utext, status);
        return U_SUCCESS(status);
    }

    std::string_view m_text;
    UText* m_utext = nullptr;
    std::unique_ptr<icu::BreakIterator> m_iterator;
};

bool isNewlineScalar(char32_t c)
{
    return c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

// Compiled once; Regex is safe to share between threads.
struct Patterns {
    // Digits without grouping may number at most three before the decimals: "$1,234.50" matches,
    // "1234" does not and is left to the digit count in isDataLikeCell.
    Regex amount{R"(^\$?\d{1,3}(,\d{3})*(\.\d+)?$)"};
    // Checks the shape only, not the calendar: "2024-01-31" and "1/2/24" match, and so does
    // "99/99/9999".
    Regex date{R"(^\d{1,4}[-/]\d{1,2}[-/]\d{1,4}$)"};
    // Needs at least seven digits, spaces, brackets, dots or hyphens after an optional plus, so
    // "555-0100" matches.
    Regex phone{R"(^\+?[\d\s().-]{7,}$)"};
    // The white space after the marker is required, so "-5" is not taken for a list item.
    Regex bullet{R"(^[-*+]\s+\S+)"};
    Regex numberedItem{R"(^\d+\.\s+\S+)"};
    Regex tableRow{R"(^\|.*\|$)"};
};

const Patterns& patterns()
{
    // A function-local static is initialised once, on first use, even when several threads arrive
    // together.
    static const Patterns compiled;
    return compiled;
}

std::size_t ceilingOf(double value)
{
    return static_cast<std::size_t>(std::ceil(value));
}

} // namespace

// Judges by the first line that is not empty. Tabs must outnumber commas to win, so a tie, or a
// line with neither, gives a comma: "a\tb,c\td" has two tabs and one comma and gives a tab.
char32_t sniffDelimiter(std::string_view text)
{
    const std::u32string scalars = Text::scalars(text);
    std::size_t begin = 0;
    // Without this skip, text starting with an empty line would end the count at once and always
    // give a comma.
    while (begin < scalars.size() && isNewlineScalar(scalars[begin])) {
        ++begin;
    }
    std::size_t tabs = 0;
    std::size_t commas = 0;
    for (std::size_t i = begin; i < scalars.size() && !isNewlineScalar(scalars[i]); ++i) {
        tabs += scalars[i] == U'\t' ? 1u : 0u;
        commas += scalars[i] == U',' ? 1u : 0u;
    }
    return tabs > commas ? U'\t' : U',';
}

// Turns CR LF and lone CR into LF, so "a\r\nb\rc" becomes "a\nb\nc". The result is never longer
// than the input, so the reserved size is enough.
std::string normalizedLineBreaks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool delimitedTextHasBalancedQuotes(std::string_view raw)
{
    // Must come before the boundary checks, which assume CR LF is gone, and must be declared
    // before `boundaries`, which keeps a view of it.
    const std::string text = normalizedLineBreaks(raw);
    CharacterBoundaries boundaries(text);
    bool inQuotes = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '"' || !boundaries.standsAlone(i, i + 1)) {
            continue;
        }
        // Inside quotes a doubled mark is one literal mark and leaves the state as it is. In
        // "a""b" the first mark opens, the pair is skipped and the last one closes, so the text is
        // balanced.
        if (inQuotes && i + 1 < text.size() && text[i + 1] == '"' &&
            boundaries.standsAlone(i + 1, i + 2)) {
            ++i;
            continue;
        }
        inQuotes = !inQuotes;
    }
    return !inQuotes;
}

namespace {

// The value of a cell written quoted that starts at `begin`, and where it ends (after its closing
// quotation mark); none when the text there is not such a cell. Scans only to the next single
// quotation mark, so trying it at every cell keeps reading linear.
std::optional<std::pair<std::string, std::size_t>>
writtenQuotedCell(std::string_view text, std::size_t begin, std::string_view delimiter)
{
    // `begin` must be the offset of the opening mark. Marks are compared as plain bytes here,
    // without asking for character boundaries.
    std::string value;
    for (std::size_t i = begin + 1; i < text.size(); ++i) {
        if (text[i] != '"') {
            value.push_back(text[i]);
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
            value.push_back('"');
            ++i;
        } else {
            const std::size_t after = i + 1;
            // The closing mark counts only when the cell really ends there. For "a"b the next byte
            // is b, so the attempt is given up and readRecords reads the cell byte by byte.
            if (after == text.size() || text[after] == '\n' || text[after] == '\r' ||
                text.compare(after, delimiter.size(), delimiter) == 0) {
                return std::pair{std::move(value), after};
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

// The cells of a table may keep this many times the text's size, plus an allowance: a cell of one
// character and its delimiter keep about thirty times their bytes, so real tables fit; the
// absolute cap bounds the large ones.
constexpr std::size_t keptBytesPerTextByte = 64;
constexpr std::size_t keptBytesAllowance = 1'048'576;

// Passes on only the records; whether the text ended inside quotes is dropped, so a caller that
// needs to know must use readRecords.
std::vector<Record> parseRecords(std::string_view raw, char32_t delimiter,
                                 std::string_view sourceName)
{
    ParsedRecords parsed = readRecords(raw, delimiter);
    if (parsed.isOverBudget) {
        refuseOverBudget(raw, sourceName);
    }
    // A member of a local is not moved implicitly on return, so without std::move all the records
    // would be copied.
    return std::move(parsed.records);
}

// Never returns normally. It rebuilds the budget from the same three values readRecords uses, so
// the message names the limit that applied; callers must therefore pass the same text.
void refuseOverBudget(std::string_view text, std::string_view sourceName)
{
    const KeptBytesBudget budget(text.size(), keptBytesPerTextByte, keptBytesAllowance);
    const std::string limit =
        budget.isCapped() ? std::to_string(KeptBytesBudget::absoluteCap / 1'048'576) + " MB"
                          : std::to_string(keptBytesPerTextByte) + " times the file\u2019s size";
    throw batchError("The cells of " + std::string(sourceName) + " add up to more than " + limit +
                     ". No data was imported.");
}

// Reads the text in one pass, with `cell` and `record` holding what is still open. `inQuotes`
// suspends delimiters and line breaks, so a,"b,c" followed by a line break and d gives the records
// [a] [b,c] and [d]. The text must outlive the call only, since cells are copied out.
ParsedRecords readRecords(std::string_view text, char32_t delimiter)
{
    // Line ends are read where they stand: a CR LF inside a quoted cell is part of its value.
    const std::string delimiterBytes = utf8(delimiter);
    CharacterBoundaries boundaries(text);
    std::vector<Record> records;
    Record record;
    std::string cell;
    bool inQuotes = false;
    bool atCellStart = true;
    KeptBytesBudget budget(text.size(), keptBytesPerTextByte, keptBytesAllowance);
    bool isOverBudget = false;
    // Each cell costs its record, empty or not; each record its slot.
    const auto keepCell = [&] {
        // Once the budget is exceeded the flag stays set and no further charge is made; the loop
        // condition then ends the reading.
        isOverBudget = isOverBudget || !budget.tryChargeText(cell.size());
        record.push_back(std::move(cell));
        // A moved-from string has an unspecified value, so it must be cleared before the next cell
        // is collected.
        cell.clear();
    };
    const auto keepRecord = [&] {
        isOverBudget = isOverBudget || !budget.tryChargeItem(sizeof(Record));
        records.push_back(std::move(record));
        record.clear();
    };
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && !isOverBudget) {
        const char c = text[i];
        // Reads and clears the flag in one step, so only the first byte of a cell sees it set. The
        // branches that end a cell set it again.
        const bool cellStart = std::exchange(atCellStart, false);
        if (cellStart && c == '"') {
            // Tried before the boundary check below, so a quoted cell whose value starts with a
            // combining mark is still read as quoted. On success `i` rests on the delimiter, line
            // break or end of text, and the next turn closes the cell.
            if (auto written = writtenQuotedCell(text, i, delimiterBytes)) {
                cell = std::move(written->first);
                i = written->second;
                continue;
            }
        }
        // Reached for marks inside a cell or when the whole-cell attempt failed. A mark may switch
        // quoting anywhere, so ab"c,d"e becomes the single cell abc,de.
        if (c == '"' && boundaries.standsAlone(i, i + 1)) {
            if (!inQuotes) {
                inQuotes = true;
                ++i;
            } else if (i + 1 < n && text[i + 1] == '"' && boundaries.standsAlone(i + 1, i + 2)) {
                cell.push_back('"');
                i += 2;
            } else {
                inQuotes = false;
                ++i;
            }
            continue;
        }
        // The delimiter's bytes end a cell even where a mark of the next cell (or a prepended
        // mark ending this one) joins them into one character: other programs write such cells
        // unquoted.
        if (!inQuotes && text.compare(i, delimiterBytes.size(), delimiterBytes) == 0) {
            keepCell();
            i += delimiterBytes.size();
            atCellStart = true;
            continue;
        }
        if (!inQuotes && (c == '\n' || c == '\r')) {
            keepCell();
            keepRecord();
            // Both bytes of CR LF are consumed together; otherwise the LF would add an extra empty
            // record.
            const bool crlf = c == '\r' && i + 1 < n && text[i + 1] == '\n';
            i += crlf ? 2u : 1u;
            atCellStart = true;
            continue;
        }
        // Copying single bytes keeps multi-byte characters whole, since no byte of a UTF-8
        // sequence equals an ASCII mark or line break.
        cell.push_back(c);
        ++i;
    }
    // What was read so far is discarded, so no caller can mistake a partial result for the whole
    // table.
    if (isOverBudget) {
        return {{}, false, true};
    }
    // Closes a last line that has no line break. After "a,b\n" both are empty and nothing is
    // added, while "a," still has an open record and gains its empty second cell.
    if (!cell.empty() || !record.empty()) {
        keepCell();
        keepRecord();
    }
    // Keeping the last cell and record can itself exceed the budget after the loop has ended,
    // hence the second check.
    if (isOverBudget) {
        return {{}, false, true};
    }
    return {std::move(records), inQuotes, false};
}

// A record without cells counts as blank too, as does one holding only delimiters, such as ",,".
bool isBlankRecord(const Record& record)
{
    return std::all_of(record.begin(), record.end(),
                       [](const std::string& cell) { return Text::isBlank(cell); });
}

void removeByteOrderMarks(std::vector<Record>& records)
{
    if (records.empty() || records.front().empty()) {
        return;
    }
    std::string& first = records.front().front();
    static constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    // Removes the mark wherever it stands in the first cell, not just at its start. The search
    // resumes at the same offset because the following bytes have moved up to it.
    for (auto at = first.find(byteOrderMark); at != std::string::npos;
         at = first.find(byteOrderMark, at)) {
        first.erase(at, byteOrderMark.size());
    }
}

bool isDataLikeCell(std::string_view raw)
{
    const std::string cell = Text::trimmedOfWhiteSpaceAndLineBreaks(raw);
    if (cell.empty()) {
        return false;
    }
    if (cell.find('@') != std::string::npos || patterns().amount.search(cell) ||
        patterns().date.search(cell) || patterns().phone.search(cell)) {
        return true;
    }
    std::size_t letters = 0;
    std::size_t numbers = 0;
    for (const std::string& character : Text::graphemes(cell)) {
        letters += Text::isLetter(character) ? 1u : 0u;
        numbers += Text::isNumber(character) ? 1u : 0u;
    }
    // Otherwise digits must at least equal letters: "A1" (one each) is data-like, "Address 2"
    // (seven letters, one digit) is not.
    return numbers > 0 && letters <= numbers;
}

// Accepts short labels of letters, marks, digits, white space and a few signs. "First name
// (legal)" passes; "Name:" fails on the colon, and a label broken over two lines fails on the line
// break.
bool isHeaderLikeCell(std::string_view raw)
{
    const std::string cell = Text::trimmedOfWhiteSpaceAndLineBreaks(raw);
    if (cell.empty() || Text::graphemeCount(cell) > 48 || isDataLikeCell(cell)) {
        return false;
    }
    static constexpr std::u32string_view punctuation = U"_-.#/()";
    for (const char32_t scalar : Text::scalars(cell)) {
        const std::string one = utf8(scalar);
        const bool allowed = Text::isLetter(one) || Text::isMark(one) || Text::isNumber(one) ||
                             scalar == U'\t' ||
                             (Text::isWhitespace(one) && !isNewlineScalar(scalar)) ||
                             punctuation.find(scalar) != std::u32string_view::npos;
        if (!allowed) {
            return false;
        }
    }
    return true;
}

// Whether the line holds "[text](target)", both parts non-empty. One scan: a start that fails
// fails for every '[' before the same ']', so the search goes on after that ']' (the pattern,
// tried again from each '[', took quadratic time on a line of brackets).
bool hasMarkdownLink(std::string_view line)
{
    std::size_t at = line.find('[');
    while (at != std::string_view::npos) {
        const std::size_t close = line.find(']', at + 1);
        if (close == std::string_view::npos) {
            return false;
        }
        if (close > at + 1 && close + 1 < line.size() && line[close + 1] == '(') {
            const std::size_t end = line.find(')', close + 2);
            if (end == std::string_view::npos) {
                return false;
            }
            if (end > close + 2) {
                return true;
            }
        }
        at = line.find('[', close + 1);
    }
    return false;
}

bool isMarkdownLikeLine(std::string_view raw)
{
    const std::string line = Text::trimmedOfWhiteSpaceAndLineBreaks(raw);
    if (line.empty()) {
        return false;
    }
    // The hash needs no space after it, so "#12" counts as Markdown as well.
    return line.starts_with("#") || line.starts_with("```") || line.starts_with(">") ||
           patterns().bullet.search(line) || patterns().numberedItem.search(line) ||
           patterns().tableRow.search(line) || hasMarkdownLink(line);
}

// Requires 24 characters and five words, then either a sentence mark anywhere or 20 letters. "Call
// the office before noon" has 27 characters, five words and 23 letters, so it qualifies without a
// full stop.
bool isPlainSentenceLikeLine(std::string_view raw)
{
    const std::string line = Text::trimmedOfWhiteSpaceAndLineBreaks(raw);
    if (Text::graphemeCount(line) < 24 || isDataLikeCell(line) || isMarkdownLikeLine(line)) {
        return false;
    }
    std::size_t words = 0;
    bool inWord = false;
    for (const char32_t scalar : Text::scalars(line)) {
        const bool separator =
            scalar == U',' || scalar == U';' || scalar == U':' || Text::isWhitespace(utf8(scalar));
        // A word is counted at its first character only, so a run of separators such as ", " does
        // not add any.
        if (!separator && !inWord) {
            ++words;
        }
        inWord = !separator;
    }
    if (words < 5) {
        return false;
    }
    if (line.find_first_of(".!?") != std::string::npos) {
        return true;
    }
    std::size_t letters = 0;
    for (const std::string& character : Text::graphemes(line)) {
        letters += Text::isLetter(character) ? 1u : 0u;
    }
    return letters > 19;
}

// Returns quietly for a plausible table and throws otherwise. The text heuristics below apply only
// when no record has more than one cell.
void validateTableShape(const std::vector<Record>& records, std::string_view sourceName)
{
    std::vector<const Record*> kept;
    for (const Record& record : records) {
        if (!isBlankRecord(record)) {
            kept.push_back(&record);
        }
    }
    if (kept.empty()) {
        return;
    }
    std::size_t widest = 0;
    for (const Record* record : kept) {
        widest = std::max(widest, record->size());
    }
    const std::string extension =
        Text::lowercased(std::filesystem::path(std::string(sourceName)).extension().string());
    // Refused by name, however many columns were found; the extension is lowercased first, so
    // "NOTES.MD" is caught too.
    if (extension == ".md" || extension == ".markdown") {
        throw batchError("This looks like a Markdown document. Import a CSV, TSV, TXT, or XLSX "
                         "data table instead.");
    }
    // One record with two cells is enough to pass here; uneven widths are left to
    // parseDelimitedText.
    if (widest > 1) {
        return;
    }
    std::vector<std::string> lines;
    for (const Record* record : kept) {
        lines.push_back(Text::trimmedOfWhiteSpaceAndLineBreaks(record->empty() ? std::string_view()
                                                                               : record->front()));
    }
    const std::size_t n = lines.size();
    // Three lines or fewer are too little to tell a short list from prose.
    if (n <= 3) {
        return;
    }
    std::size_t markdown = 0;
    std::size_t longLines = 0;
    std::size_t sentences = 0;
    std::size_t headerLike = 0;
    std::size_t dataLike = 0;
    for (const std::string& line : lines) {
        markdown += isMarkdownLikeLine(line) ? 1u : 0u;
        longLines += Text::graphemeCount(line) > 120 ? 1u : 0u;
        sentences += isPlainSentenceLikeLine(line) ? 1u : 0u;
        headerLike += isHeaderLikeCell(line) ? 1u : 0u;
        dataLike += isDataLikeCell(line) ? 1u : 0u;
    }
    // The floors govern short files and the shares long ones: 4 lines need 2 long lines or 3
    // sentences, 50 lines need 10 or 25. Two Markdown lines suffice at any length.
    if (markdown >= 2 || longLines >= std::max<std::size_t>(2, n / 5) ||
        sentences >= std::max<std::size_t>(3, n / 2)) {
        throw batchError("This looks like a Markdown or plain-text document, not a data table. "
                         "Import CSV/TSV/TXT with multiple columns, XLSX, or Field Value Files.");
    }
    // Spares long single-column lists whose entries look like labels or data: with 40 lines, 10
    // header-like ones are enough to pass, and so are 3 data-like ones.
    if (n >= 25 && dataLike <= 2 && headerLike < n / 4) {
        throw batchError("The selected file was parsed as one long text column. Import a "
                         "delimited data table with separate columns, or use Field Value Files.");
    }
}

// Decides in stages: enough data-like cells rule a header out, enough header-like cells confirm
// it, and only an undecided record is compared with those after it. Empty cells are left out of
// the shares.
bool firstRecordLooksLikeHeader(const std::vector<Record>& records)
{
    if (records.empty()) {
        return false;
    }
    std::vector<std::string> cells;
    for (const std::string& cell : records.front()) {
        if (auto value = Text::trimmedOfWhiteSpaceAndLineBreaks(cell); !value.empty()) {
            cells.push_back(std::move(value));
        }
    }
    if (cells.empty()) {
        return false;
    }
    const double m = static_cast<double>(cells.size());
    const auto dataLike = static_cast<std::size_t>(
        std::count_if(cells.begin(), cells.end(), [](const auto& c) { return isDataLikeCell(c); }));
    // With five filled cells, two data-like ones rule out a header here, and three header-like
    // ones confirm it below. The floor of one keeps a single cell decidable.
    if (dataLike >= std::max<std::size_t>(1, ceilingOf(0.4 * m))) {
        return false;
    }
    const auto headerLike = static_cast<std::size_t>(std::count_if(
        cells.begin(), cells.end(), [](const auto& c) { return isHeaderLikeCell(c); }));
    if (headerLike >= std::max<std::size_t>(1, ceilingOf(0.6 * m))) {
        return true;
    }
    if (records.size() == 1) {
        return false;
    }
    // Compares with up to three following records of the same width. "Name:" and "Age:" are
    // neither data-like nor header-like, but a next record of "Ann" and "34" has one data-like
    // cell, and 0 < 1 makes the first a header.
    std::size_t retained = 0;
    std::size_t laterDataLike = 0;
    for (std::size_t i = 1; i < records.size() && i <= 3; ++i) {
        if (records[i].size() != records.front().size()) {
            continue;
        }
        ++retained;
        for (const std::string& cell : records[i]) {
            laterDataLike += isDataLikeCell(cell) ? 1u : 0u;
        }
    }
    return retained > 0 && dataLike < laterDataLike;
}

// Returns one unique, non-empty name per cell, so the header count equals the record's width.
// Names differing only in case are distinct.
std::vector<std::string> normalizedHeaders(const Record& first)
{
    std::vector<std::string> headers;
    std::set<std::string> seen;
    // The next suffix to try for each name, so that many equal names are numbered in one pass.
    std::map<std::string, int> nextSuffix;
    for (std::size_t i = 0; i < first.size(); ++i) {
        std::string base = BatchFormEngine::cellFromSpreadsheetSafe(
            Text::trimmedOfWhiteSpaceAndLineBreaks(first[i]));
        if (base.empty()) {
            // Positions count from 1, and the generated name still goes through the duplicate
            // check below.
            base = "Column " + std::to_string(i + 1);
        }
        std::string name = base;
        if (seen.contains(name)) {
            int& suffix = nextSuffix.try_emplace(base, 2).first->second;
            // Skips numbers already taken by real headers: "Name 2", "Name", "Name" becomes "Name
            // 2", "Name", "Name 3".
            do {
                name = base + " " + std::to_string(suffix++);
            } while (seen.contains(name));
        }
        seen.insert(name);
        headers.push_back(std::move(name));
    }
    return headers;
}

std::vector<std::string> generatedHeaders(std::int64_t count)
{
    std::vector<std::string> headers;
    // Gives at least one header, even for a count of zero or less.
    for (std::int64_t i = 1; i <= std::max<std::int64_t>(1, count); ++i) {
        headers.push_back("Column " + std::to_string(i));
    }
    return headers;
}

} // namespace batch::detail

namespace BatchFormEngine {

BatchDataTable parseDelimitedText(std::string_view text, std::string_view sourceName,
                                  char32_t delimiter)
{
    using namespace batch::detail;
    ParsedRecords parsed = readRecords(text, delimiter);
    if (parsed.isOverBudget) {
        refuseOverBudget(text, sourceName);
    }
    // Checked before the records are used, because an open quote takes the following delimiters
    // and lines into one cell.
    if (parsed.endsInQuotes) {
        throw batchError(std::string(sourceName) +
                         " contains an unclosed quoted value. Check quotation marks and export "
                         "the file again as CSV or TSV.");
    }
    std::vector<Record> records = std::move(parsed.records);
    // Must precede the header decision, or an empty line at the top would be taken as the first
    // record.
    std::erase_if(records, isBlankRecord);
    if (records.empty()) {
        throw batchError("The data file does not contain a header row.");
    }
    // Left in place, the mark would become part of the first column's name.
    removeByteOrderMarks(records);
    validateTableShape(records, sourceName);

    BatchDataTable table;
    table.sourceName = std::string(sourceName);
    std::size_t firstData = 0;
    if (firstRecordLooksLikeHeader(records)) {
        table.headers = normalizedHeaders(records.front());
        firstData = 1;
    } else {
        table.headers = generatedHeaders(static_cast<std::int64_t>(records.front().size()));
    }
    // Either branch gives as many headers as the first record has cells, as a kept record has at
    // least one. Its width is therefore the one every later record must match.
    const std::size_t width = table.headers.size();
    for (std::size_t i = firstData; i < records.size(); ++i) {
        // All widths are checked before any row is built, and the column loop below indexes each
        // record up to `width` on the strength of it.
        if (records[i].size() != width) {
            throw batchError(std::string(sourceName) + " has inconsistent columns on row " +
                             std::to_string(i + 1) + ": expected " + std::to_string(width) +
                             ", found " + std::to_string(records[i].size()) +
                             ". No data was imported; check for a missing delimiter, an extra "
                             "delimiter, or an unclosed quoted value.");
        }
    }
    // One shared column set is handed to each row, so the names are not repeated per row.
    const auto columns = std::make_shared<const BatchDataColumns>(table.headers);
    table.rows.reserve(records.size() - firstData);
    for (std::size_t i = firstData; i < records.size(); ++i) {
        BatchDataRow& row = table.rows.emplace_back(columns);
        // Adds up the untrimmed sizes as an estimate, so that the row can set its space aside
        // before the values arrive.
        std::size_t bytes = 0;
        for (const std::string& cell : records[i]) {
            bytes += cell.size();
        }
        row.reserve(bytes);
        for (std::size_t column = 0; column < width; ++column) {
            // Our own tables neutralise cells a spreadsheet would run; the value comes back.
            row.set(column, cellFromSpreadsheetSafe(
                                Text::trimmedOfWhiteSpaceAndLineBreaks(records[i][column])));
        }
        // Each record goes as soon as its row exists, so a large file is never held twice.
        Record().swap(records[i]);
    }
    return table;
}

} // namespace BatchFormEngine

} // namespace orvane
