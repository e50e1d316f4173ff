/*
 * Feeds small documents to the FDF, XFDF, CSV and JSON readers and to the merging of repeated
 * names, and compares what comes back. Table-driven tests pass their reads through outcomeOf,
 * which turns a thrown Error into its sentence, so a case states either the data it yields or the
 * refusal it gets. The byte offsets in those refusals depend on the exact text that the fdf and
 * xfdf helpers put round a case. Other tests build large or deeply nested input in code to check
 * the limits. The two death tests read generated files in child processes, where the peak memory
 * is bounded as well.
 */
#include "core/exchange/detail/FieldDataReaders.h"

#include "SampleForm.h"
#include "core/exchange/PDFFieldDataExchangeError.h"

#include "support/HostileFieldData.h"
#include "support/PeakMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace orvane {
namespace {

using exchange::detail::FieldDataEntry;
using exchange::detail::FieldDataPair;
using Pairs = std::vector<FieldDataPair>;
using Rows = std::vector<std::vector<std::string>>;

// This sentence and those below are compared whole with the text of the error, so changing a
// single character of a reader's wording fails the cases that expect it.
const std::string fdfTooLarge = "FDF must be smaller than 50 MB.";
// The same answer is expected for an empty file, a missing FDF header, a document without /FDF and
// a PDF.
const std::string notFDF = "The selected file is not a valid FDF document.";
const std::string noFDFValues = "The FDF document contains no field values.";
const std::string notXFDF = "The selected file is not a valid XFDF document.";
const std::string noXFDFValues = "The XFDF document contains no field values.";
// Also expected for a CSV without any rows, since there is then no header in which to find the
// columns.
const std::string csvColumns = "The CSV must contain field_id or field_name and value columns.";
// Broken syntax, members of the wrong type, bytes that are not UTF-8 and nesting past the limit
// all end in this sentence, so a case that expects it does not show which check refused the text.
const std::string notJSONExport = "The JSON file is not a recognized field-data export.";

// Either the pairs read or the sentence of the malformed error thrown.
template <typename Result> struct Outcome {
    // Stays value-initialized when the read throws, which is why the refused cases expect an empty
    // result beside their sentence.
    Result result{};
    std::string sentence;
};

// Callers must name Result, as in outcomeOf<Pairs>, because it cannot be deduced from a lambda
// that still has to be converted to std::function. Only Error is caught; any other exception
// leaves the function and fails the test through the framework.
template <typename Result> Outcome<Result> outcomeOf(const std::function<Result()>& read)
{
    try {
        return {read(), ""};
    } catch (const Error& error) {
        // An Error of another kind marks the test as failed without stopping it, so its sentence
        // is still returned and shown by the comparison that follows.
        EXPECT_TRUE(PDFFieldDataExchangeErrors::is(error, PDFFieldDataExchangeError::malformed));
        return {{}, error.what()};
    }
}

// Wraps the entries as the /Fields array of one object. There is no trailer and no cross-reference
// table, so the reader has to find /FDF without them.
std::string fdf(const std::string& body)
{
    // The text before the body is 38 bytes long: 9 for the header line, 8 for the object line and
    // 21 up to the line end after the bracket. Expected offsets are 38 plus the position in the
    // body, so any edit here shifts them.
    return "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [\n" + body + "\n] >> >>\nendobj\n";
}

// Strings come in several encodings, and the cases fix the choice. Bytes FE FF at the start mean
// UTF-16BE, in literal and hexadecimal strings alike; UTF-8 text such as the Japanese value is
// kept; a lone byte E9, which is not UTF-8, is read as PDFDocEncoding and gives an e with an acute
// accent.
TEST(FDFReader, ReadsNamesAndValuesOfItsEntries)
{
    struct Case {
        std::string name;
        std::string data;
        // Order matters, as the vectors are compared element by element. A field's own value comes
        // before those of its kids, even when /V is written after /Kids: p gives 3 first, then p.k
        // gives 2.
        Pairs pairs;
        // A damaged file is reported at the byte where reading failed, and for an open literal
        // that is its opening parenthesis. In the unterminated case the first entry and a space
        // take 20 bytes and the parenthesis is 13 further on, so 38 + 20 + 13 = 71.
        std::string sentence;
        // Names of entries that have a value which cannot be given as text, such as a dictionary,
        // or UTF-16 ending in half a surrogate pair (D83D alone). An entry without any /V is not
        // listed here. The default lets the other cases leave the member out.
        std::vector<std::string> unreadable = {};
    };
    // The octal escapes show that at most three digits are taken: \0601 is the character 060, a
    // zero, followed by the digit 1, while \60 ends early at the next backslash. An unknown escape
    // such as \q only loses its backslash, and a backslash before a line end disappears together
    // with it. In the UTF-16 case D83D DE00 is one surrogate pair: 0x3D * 0x400 + 0x200 + 0x10000
    // = 0x1F600.
    const std::vector<Case> cases = {
        {"escapes", fdf("<< /T (n) /V (a\\(b\\)c\\\\d\\r\\n) >>"), {{"n", "a(b)c\\d\r\n"}}, ""},
        {"balanced parentheses", fdf("<< /T (n) /V (x(y)z) >>"), {{"n", "x(y)z"}}, ""},
        {"every other escape of the syntax",
         fdf("<< /T (n) /V (\\t\\b\\f\\101\\60\\0601\\q\\\nz) >>"),
         {{"n", "\t\b\fA00"
                "1qz"}},
         ""},
        {"octal escape of a PDFDocEncoding byte",
         fdf("<< /T (n) /V (caf\\351) >>"),
         {{"n", "caf\u00e9"}},
         ""},
        {"raw PDFDocEncoding bytes",
         fdf("<< /T (n) /V (caf\xe9 \x80\x84\xa0) >>"),
         {{"n", "caf\u00e9 \u2022\u2014\u20ac"}},
         ""},
        {"bare line ends read as line feeds",
         fdf("<< /T (n) /V (a\r\nb\rc) >>"),
         {{"n", "a\nb\nc"}},
         ""},
        {"names are values",
         fdf("<< /T (a) /V /Yes >> << /T (b) /V /Off >> << /T (c) /V /1 >> "
             "<< /T (d) /V /Mar#72ied >>"),
         {{"a", "Yes"}, {"b", "Off"}, {"c", "1"}, {"d", "Married"}},
         ""},
        {"an array of strings gives every selection",
         fdf("<< /T (a) /V [(x) (y)] >> << /T (b) /V [] >> << /T (c) /V [/N (z)] >>"),
         {{"a", "[\"x\",\"y\"]"}, {"b", ""}, {"c", "N"}},
         ""},
        {"numbers are values", fdf("<< /T (a) /V 12.5 >>"), {{"a", "12.5"}}, ""},
        {"UTF-8 kept",
         fdf("<< /T (Stra\u00dfe) /V (\u6771\u4eac) >>"),
         {{"Stra\u00dfe", "\u6771\u4eac"}},
         ""},
        {"UTF-16BE strings, hexadecimal and literal",
         fdf("<< /T <FEFF00DF> /V <feff 6771 4EAC D83D DE00> >> << /T (u) /V (\xfe\xff\\000A) >>"),
         {{"\u00df", "\u6771\u4eac\U0001F600"}, {"u", "A"}},
         ""},
        {"hexadecimal string without a mark", fdf("<< /T (a) /V <4869> >>"), {{"a", "Hi"}}, ""},
        {"value before name in one dictionary", fdf("<< /V (v) /T (n) >>"), {{"n", "v"}}, ""},
        {"kids join their names with a full stop, also after the kids",
         fdf("<< /Kids [ << /T (Page1[0]) /Kids [ << /T (f[0]) /V (1) >> << /V /Off /T (g) >> ] "
             ">> ] /T (top[0]) >> << /T (p) /Kids [ << /T (k) /V (2) >> ] /V (3) >>"),
         {{"top[0].Page1[0].f[0]", "1"}, {"top[0].Page1[0].g", "Off"}, {"p", "3"}, {"p.k", "2"}},
         ""},
        {"widgets without a name belong to their parent",
         fdf("<< /T (r) /Kids [ << /V /B >> ] >>"),
         {{"r", "B"}},
         ""},
        {"indirect fields and values",
         "%FDF-1.2\n1 0 obj << /FDF << /Fields 2 0 R >> >> endobj\n2 0 obj [3 0 R] endobj\n"
         "3 0 obj << /T (a) /V 4 0 R >> endobj\n4 0 obj (x) endobj\ntrailer << /Root 1 0 R >>",
         {{"a", "x"}},
         ""},
        {"a stream is passed over",
         "%FDF-1.2\n%\xe2\xe3\xcf\xd3\n1 0 obj << /FDF << /Fields [<< /T (a) /V (1) >>] >> >> "
         "endobj\n2 0 obj << /Length 5 >> stream\n(x)>>\nendstream endobj\ntrailer << /Root 1 0 R "
         ">>",
         {{"a", "1"}},
         ""},
        {"a value that is no text is reported",
         fdf("<< /T (a) /V << /X 1 >> >> << /T (b) /V (1) >> << /T (c) /V <FEFFD83D> >>"),
         {{"b", "1"}},
         "",
         {"a", "c"}},
        // A value is looked up only inside the entry of its name.
        {"no value taken from the next entry",
         fdf("<< /T (a) >> << /T (b) /V (x) >>"),
         {{"b", "x"}},
         ""},
        {"no value taken from a nested dictionary",
         fdf("<< /T (a) /MK << /V (x) >> >>"),
         {},
         noFDFValues},
        {"keys are whole names",
         "%FDF-1.2\n<< /Type /Catalog /FDF << /TU (tip) /Fields [ << "
         "/T (a) /V (1) >> ] >> >>",
         {{"a", "1"}},
         ""},
        {"repeated names are all reported",
         fdf("<< /T (a) /V (1) >>\n<< /T (a) /V (2) >>"),
         {{"a", "1"}, {"a", "2"}},
         ""},
        {"unterminated literal",
         fdf("<< /T (a) /V (1) >> << /T (b) /V (x"),
         {},
         "The FDF document is damaged at byte 71."},
        {"key without a value",
         fdf("<< /T (a) /V (1) >> << /T >>"),
         {},
         "The FDF document is damaged at byte 64."},
        {"bad hexadecimal digit",
         fdf("<< /T (a) /V <4G> >>"),
         {},
         "The FDF document is damaged at byte 53."},
        {"no entries", fdf(""), {}, noFDFValues},
        {"header missing", "1 0 obj << /FDF << /Fields [ << /T (a) /V (1) >> ] >> >>", {}, notFDF},
        {"/FDF missing", "%FDF-1.2\n<< /Fields [ << /T (a) /V (1) >> ] >>", {}, notFDF},
        {"empty file", "", {}, notFDF},
        {"a PDF instead", "%PDF-1.7\n1 0 obj << /Type /Catalog >> endobj", {}, notFDF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that names reported for one case cannot appear in the next.
        std::vector<std::string> unreadable;
        const auto outcome =
            outcomeOf<Pairs>([&] { return exchange::detail::parseFDF(c.data, &unreadable); });
        EXPECT_EQ(outcome.sentence, c.sentence);
        EXPECT_EQ(outcome.result, c.pairs);
        // For a refused document the contents of the list are left open, because the thrown
        // sentence is the answer.
        if (c.sentence.empty()) {
            EXPECT_EQ(unreadable, c.unreadable);
        }
    }
}

TEST(FDFReader, RefusesMoreThanFiftyMegabytesAndDeepNesting)
{
    const std::string entry = fdf("<< /T (a) /V (1) >>");
    std::string exact = entry;
    // Trailing spaces bring the document to exactly the limit without changing its entries. The
    // limit itself is still accepted, and one byte more is refused.
    exact.resize(exchange::detail::maximumFieldDataFileBytes, ' ');
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma inside them would otherwise split the macro's arguments.
    EXPECT_EQ(exchange::detail::parseFDF(exact), (Pairs{{"a", "1"}}));

    std::string over = exact + " ";
    EXPECT_EQ(outcomeOf<Pairs>([&] { return exchange::detail::parseFDF(over); }).sentence,
              fdfTooLarge);

    // A million nested dictionaries or arrays end at the depth limit with a sentence.
    for (const std::string open : {"<<", "["}) {
        // Stops right after /V, so that the repeated openers become the value of a field and the
        // nesting is met while a value is read.
        std::string deep = "%FDF-1.2\n1 0 obj << /FDF << /Fields [ << /T (a) /V ";
        deep.reserve(deep.size() + 2'000'020);
        for (int i = 0; i < 1'000'000; ++i) {
            deep += open;
        }
        // The offset depends on where the depth limit strikes, so only the start of the sentence
        // is checked. rfind with position 0 can match nowhere but at the beginning, which gives 0
        // for a match and npos otherwise.
        EXPECT_EQ(outcomeOf<Pairs>([&] {
                      return exchange::detail::parseFDF(deep);
                  }).sentence.rfind("The FDF document is damaged at byte ", 0),
                  0u);
    }

    // An endless literal string is read once, to its end.
    std::string open = entry + "<< /T (b) /V (" + std::string(5'000'000, '(');
    // Each inner parenthesis raises the nesting of the same literal, and none is closed. The error
    // names the outermost one, 13 bytes into the second entry: 3 for the opening brackets and a
    // space, 3 for /T, 4 for the name and 3 for /V, each with its space.
    EXPECT_EQ(outcomeOf<Pairs>([&] { return exchange::detail::parseFDF(open); }).sentence,
              "The FDF document is damaged at byte " + std::to_string(entry.size() + 13) + ".");

    // References that point at each other end.
    const std::string loop = "%FDF-1.2\n1 0 obj << /FDF << /Fields [<< /T (a) /V 2 0 R >>] >> >> "
                             "endobj\n2 0 obj 3 0 R endobj\n3 0 obj 2 0 R endobj\n";
    std::vector<std::string> unreadable;
    // The loop makes the value unreadable but does not damage the document. With an entry to
    // report, the reader returns no pairs instead of throwing the sentence about missing values.
    EXPECT_TRUE(exchange::detail::parseFDF(loop, &unreadable).empty());
    EXPECT_EQ(unreadable, std::vector<std::string>{"a"});
}

TEST(XFDFReader, ReadsFieldsAsTheEventsArrive)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // Puts 108 bytes before the fields: 39 for the XML declaration with its line end and 69 for
    // the two start tags. The offsets expected below build on that sum, so head and this markup
    // cannot change without them.
    const auto xfdf = [&head](const std::string& fields) {
        return head + "<xfdf xmlns=\"http://ns.adobe.com/xfdf/\" xml:space=\"preserve\"><fields>" +
               fields + "</fields></xfdf>\n";
    };
    struct Case {
        std::string name;
        std::string data;
        // One value element gives its text as it is, while several give a JSON array of strings. A
        // field without a value gives an empty string if it holds no other field; one that only
        // groups others, such as outer, gives no pair of its own.
        Pairs pairs;
        // Offsets count from the start of the whole document. In the case of the undefined entity,
        // the field and value tags add 23 bytes to the 108 and the x one more, so the reference
        // starts at byte 132. In the duplicate attribute case the second name starts 16 bytes into
        // the field, at 124.
        std::string sentence;
    };
    // Element names are compared as written, so a prefix makes a document foreign even when it is
    // bound to the XFDF namespace. A document type declaration is refused for being there at all:
    // the external DTD case uses no entity and gets the same sentence. Bytes are judged by the
    // declared encoding, which is why E9 reads under ISO-8859-1 and is refused under UTF-8.
    const std::vector<Case> cases = {
        {"escaped name and value",
         xfdf("<field name=\"A&amp;B\" type=\"text\"><value>x&lt;y</value></field>"),
         {{"A&B", "x<y"}},
         ""},
        {"empty element", xfdf("<field name=\"e\"/>"), {{"e", ""}}, ""},
        {"blank value kept",
         xfdf("<field name=\"b\"><value>  \n </value></field>"),
         {{"b", "  \n "}},
         ""},
        {"comments and references joined, each value a selection",
         xfdf("<field name=\"j\"><value>a<!-- c -->b</value><value>&#233;</value></field>"),
         {{"j", "[\"ab\",\"\u00e9\"]"}},
         ""},
        {"CDATA is text",
         xfdf("<field name=\"c\"><value><![CDATA[x<&]]>y</value></field>"),
         {{"c", "x<&y"}},
         ""},
        {"rich text read as its plain text, a line per paragraph",
         xfdf("<field name=\"r\"><value-richtext><body xmlns=\"http://www.w3.org/1999/xhtml\">"
              "<p>one <span style=\"font-weight:bold\">two</span></p><p>three</p></body>"
              "</value-richtext></field>"),
         {{"r", "one two\nthree"}},
         ""},
        {"plain value wins over rich text",
         xfdf("<field name=\"p\"><value-richtext><p>rich</p></value-richtext><value>plain</value>"
              "</field>"),
         {{"p", "plain"}},
         ""},
        {"text outside value ignored",
         xfdf("<field name=\"t\">noise<value>v</value></field>"),
         {{"t", "v"}},
         ""},
        {"nested fields join their names with a full stop",
         xfdf("<field name=\"outer\"><field name=\"inner\"><value>1</value></field>"
              "<field name=\"other\"/></field>"),
         {{"outer.inner", "1"}, {"outer.other", ""}},
         ""},
        // The text after the inner field's start once went into the value that start had cleared
        // (a use after free that AddressSanitizer reports).
        {"a field started inside a value ends that value",
         xfdf("<field name=\"a\"><value>a value longer than a short string<field name=\"b\">"
              "text that is outside any value</field></value></field>"),
         {{"a.b", ""}},
         ""},
        {"field without a name records nothing",
         xfdf("<field><value>1</value></field><field name=\"n\"><value>2</value></field>"),
         {{"n", "2"}},
         ""},
        {"repeated names are all reported",
         xfdf("<field name=\"r\"><value>Off</value></field><field "
              "name=\"r\"><value>Yes</value></field>"),
         {{"r", "Off"}, {"r", "Yes"}},
         ""},
        {"prefixed names are other names",
         head + "<x:xfdf xmlns:x=\"http://ns.adobe.com/xfdf/\"><x:fields><x:field "
                "name=\"a\"><x:value>1</x:value></x:field></x:fields></x:xfdf>",
         {},
         notXFDF},
        {"root fdf", head + "<fdf><field name=\"a\"><value>1</value></field></fdf>", {}, notXFDF},
        {"no fields", xfdf(""), {}, noXFDFValues},
        {"ISO-8859-1 declared",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><xfdf><field "
         "name=\"c\"><value>caf\xe9</value></field></xfdf>",
         {{"c", "caf\u00e9"}},
         ""},
        {"not UTF-8",
         xfdf("<field name=\"c\"><value>caf\xe9</value></field>"),
         {},
         "The XFDF document is not well-formed XML (not well-formed (invalid token) at byte "
         "134)."},
        {"truncated",
         "<xfdf><fields><field name=\"a\"><value>1</value></field>",
         {},
         "The XFDF document is not well-formed XML (no element found at byte 54)."},
        {"cut inside an attribute",
         "<xfdf><fields><field name=\"a",
         {},
         "The XFDF document is not well-formed XML (unclosed token at byte 14)."},
        {"not XML",
         "FDF?",
         {},
         "The XFDF document is not well-formed XML (syntax error at byte 0)."},
        // Not well-formed, so refused rather than read with the markup left in the value.
        {"undefined entity",
         xfdf("<field name=\"a\"><value>x&nbsp;y</value></field>"),
         {},
         "The XFDF document is not well-formed XML (undefined entity at byte 132)."},
        {"bare ampersand",
         xfdf("<field name=\"a\"><value>x & y</value></field>"),
         {},
         "The XFDF document is not well-formed XML (not well-formed (invalid token) at byte "
         "134)."},
        {"reference to NUL",
         xfdf("<field name=\"a\"><value>1&#0;2</value></field>"),
         {},
         "The XFDF document is not well-formed XML (reference to invalid character number at "
         "byte 132)."},
        {"reference to a control character",
         xfdf("<field name=\"a\"><value>1&#1;2</value></field>"),
         {},
         "The XFDF document is not well-formed XML (reference to invalid character number at "
         "byte 132)."},
        {"duplicate attribute",
         xfdf("<field name=\"a\" name=\"b\"><value>1</value></field>"),
         {},
         "The XFDF document is not well-formed XML (duplicate attribute at byte 124)."},
        {"text after the document element",
         xfdf("<field name=\"a\"><value>1</value></field>") + "junk",
         {},
         "The XFDF document is not well-formed XML (junk after document element at byte 165)."},
        {"internal entity",
         head + "<!DOCTYPE xfdf [<!ENTITY x \"boom\">]><xfdf><field "
                "name=\"a\"><value>&x;</value></field></xfdf>",
         {},
         "The XFDF document contains a document type declaration, which is not accepted."},
        {"external entity",
         head + "<!DOCTYPE xfdf [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><xfdf><field "
                "name=\"a\"><value>&x;</value></field></xfdf>",
         {},
         "The XFDF document contains a document type declaration, which is not accepted."},
        {"external DTD",
         head + "<!DOCTYPE xfdf SYSTEM \"http://example.invalid/x.dtd\"><xfdf><field "
                "name=\"a\"><value>1</value></field></xfdf>",
         {},
         "The XFDF document contains a document type declaration, which is not accepted."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = outcomeOf<Pairs>([&] { return exchange::detail::parseXFDF(c.data); });
        EXPECT_EQ(outcome.sentence, c.sentence);
        EXPECT_EQ(outcome.result, c.pairs);
    }
}

TEST(XFDFReader, RefusesMoreThanFiftyMegabytesOrElementsNestedPastTheirBound)
{
    const std::string document = "<xfdf><field name=\"a\"><value>1</value></field></xfdf>";
    std::string exact = document;
    // As with FDF, white space after the document element is allowed, so padding reaches the exact
    // limit with the content unchanged.
    exact.resize(exchange::detail::maximumFieldDataFileBytes, ' ');
    EXPECT_EQ(exchange::detail::parseXFDF(exact), (Pairs{{"a", "1"}}));
    EXPECT_EQ(outcomeOf<Pairs>([&] { return exchange::detail::parseXFDF(exact + " "); }).sentence,
              "XFDF must be smaller than 50 MB.");

    // The document element and 255 inside it read; one more is refused.
    const auto nested = [](int depth) {
        std::string deep = "<xfdf><field name=\"a\"><value>1</value></field>";
        // Counting starts at 1 because the document element is the first level, so nested(256)
        // writes 255 inner elements. The field before them is already closed and adds nothing to
        // their depth.
        for (int i = 1; i < depth; ++i) {
            deep += "<g>";
        }
        for (int i = 1; i < depth; ++i) {
            deep += "</g>";
        }
        return deep + "</xfdf>";
    };
    EXPECT_EQ(exchange::detail::parseXFDF(nested(256)), (Pairs{{"a", "1"}}));
    EXPECT_EQ(outcomeOf<Pairs>([&] { return exchange::detail::parseXFDF(nested(257)); }).sentence,
              "The XFDF document nests its elements more than 256 deep.");
}

// The refusal sentence of reading the file in its format; empty when it reads.
std::string sentenceOfReading(const test::HostileFieldData& file)
{
    // The readers return different types, so each branch names its own Result, and only the
    // sentence, which they have in common, leaves the function.
    switch (file.format) {
    case test::FieldDataFormat::fdf:
        return outcomeOf<Pairs>([&] { return exchange::detail::parseFDF(file.bytes); }).sentence;
    case test::FieldDataFormat::xfdf:
        return outcomeOf<Pairs>([&] { return exchange::detail::parseXFDF(file.bytes); }).sentence;
    case test::FieldDataFormat::csv:
        return outcomeOf<std::vector<exchange::detail::FieldDataEntry>>(
                   [&] { return exchange::detail::parseCSV(file.bytes); })
            .sentence;
    case test::FieldDataFormat::json:
        return outcomeOf<exchange::detail::JsonFieldData>(
                   [&] { return exchange::detail::parseJSON(file.bytes); })
            .sentence;
    }
    // Reached only when the format holds none of the four enumerators.
    return {};
}

// Names joined down deep hierarchies, values shared by reference, names of unreadable entries and
// cells that hold nothing would build gigabytes from a small file; each file reads to its answer
// within 512 MB, in a process of its own so that the peak memory is the read's own.
TEST(FieldDataReadersDeathTest, SmallFilesBuildingVastNamesAndValuesAreRefused)
{
    // In this style the child starts the test program anew and runs this test up to the statement
    // concerned, rather than going on from a fork of the parent. What the parent or earlier files
    // used therefore does not count towards the child's peak.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In kilobytes: 512 * 1024 = 524288, which is 512 MB.
    constexpr long boundKilobytes = 512 * 1024;
    // The child builds this list again and picks its file by the same index, so the list must have
    // the same files in the same order on each call.
    const auto files = test::hostileFieldData();
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].name);
        EXPECT_EXIT(test::exitWithinMemory(
                        [&] {
                            const auto sentence = sentenceOfReading(files[i]);
                            // Shown by the failure, which gives the child's output.
                            std::fprintf(stderr, "answer: %s\n", sentence.c_str());
                            // A file without a refusal is expected to read, for which
                            // sentenceOfReading gives an empty string. The result becomes part of
                            // the child's exit status, since an EXPECT_ failure inside the child
                            // would not reach the parent.
                            return sentence == files[i].refusal.value_or("");
                        },
                        boundKilobytes),
                    testing::ExitedWithCode(0), "");
    }
}

// A 49 MB value shared by 16 fields is refused before its copies are made: the refusal costs the
// file's parse and one value, not the copies up to the cap (558 MB while it was refused).
TEST(FieldDataReadersDeathTest, AValueSharedPastTheCapIsRefusedBeforeItIsCopied)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr long boundKilobytes = 256 * 1024;
    const auto files = test::hostileFieldData();
    const auto shared = std::find_if(files.begin(), files.end(), [](const auto& file) {
        // Finds the file by its full name, so renaming it where the files are made has to be
        // matched here. Building a std::string makes this a comparison of text whatever string
        // type the name has.
        return file.name == std::string("one 49 MB string as the /V of 16 fields");
    });
    // ASSERT rather than EXPECT, because the test has to stop before the end iterator is
    // dereferenced below.
    ASSERT_NE(shared, files.end());
    EXPECT_EXIT(test::exitWithinMemory(
                    [&] { return sentenceOfReading(*shared) == shared->refusal.value_or(""); },
                    boundKilobytes),
                testing::ExitedWithCode(0), "");
}

// Repeated pairs reach this step straight from a reader, which reports each of them. Equal values
// collapse into one, and differing values are accepted only for a button group in which a single
// on-state remains once Off is set aside.
TEST(FieldDataRules, RepeatedNamesMergeWhenTheyAgreeOrFormOneButtonGroup)
{
    const auto fields = test::sampleForm();
    struct Case {
        std::string name;
        Pairs pairs;
        // One value per name. When two spellings are canonically equivalent the first is kept: e
        // followed by U+0301 stays as it is, although the second pair has the single character
        // U+00E9.
        std::map<std::string, std::string> values;
        std::string sentence;
    };
    // For choice, the values Off, Yes, Off leave Yes as the only on-state, so Yes wins wherever it
    // stands. A and B are two on-states, and no rule prefers one, so they are refused like
    // conflicting text. A name that the form lacks gets no button treatment either.
    const std::vector<Case> cases = {
        {"agreeing text", {{"city", "x"}, {"city", "x"}}, {{"city", "x"}}, ""},
        {"agreeing under canonical equivalence",
         {{"city", "Cafe\u0301"}, {"city", "Caf\u00e9"}},
         {{"city", "Cafe\u0301"}},
         ""},
        {"conflicting text",
         {{"city", "x"}, {"city", "y"}},
         {},
         "FDF contains duplicate field city."},
        {"radio on wins",
         {{"choice", "Off"}, {"choice", "Yes"}, {"choice", "Off"}},
         {{"choice", "Yes"}},
         ""},
        {"check box on wins", {{"agree", "Yes"}, {"agree", "Off"}}, {{"agree", "Yes"}}, ""},
        {"radio with two on-states",
         {{"choice", "A"}, {"choice", "B"}},
         {},
         "FDF contains duplicate field choice."},
        {"unknown name conflicting",
         {{"zz", "1"}, {"zz", "2"}},
         {},
         "FDF contains duplicate field zz."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = outcomeOf<std::map<std::string, std::string>>([&] {
            return exchange::detail::mergeRepeatedNames(c.pairs, fields,
                                                        PDFFieldExchangeFormat::fdf);
        });
        EXPECT_EQ(outcome.sentence, c.sentence);
        EXPECT_EQ(outcome.result, c.values);
    }
    const Pairs conflicting = {{"a", "1"}, {"a", "2"}};
    // The format argument supplies the first word of the sentence, so the user is told about the
    // kind of file that was chosen.
    const auto xfdfOutcome = outcomeOf<std::map<std::string, std::string>>([&] {
        return exchange::detail::mergeRepeatedNames(conflicting, fields,
                                                    PDFFieldExchangeFormat::xfdf);
    });
    EXPECT_EQ(xfdfOutcome.sentence, "XFDF contains duplicate field a.");

    // A name shared by a radio button and a text field is no button group.
    auto mixed = fields;
    // Adds a text field with the radio button's name. One field of another kind is enough to end
    // the group, so conflicting values for that name would no longer be reduced to an on-state.
    mixed.push_back(test::makeField("t", "choice", "", PDFFormField::Kind::text(), ""));
    EXPECT_FALSE(exchange::detail::isButtonGroupName("choice", mixed));
    EXPECT_TRUE(exchange::detail::isButtonGroupName("choice", fields));
    // A name without any field is no group. A check that merely looked for a field of the wrong
    // kind would find none here and wrongly answer true.
    EXPECT_FALSE(exchange::detail::isButtonGroupName("nowhere", fields));
}

TEST(CSVReader, TokenizesRowsAndCells)
{
    struct Case {
        std::string name;
        std::string text;
        Rows rows;
    };
    // A quote switches quoting on or off even in the middle of a cell, so ab"c,d"e is the single
    // cell abc,de. CR, LF and CRLF each end one row outside quotes but are kept as written inside
    // them. Rows whose cells are all empty are dropped, including the one made of two commas.
    const std::vector<Case> cases = {
        {"quotes anywhere flip the state", "ab\"c,d\"e", {{"abc,de"}}},
        {"doubled quote inside quotes", "\"a \"\"b\"\"\",c", {{"a \"b\"", "c"}}},
        {"line breaks end rows", "a,b\nc,d\r\ne,f\rg", {{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g"}}},
        {"blank lines dropped", "a\n\n\r\n,,\nb\n", {{"a"}, {"b"}}},
        {"line break inside quotes kept", "\"x\r\ny\",z", {{"x\r\ny", "z"}}},
        {"open quote runs to the end", "a,\"b,c\nd", {{"a", "b,c\nd"}}},
        {"trailing comma gives an empty cell", "a,", {{"a", ""}}},
        {"empty text", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // At this level a quote left open simply runs to the end of the text; refusing it is left
        // to parseCSV, as the next test shows.
        EXPECT_EQ(exchange::detail::parseCSVRows(c.text), c.rows);
    }
}

TEST(CSVReader, FindsItsColumnsAndSkipsUnusableRows)
{
    using Entries = std::vector<FieldDataEntry>;
    struct Case {
        std::string name;
        std::string data;
        // An absent column and an empty cell differ: without a field_id column the id is nullopt,
        // while an empty cell under that header gives an empty string.
        Entries entries;
        std::string sentence;
    };
    // A row is skipped if it ends before the value column: with value fourth, a,b,c has no such
    // cell. It is also skipped if neither id nor name has text. Header cells are trimmed and
    // compared in lower case, but data cells keep their spaces, so the value stays " v ". A header
    // alone gives an empty list and no refusal, unlike an FDF or XFDF document without values.
    const std::vector<Case> cases = {
        {"header trimmed and lower-cased, cells not",
         " Field_ID , VALUE \nid1, v \n",
         {{"id1", std::nullopt, " v "}},
         ""},
        {"name and value only", "field_name,value\nn,1", {{std::nullopt, "n", "1"}}, ""},
        {"first matching column wins",
         "value,field_id,value\n1,i,2",
         {{"i", std::nullopt, "1"}},
         ""},
        {"short row skipped", "field_id,field_name,x,value\na,b,c\nd,e,f,g", {{"d", "e", "g"}}, ""},
        {"row without id and name skipped",
         "field_id,field_name,value\n,,1\n,n,2",
         {{"", "n", "2"}},
         ""},
        {"empty value kept", "field_name,value\nn,", {{std::nullopt, "n", ""}}, ""},
        {"only a header", "field_id,value", {}, ""},
        {"CRLF rows",
         "field_name,value\r\na,1\r\n\r\nb,2\r\n",
         {{std::nullopt, "a", "1"}, {std::nullopt, "b", "2"}},
         ""},
        {"no value column", "field_id,field_name\na,b", {}, csvColumns},
        {"no id or name column", "name,value\na,b", {}, csvColumns},
        {"no rows", "\n\n", {}, csvColumns},
        {"not UTF-8", "field_name,value\nn,caf\xe9", {}, "The CSV file must use UTF-8 encoding."},
        {"byte order mark before the header",
         "\xEF\xBB\xBF"
         "field_id,value\ni,1",
         {{"i", std::nullopt, "1"}},
         ""},
        {"quote never closed",
         "field_name,value\na,\"1\nb,2\n",
         {},
         "The CSV file has a quoted value that is never closed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = outcomeOf<Entries>([&] { return exchange::detail::parseCSV(c.data); });
        EXPECT_EQ(outcome.sentence, c.sentence);
        EXPECT_EQ(outcome.result, c.entries);
    }

    std::string large = "field_name,value\nn,1\n";
    // Padding with line ends adds only blank rows, which would be dropped, so the size is the one
    // reason to refuse this text.
    large.resize(exchange::detail::maximumFieldDataFileBytes + 1, '\n');
    EXPECT_EQ(outcomeOf<Entries>([&] { return exchange::detail::parseCSV(large); }).sentence,
              "The CSV file must be smaller than 50 MB.");
}

TEST(JSONReader, AcceptsOnlyTheFieldDataShape)
{
    struct Case {
        std::string name;
        std::string data;
        // A missing formID and one that is null both give nullopt. In the entries a null or
        // missing value becomes an empty string, and even an empty object counts as an entry, so
        // the first case expects three.
        exchange::detail::JsonFieldData result;
        std::string sentence;
    };
    // The limit is 64 levels and counts the outer object: 63 arrays inside it make 64 and are
    // read, 64 arrays make 65 and are refused. Unknown members such as x and extra are ignored,
    // yet their nesting still counts. Brackets within a string are plain text, even after an
    // escaped quote.
    const std::vector<Case> cases = {
        {"members and extras",
         R"({"formID":"W9","extra":{"deep":[1,2]},"fields":[{"fieldID":"i","fieldName":"n",)"
         R"("value":"v","kind":"text"},{"fieldName":null,"value":null},{}]})",
         {"W9", {{"i", "n", "v"}, {std::nullopt, std::nullopt, ""}, {}}},
         ""},
        {"formID null", R"({"formID":null,"fields":[]})", {}, ""},
        {"fields missing", R"({"formID":"W9"})", {}, notJSONExport},
        {"fields not an array", R"({"fields":{}})", {}, notJSONExport},
        {"element not an object", R"({"fields":["x"]})", {}, notJSONExport},
        {"fieldID a number", R"({"fields":[{"fieldID":7,"value":"v"}]})", {}, notJSONExport},
        {"value a boolean", R"({"fields":[{"value":true}]})", {}, notJSONExport},
        {"formID a number", R"({"formID":9,"fields":[]})", {}, notJSONExport},
        {"top level array", R"([{"fields":[]}])", {}, notJSONExport},
        {"truncated", R"({"fields":[{"value":"v")", {}, notJSONExport},
        {"not UTF-8", "{\"fields\":[{\"value\":\"caf\xe9\"}]}", {}, notJSONExport},
        {"empty", "", {}, notJSONExport},
        {"too deep",
         "{\"x\":" + std::string(100'000, '[') + std::string(100'000, ']') + ",\"fields\":[]}",
         {},
         notJSONExport},
        {"64 levels",
         "{\"x\":" + std::string(63, '[') + std::string(63, ']') + ",\"fields\":[]}",
         {},
         ""},
        {"65 levels",
         "{\"x\":" + std::string(64, '[') + std::string(64, ']') + ",\"fields\":[]}",
         {},
         notJSONExport},
        {"brackets inside values",
         R"({"fields":[{"value":"[[[[{{{{\"]]"}]})",
         {std::nullopt, {{std::nullopt, std::nullopt, "[[[[{{{{\"]]"}}},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = outcomeOf<exchange::detail::JsonFieldData>(
            [&] { return exchange::detail::parseJSON(c.data); });
        EXPECT_EQ(outcome.sentence, c.sentence);
        EXPECT_EQ(outcome.result, c.result);
    }

    // Once quadratic in the number of entries (a million took minutes); this many took seconds.
    std::string many = R"({"fields":[)";
    constexpr std::size_t manyEntries = 200'000;
    for (std::size_t i = 0; i < manyEntries; ++i) {
        many += (i == 0 ? "" : ",") + std::string(R"({"fieldName":"f","value":"v"})");
    }
    many += "]}";
    // Checking the count makes sure that the long input was read through to its last entry and not
    // cut short.
    EXPECT_EQ(exchange::detail::parseJSON(many).entries.size(), manyEntries);

    std::string large = R"({"fields":[]})";
    // Spaces after the closing brace are valid JSON, so only the one byte past the limit can cause
    // the refusal. It has a sentence of its own instead of the one for unrecognized files.
    large.resize(exchange::detail::maximumFieldDataFileBytes + 1, ' ');
    EXPECT_EQ(outcomeOf<exchange::detail::JsonFieldData>([&] {
                  return exchange::detail::parseJSON(large);
              }).sentence,
              "The JSON file must be smaller than 50 MB.");
}

} // namespace
} // namespace orvane
