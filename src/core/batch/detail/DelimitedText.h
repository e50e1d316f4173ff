#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The pieces of delimited-text reading, shared by the data table parser and the field value file
// import. Quotation marks are read as user-perceived characters: one that carries a combining mark
// is an ordinary character. The delimiter is split on by its bytes alone, whatever marks join it
// (other programs write a cell starting with a combining mark unquoted).
namespace orvane::batch::detail {

using Record = std::vector<std::string>;

// Tab when the first non-empty line holds more tabs than commas, else comma.
char32_t sniffDelimiter(std::string_view text);
// CR LF and lone CR become LF.
std::string normalizedLineBreaks(std::string_view text);
// Doubled quotation marks inside quotes stay quoted; the delimiter takes no part.
bool delimitedTextHasBalancedQuotes(std::string_view text);
// Cells exactly as they stood, quotation marks removed, not trimmed; CR LF, CR and LF end a
// record outside quotation marks and stay in the value inside them. A blank line gives a record
// of one empty cell; an unclosed quotation mark swallows the rest of the text into one cell.
// A cell written quoted (a quotation mark at its start, the value with its quotation marks
// doubled, a quotation mark followed by the delimiter, a line feed or the end) is read byte by
// byte, so that marks joined to its quotation marks or delimiter never hide them: every CSV the
// program writes reads back into the same cells.
// Every cell and record read is charged to one budget for the text (a ratio of its size, under
// the common absolute cap): a row of ten million delimiters is refused, not kept. Past the budget
// the reading stops with isOverBudget set.
struct ParsedRecords {
    std::vector<Record> records;
    bool endsInQuotes = false;
    bool isOverBudget = false;
};
ParsedRecords readRecords(std::string_view text, char32_t delimiter);
// Throws the batch error that refuses the text once it is over budget.
std::vector<Record> parseRecords(std::string_view text, char32_t delimiter,
                                 std::string_view sourceName);
// "The cells of <name> add up to more than … No data was imported."
[[noreturn]] void refuseOverBudget(std::string_view text, std::string_view sourceName);
bool isBlankRecord(const Record& record);
// Drops every U+FEFF from the first cell of the first record.
void removeByteOrderMarks(std::vector<Record>& records);

// Throws the batch error that refuses Markdown, prose and one long text column.
void validateTableShape(const std::vector<Record>& records, std::string_view sourceName);
bool firstRecordLooksLikeHeader(const std::vector<Record>& records);
std::vector<std::string> normalizedHeaders(const Record& first);
std::vector<std::string> generatedHeaders(std::int64_t count);

bool isDataLikeCell(std::string_view cell);
bool isHeaderLikeCell(std::string_view cell);
bool isMarkdownLikeLine(std::string_view line);
bool isPlainSentenceLikeLine(std::string_view line);

} // namespace orvane::batch::detail
