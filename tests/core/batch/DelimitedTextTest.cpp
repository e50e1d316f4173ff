/*
 * Pins down how delimited text turns into headers and rows, and which text is refused as not being
 * a table. The larger tests go through BatchFormEngine::parseDelimitedText, which splits records,
 * drops blank ones, settles the headers and rejects prose or uneven rows. The smaller ones call
 * the helpers in batch::detail directly: delimiter sniffing, record splitting, header detection,
 * cell and line classification, and header naming. The last two use large inputs to guard running
 * time and memory.
 */
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/batch/BatchFormEngine.h"
#include "core/batch/detail/DelimitedText.h"
#include "core/common/Error.h"

namespace orvane {
namespace {

using namespace std::string_literals;
using batch::detail::Record;

// One input with its full expected outcome. When error is set, headers and rows stay empty and are
// not looked at; when it is empty, the text must parse and match both.
struct ParseCase {
    std::string_view name;
    std::string text;
    std::string sourceName;
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows; // cells in header order
    std::string error;                          // empty when the text parses
};

TEST(BatchDelimitedText, ParsesOrRefusesTables)
{
    // Two cases share this sentence, although in the second one the wide line is the fourth line
    // of the text. The row number therefore counts the records left after blank lines are dropped,
    // with the header as row 1.
    const std::string widthError = "data.csv has inconsistent columns on row 2: expected 2, found "
                                   "3. No data was imported; check for a missing delimiter, an "
                                   "extra delimiter, or an unclosed quoted value.";
    const std::string noHeader = "The data file does not contain a header row.";
    // Repeated names take the first free number. In "A,A,A 2" the second A becomes "A 2", so the
    // real "A 2" must give way and becomes "A 2 2". An empty name is filled from its position, as
    // in "Column 3". A quotation mark inside a cell also opens a quoted stretch: x"a,b"y reads as
    // xa,by, while the one in 5" tall never closes and refuses the whole text.
    const ParseCase cases[] = {
        {"header and rows",
         "name,email\nAda,ada@example.com\n",
         "data.csv",
         {"name", "email"},
         {{"Ada", "ada@example.com"}},
         ""},
        {"header only", "name,email", "data.csv", {"name", "email"}, {}, ""},
        {"no header", "12,34", "data.csv", {"Column 1", "Column 2"}, {{"12", "34"}}, ""},
        {"too wide", "a,b\n1,2,3", "data.csv", {}, {}, widthError},
        {"too wide after a blank line", "a,b\n\n  \n1,2,3", "data.csv", {}, {}, widthError},
        {"repeated and empty header names",
         "Name,Name,\n1,2,3",
         "data.csv",
         {"Name", "Name 2", "Column 3"},
         {{"1", "2", "3"}},
         ""},
        {"repeated suffixed names",
         "A,A,A 2\nx,y,z",
         "data.csv",
         {"A", "A 2", "A 2 2"},
         {{"x", "y", "z"}},
         ""},
        {"empty file", "", "data.csv", {}, {}, noHeader},
        {"blank lines only", " \n\t\n\r\n", "data.csv", {}, {}, noHeader},
        {"quoted delimiters, breaks and quotes",
         "name,note\r\nAda,\"a, \"\"b\"\"\r\nc\"\r\nBo,\"d\ne\rf\"\r\n",
         "data.csv",
         {"name", "note"},
         {{"Ada", "a, \"b\"\r\nc"}, {"Bo", "d\ne\rf"}},
         ""},
        {"quoted cell ending at a lone CR",
         "name,note\rAda,\"x\r\ny\"\rBo,z",
         "data.csv",
         {"name", "note"},
         {{"Ada", "x\r\ny"}, {"Bo", "z"}},
         ""},
        {"quote inside a cell",
         "name,note\nAda,x\"a,b\"y\n",
         "data.csv",
         {"name", "note"},
         {{"Ada", "xa,by"}},
         ""},
        {"lone quotation mark",
         "name,note\nAda,5\" tall\n",
         "data.csv",
         {},
         {},
         "data.csv contains an unclosed quoted value. Check quotation marks and export the file "
         "again as CSV or TSV."},
        {"lone CR line ends",
         "name,city\rAda,Paris\r",
         "data.csv",
         {"name", "city"},
         {{"Ada", "Paris"}},
         ""},
        {"cells are trimmed",
         "name,city\n  Ada \u00A0, Paris\n",
         "data.csv",
         {"name", "city"},
         {{"Ada", "Paris"}},
         ""},
        {"byte-order mark dropped",
         "\xEF\xBB\xBFname,city\nAda,Paris",
         "data.csv",
         {"name", "city"},
         {{"Ada", "Paris"}},
         ""},
        {"markdown by name",
         "a,b\n1,2",
         "notes.md",
         {},
         {},
         "This looks like a Markdown document. Import a CSV, TSV, TXT, or XLSX data table "
         "instead."},
        {"quote with a combining mark is text",
         "name,note\nAda,\"\u0301x\n",
         "data.csv",
         {"name", "note"},
         {{"Ada", "\"\u0301x"}},
         ""},
        // Marks that join the delimiter to a neighbour in one character never hide it.
        {"unquoted cell starting with a combining mark",
         "name,note\nx,\xcc\x81lead\n",
         "data.csv",
         {"name", "note"},
         {{"x", "\xcc\x81lead"}},
         ""},
        {"unquoted cell ending with a prepended mark",
         "name,note\ntail\xd8\x80,x\n",
         "data.csv",
         {"name", "note"},
         {{"tail\xd8\x80", "x"}},
         ""},
        {"unquoted cell starting with a spacing mark",
         "name,note\nx,\xe0\xa4\x83spacing\n",
         "data.csv",
         {"name", "note"},
         {{"x", "\xe0\xa4\x83spacing"}},
         ""},
        {"comma with a combining mark still delimits",
         "name\nA,\u0301B\nC\nD\n",
         "data.csv",
         {},
         {},
         "data.csv has inconsistent columns on row 2: expected 1, found 2. No data was imported; "
         "check for a missing delimiter, an extra delimiter, or an unclosed quoted value."},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const BatchDataTable table =
                BatchFormEngine::parseDelimitedText(c.text, c.sourceName, U',');
            // A case that parses when it should be refused ends the whole test here, so later
            // cases do not run.
            ASSERT_TRUE(c.error.empty()) << "parsed although it should fail";
            EXPECT_EQ(table.sourceName, c.sourceName);
            EXPECT_EQ(table.headers, c.headers);
            // The row count must match before the loops below index the rows.
            ASSERT_EQ(table.rows.size(), c.rows.size());
            for (std::size_t r = 0; r < c.rows.size(); ++r) {
                for (std::size_t h = 0; h < c.headers.size(); ++h) {
                    // Cells are looked up by header name and not by position, which also proves
                    // that a renamed header such as "Name 2" leads to its own column.
                    EXPECT_EQ(table.rows[r].at(c.headers[h]), c.rows[r][h]);
                }
            }
        } catch (const Error& error) {
            // A case that should parse but throws lands here too, and fails because its expected
            // error is empty.
            EXPECT_EQ(error.what(), c.error);
            EXPECT_EQ(error.domain(), "OrvaneAIForms.BatchFormEngine");
            EXPECT_EQ(error.code(), 1);
        }
    }
}

// Builds a single-column text with a line break after each item, the last included. That final
// break adds no record, as the count of 29 below shows.
std::string lines(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items) {
        text += item + "\n";
    }
    return text;
}

TEST(BatchDelimitedText, RefusesProseAndAcceptsListsOfNames)
{
    std::vector<std::string> names;
    std::vector<std::string> prose;
    std::vector<std::string> words;
    for (int i = 0; i < 30; ++i) {
        // Letters repeat after 26, so the last four names equal the first four. Of the 30 lines
        // one serves as the header and 29 stay as rows, which also shows that equal rows are not
        // merged.
        names.push_back("Person Number" + std::string(1, static_cast<char>('A' + i % 26)));
        prose.push_back("This sentence number " + std::to_string(i) +
                        " explains the form in plain words.");
        // Each line is one unbroken word of 144 or 145 characters without a space or comma, so it
        // is refused for its length and not for reading like sentences.
        words.push_back("lorem-ipsum-dolor-sit-amet-consectetur-adipiscing-elit-sed-do-" +
                        std::to_string(i) + "-" + std::string(80, 'x'));
    }
    EXPECT_EQ(BatchFormEngine::parseDelimitedText(lines(names), "names.txt", U',').rowCount(), 29);
    try {
        BatchFormEngine::parseDelimitedText(lines(prose), "story.txt", U',');
        FAIL() << "prose was accepted";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(),
                     "This looks like a Markdown or plain-text document, not a data table. Import "
                     "CSV/TSV/TXT with multiple columns, XLSX, or Field Value Files.");
    }
    try {
        BatchFormEngine::parseDelimitedText(lines(words), "blob.txt", U',');
        FAIL() << "one long text column was accepted";
    } catch (const Error& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("This looks like a Markdown"))
            << error.what();
    }
    // These three lines pass, yet the same three followed by a plain line are refused below. The
    // number of lines matters, and not only the share that looks like Markdown, so very short
    // lists get the benefit of the doubt.
    const std::vector<std::string> fewLines = {"# Title", "- item one", "- item two"};
    EXPECT_NO_THROW(BatchFormEngine::parseDelimitedText(lines(fewLines), "short.txt", U','));
    const std::vector<std::string> markdown = {"# Title", "- item one", "- item two", "plain"};
    EXPECT_THROW(BatchFormEngine::parseDelimitedText(lines(markdown), "notes.txt", U','), Error);
}

// These lines are short and do not read as sentences or Markdown, so they get past the checks of
// the test above and reach a later one with a sentence of its own. The semicolon and colon in each
// line set them apart from the accepted list of names.
TEST(BatchDelimitedText, RefusesOneLongColumnOfUnremarkableLines)
{
    std::vector<std::string> column;
    for (int i = 0; i < 30; ++i) {
        column.push_back("word; and more: stuff " +
                         std::string(1, static_cast<char>('a' + i % 26)));
    }
    try {
        BatchFormEngine::parseDelimitedText(lines(column), "list.txt", U',');
        FAIL() << "accepted";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(),
                     "The selected file was parsed as one long text column. Import a delimited "
                     "data table with separate columns, or use Field Value Files.");
    }
}

TEST(BatchDelimitedText, SniffsTabsOnlyWhenTheyOutnumberCommas)
{
    using batch::detail::sniffDelimiter;
    // Only the first line that is not blank counts here: it has two tabs against one comma. Over
    // the whole text the commas would win by four to two.
    EXPECT_EQ(sniffDelimiter("\n\na\tb\tc,d\n1,2,3,4"), U'\t');
    // A tie of one tab and one comma goes to the comma, which is also the answer when neither
    // occurs or the text is empty.
    EXPECT_EQ(sniffDelimiter("a\tb,c"), U',');
    EXPECT_EQ(sniffDelimiter("abc"), U',');
    EXPECT_EQ(sniffDelimiter(""), U',');
}

TEST(BatchDelimitedText, RecordParserKeepsEmptyCellsAndDropsTrailingBreak)
{
    // The comma before the first break leaves an empty third cell, and the blank line becomes a
    // record with one empty cell. Blank records are kept at this level; parseDelimitedText drops
    // them later.
    const std::vector<Record> records = batch::detail::parseRecords("a,b,\n\nc", U',', "t.csv");
    EXPECT_EQ(records, (std::vector<Record>{{"a", "b", ""}, {""}, {"c"}}));
}

TEST(BatchDelimitedText, HeaderDetectionWeighsDataLikeCells)
{
    using batch::detail::firstRecordLooksLikeHeader;
    // Both cells of the first record read as names, so it is a header whatever follows it.
    EXPECT_TRUE(firstRecordLooksLikeHeader({{"First Name", "Amount"}, {"Ada", "12"}}));
    // An email address in the first record marks it as data, and the record below has the same
    // shape.
    EXPECT_FALSE(firstRecordLooksLikeHeader({{"ada@example.com", "Ada"}, {"b@x.org", "Bo"}}));
    // Neither side is clearly a header: the later records decide.
    EXPECT_TRUE(firstRecordLooksLikeHeader({{"a!", "b!", "c"}, {"1", "2", "3"}}));
    // The same undecided first record has nothing after it to be weighed against, so it counts as
    // data.
    EXPECT_FALSE(firstRecordLooksLikeHeader({{"a!", "b!", "c"}}));
}

TEST(BatchDelimitedText, TellsDataCellsFromHeaderCells)
{
    using namespace batch::detail;
    struct Case {
        std::string_view cell;
        bool dataLike;
        bool headerLike;
    };
    const Case cases[] = {
        {"$1,234.50", true, false},
        {"2024-03-05", true, false},
        {"+1 (555) 010-9999", true, false},
        {"ada@example.com", true, false},
        {"A12", true, false},
        {"Street Address", false, true},
        {"Prénom", false, true},
        {"Line 1a (total)", false, true},
        {"Name?", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(isDataLikeCell(c.cell), c.dataLike);
        EXPECT_EQ(isHeaderLikeCell(c.cell), c.headerLike);
    }
    EXPECT_TRUE(isMarkdownLikeLine("See [the guide](https://example.com) first"));
    // A stray '[' before the link must not hide it, and neither must the empty brackets in the
    // next line.
    EXPECT_TRUE(isMarkdownLikeLine("x [[a](b) y"));
    EXPECT_TRUE(isMarkdownLikeLine("[] [a](b)"));
    EXPECT_TRUE(isMarkdownLikeLine("| a | b |"));
    // A dash marks a list item only when a space follows it, so negative numbers stay data.
    EXPECT_FALSE(isMarkdownLikeLine("-5 degrees"));
    // A link needs some text, some target and nothing between the two brackets. Each of the three
    // near misses in this line lacks one of these.
    EXPECT_FALSE(isMarkdownLikeLine("[](b) [a]() [a] (b)"));
}

TEST(BatchDelimitedText, HostileHeadersAndLinesAreReadInOneScan)
{
    using namespace batch::detail;
    // Both took seconds to minutes: every repeated name counted its suffixes up from 2, and the
    // link pattern was tried again from every '['.
    EXPECT_FALSE(isMarkdownLikeLine(std::string(100'000, '[')));
    // The link starts at the last bracket, so the scan has to get past all the others and still
    // find it. Trying again from each of 100,000 brackets would take about five billion steps.
    EXPECT_TRUE(isMarkdownLikeLine(std::string(100'000, '[') + "a](b)"));

    // The 20,000 equal names are numbered in order, so the one at index 2 becomes "Name 3" and the
    // one at index 19,999 becomes "Name 20000". The real "Name 3" comes last, finds its name taken
    // and becomes "Name 3 2".
    Record equal(20'000, "Name");
    equal.push_back("Name 3");
    const auto headers = normalizedHeaders(equal);
    ASSERT_EQ(headers.size(), 20'001U);
    EXPECT_EQ(headers[1], "Name 2");
    EXPECT_EQ(headers[2], "Name 3");
    EXPECT_EQ(headers[19'999], "Name 20000");
    EXPECT_EQ(headers[20'000], "Name 3 2");
}

TEST(BatchDelimitedText, RowsShareTheHeaderNames)
{
    // Each row once held its own copy of every header name: a 40 MB file with 1,000 long
    // headers took gigabytes.
    constexpr std::size_t width = 1'000;
    constexpr std::size_t height = 200;
    std::string text;
    for (std::size_t c = 0; c < width; ++c) {
        std::string header = "Header " + std::to_string(c) + " ";
        // Pads each name to 48 characters, too long for the usual small-string storage, so a copy
        // per row would really cost memory. The number stays near the front, followed by a space,
        // which keeps the names distinct.
        header.resize(48, 'h');
        text += header + (c + 1 < width ? "," : "\n");
    }
    for (std::size_t r = 0; r < height; ++r) {
        for (std::size_t c = 0; c < width; ++c) {
            text += std::to_string(r % 10) + (c + 1 < width ? "," : "\n");
        }
    }
    const BatchDataTable table = BatchFormEngine::parseDelimitedText(text, "wide.csv", U',');
    ASSERT_EQ(table.headers.size(), width);
    ASSERT_EQ(table.rows.size(), height);
    // Keeps the address of each header's text as the first row reports it. The addresses stay good
    // for the comparisons below because the table outlives them.
    std::vector<const char*> names;
    table.rows.front().forEach(
        [&names](std::string_view header, std::string_view) { names.push_back(header.data()); });
    ASSERT_EQ(names.size(), width);
    for (std::size_t r = 0; r < height; ++r) {
        std::size_t c = 0;
        table.rows[r].forEach([&](std::string_view header, std::string_view value) {
            // Leaves only the lambda when it fails, but still guards the indexing of names in that
            // call.
            ASSERT_LT(c, width);
            // Compares addresses, not text: equal text at another address would mean that the row
            // holds its own copy.
            EXPECT_EQ(header.data(), names[c]);
            EXPECT_EQ(header, table.headers[c]);
            EXPECT_EQ(value, std::to_string(r % 10));
            ++c;
        });
        // Catches a row that visits too few columns, which the checks inside the lambda cannot
        // notice.
        EXPECT_EQ(c, width);
    }
}

} // namespace
} // namespace orvane
