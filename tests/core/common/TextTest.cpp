/*
 * Pins down the handling of UTF-8 text: comparison, case mapping, trimming, grapheme clusters,
 * number parsing, formatting and search. Tables give inputs with expected results, and related
 * functions are checked against each other on the same input, such as equal with compare or
 * prefixGraphemes with the joined clusters. Comparison and search treat canonically equivalent
 * spellings as the same text, while number parsing takes the whole input or nothing. Ill-formed
 * UTF-8 is a case of its own: trimming keeps it, and conversion to scalars replaces it.
 */
#include "core/common/Text.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Text, EqualityIsCanonicalEquivalence)
{
    struct Case {
        const char* a;
        const char* b;
        bool isEqual;
    };
    // Canonical equivalence covers precomposed and decomposed letters and the order of marks that
    // do not interact, such as a dot below and a dot above. It does not cover case or
    // compatibility forms like the "fi" ligature.
    const Case cases[] = {
        {"Caf\u00E9", "Cafe\u0301", true},
        {"\u212B", "\u00C5", true},               // ANGSTROM SIGN and A WITH RING ABOVE
        {"\u00C5", "A\u030A", true},              // precomposed and decomposed
        {"q\u0323\u0307", "q\u0307\u0323", true}, // combining marks in either order
        {"Cafe", "Caf\u00E9", false},
        {"\uFB01", "fi", false}, // compatibility only, not canonical
        {"", "", true},
        {"a", "A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(Text::equal(c.a, c.b), c.isEqual);
        // compare has to give 0 for exactly the pairs that equal accepts, or sorted containers and
        // equality checks would disagree.
        EXPECT_EQ(Text::compare(c.a, c.b) == 0, c.isEqual);
    }
    EXPECT_EQ(Text::nfc("Cafe\u0301 \u212B"), "Caf\u00E9 \u00C5");
}

TEST(Text, OrdersByScalarValuesAfterNormalisation)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // In UTF-16 order U+1F600 would come before U+FFFD, because its first unit is the surrogate
    // D83D. By scalar value it comes after.
    const Case cases[] = {
        {"a", "b", -1},
        {"B", "a", -1}, // upper-case letters come first, no collation
        {"abc", "ab", 1},
        {"", "a", -1},
        {"z", "\u00E9", -1},
        {"\uFFFD", "\U0001F600", -1}, // beyond the BMP sorts after it (not UTF-16 order)
        {"e\u0301", "\u00E9", 0},
        {"\u00E9", "f", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        // The result is compared with exactly -1, 0 or 1, not just by its sign.
        EXPECT_EQ(Text::compare(c.a, c.b), c.order);
        EXPECT_EQ(Text::less(c.a, c.b), c.order < 0);
    }
}

TEST(Text, LowerCasesWithFullMappingAndNoLocale)
{
    struct Case {
        const char* input;
        const char* lower;
    };
    const Case cases[] = {
        {"\u0130STANBUL", "i\u0307stanbul"},
        {"\u03A3\u038A\u03A3\u03A5\u03A6\u039F\u03A3",
         "\u03C3\u03AF\u03C3\u03C5\u03C6\u03BF\u03C2"},
        {"STRASSE \u1E9E", "strasse \u00DF"},
        {"I", "i"},
        {"Mixed Case 123", "mixed case 123"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Text::lowercased(c.input), c.lower);
    }
    // One letter becomes two here, so the result may have more characters than the input.
    EXPECT_EQ(Text::uppercased("stra\u00DFe"), "STRASSE");
    EXPECT_EQ(Text::uppercased("abc"), "ABC");
}

TEST(Text, TrimsTheRightCharacterSets)
{
    struct Case {
        const char* input;
        const char* ofWhiteSpaceAndLineBreaks;
        const char* ofSpacesAndTabs;
    };
    const Case cases[] = {
        {"  a b  ", "a b", "a b"},
        {"\t\ta\t", "a", "a"},
        {"\u2028a\u2029", "a", "\u2028a\u2029"},
        {"\u00A0a\u00A0", "a", "a"},
        {"\u0085a\r\n", "a", "\u0085a\r\n"},
        {"\u3000\u2003a", "a", "a"},
        {" \n a \n ", "a", "\n a \n"},
        {"\u200Ba", "\u200Ba", "\u200Ba"}, // a zero-width space is not white space
        {"", "", ""},
        {" \t\u2028 ", "", "\u2028"},
        {"\v\fa\u00A0\t", "a", "\v\fa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Text::trimmedOfWhiteSpaceAndLineBreaks(c.input), c.ofWhiteSpaceAndLineBreaks);
        EXPECT_EQ(Text::trimmedOfSpacesAndTabs(c.input), c.ofSpacesAndTabs);
        // A text is blank exactly when the wider trim leaves nothing, so a line break alone is
        // blank but a zero-width space is not.
        EXPECT_EQ(Text::isBlank(c.input), std::string(c.ofWhiteSpaceAndLineBreaks).empty());
    }
}

TEST(Text, TrimsSpacesAndTabsButNotLineBreaks)
{
    struct Case {
        std::string_view name;
        std::string text;
        std::string expected;
    };
    // The literals are split because a hex escape takes in all the hex digits that follow: in
    // "\xa042" the digits of 42 would become part of the escape.
    const std::vector<Case> cases = {
        {"ascii spaces and tabs", " \t a b \t", "a b"},
        {"no-break space",
         "\xc2\xa0"
         "42\xc2\xa0",
         "42"},
        {"ideographic and thin spaces",
         "\xe3\x80\x80"
         "x\xe2\x80\x89",
         "x"},
        {"line feed kept", "\n12\n", "\n12\n"},
        {"line separator kept",
         "\xe2\x80\xa8"
         "12",
         "\xe2\x80\xa8"
         "12"},
        {"inner non-ASCII kept", " \xc3\xa9t\xc3\xa9 ", "\xc3\xa9t\xc3\xa9"},
        {"only spaces", " \xc2\xa0\t", ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(Text::trimmedOfSpacesAndTabs(c.text), c.expected);
    }
}

TEST(Text, TrimmingKeepsInvalidBytes)
{
    EXPECT_EQ(Text::trimmedOfWhiteSpaceAndLineBreaks(" \xFF "), "\xFF");
    // E2 80 is the start of a three-byte space such as U+2003, but without its last byte it is no
    // character. The trim has to stop there and not remove half a sequence.
    EXPECT_EQ(Text::trimmedOfWhiteSpaceAndLineBreaks("\xE2\x80 "), "\xE2\x80");
    EXPECT_EQ(Text::trimmedOfSpacesAndTabs("\u00A0\xFF"
                                           "a\xFF\t"),
              "\xFF"
              "a\xFF");
}

TEST(Text, CountsExtendedGraphemeClusters)
{
    struct Case {
        const char* input;
        std::size_t count;
    };
    // A cluster is what a reader sees as one character, however many scalars it has. The family is
    // seven scalars held together by zero-width joiners, regional indicators pair up into flags,
    // and CR LF counts as one.
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\r\n", 1},
        {"a\r\nb", 3},
        {"e\u0301", 1},
        {"Cafe\u0301", 4},
        {"a\u0323\u0307b", 2},
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", 1}, // family
        {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 2},                   // two flags
        {"\U0001F44D\U0001F3FD", 1},                                       // skin tone
        {"\uD55C\uAE00", 2},                                               // Hangul syllables
        {"\u1112\u1161\u11AB", 1},                                         // conjoining jamo
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Text::graphemeCount(c.input), c.count);
        // Counting and splitting have to agree, so that a count can serve as an index range over
        // the clusters.
        EXPECT_EQ(Text::graphemes(c.input).size(), c.count);
    }
    EXPECT_EQ(Text::graphemes("ae\u0301\r\n"), (std::vector<std::string>{"a", "e\u0301", "\r\n"}));
}

TEST(Text, CutsAtGraphemeBoundaries)
{
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    // Three clusters: the accented letter, the family and the "x". A cut after 2 keeps the first
    // two whole, and a count of 10 gives the entire text instead of failing.
    const std::string text = "e\u0301" + family + "x";
    struct Case {
        std::size_t count;
        std::string prefix;
        std::string suffix;
    };
    const Case cases[] = {
        {0, "", ""},     {1, "e\u0301", "x"}, {2, "e\u0301" + family, family + "x"},
        {3, text, text}, {10, text, text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(Text::prefixGraphemes(text, c.count), c.prefix);
        EXPECT_EQ(Text::suffixGraphemes(text, c.count), c.suffix);
    }
}

TEST(Text, CutsAPrefixWhereTheWholeTextsClustersEnd)
{
    // The prefix is found without splitting the whole text: it must end where the n-th cluster of
    // the whole text ends, also where ASCII meets what joins it.
    const std::vector<std::string> texts = {
        "",
        "abc",
        "a\r\nb",
        "\r\n\r\n",
        "\r",
        "ab\u0301c",
        "abc\r\u0301d",
        "ab\xff\xfe c",
        "x\U0001F468\u200D\U0001F469\r\n",
        std::string(40, 'a') + "e\u0301 done",
        // ASCII again after clusters beyond it, flags that pair up, Hangul syllables in jamo.
        "\u25B6 For use\U0001F1FA\U0001F1F8\U0001F1FA x\u0301y \u1100\u1161\u11A8!",
    };
    for (const auto& text : texts) {
        const auto clusters = Text::graphemes(text);
        // Goes one past the number of clusters, to cover a request for more than the text has.
        for (std::size_t count = 0; count <= clusters.size() + 1; ++count) {
            SCOPED_TRACE(text + " / " + std::to_string(count));
            std::string expected;
            for (std::size_t i = 0; i < count && i < clusters.size(); ++i) {
                expected += clusters[i];
            }
            EXPECT_EQ(Text::prefixGraphemes(text, count), expected);
        }
    }
}

TEST(Text, ClassifiesTheFirstScalar)
{
    struct Case {
        const char* grapheme;
        bool isLetter;
        bool isNumber;
        bool isWhitespace;
    };
    const Case cases[] = {
        {"a", true, false, false},
        {"\u00E9", true, false, false},
        {"e\u0301", true, false, false},
        {"\u5F20", true, false, false}, // CJK ideograph (Lo)
        {"\u02B0", true, false, false}, // modifier letter (Lm)
        {"7", false, true, false},
        {"\uFF11", false, true, false}, // full-width digit (Nd)
        {"\u2167", false, true, false}, // Roman numeral eight (Nl)
        {"\u00BD", false, true, false}, // one half (No)
        {"\u0301", false, false, false},
        {"-", false, false, false},
        {"\U0001F600", false, false, false},
        {" ", false, false, true},
        {"\u2028", false, false, true},
        {"", false, false, false},
        {"\xFF", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grapheme);
        EXPECT_EQ(Text::isLetter(c.grapheme), c.isLetter);
        EXPECT_EQ(Text::isNumber(c.grapheme), c.isNumber);
        EXPECT_EQ(Text::isWhitespace(c.grapheme), c.isWhitespace);
        const auto scalars = Text::scalars(c.grapheme);
        // front() needs a scalar to return, and an ill-formed byte would be judged as the U+FFFD
        // that replaces it, so both are left out.
        if (!scalars.empty() && Text::isValidUtf8(c.grapheme)) {
            EXPECT_EQ(Text::isLetterOrNumber(scalars.front()), c.isLetter || c.isNumber);
        }
    }
}

TEST(Text, ConvertsScalarsBothWays)
{
    EXPECT_EQ(Text::scalars("a\u00E9\U0001F600"), U"a\u00E9\U0001F600");
    EXPECT_EQ(Text::fromScalars(U"a\u00E9\U0001F600"), "a\u00E9\U0001F600");
    // Ill-formed input: one U+FFFD for each maximal ill-formed part.
    EXPECT_EQ(Text::scalars("a\xFF"
                            "b\xE2\x82"
                            "c\xED\xA0\x80"),
              U"a\uFFFDb\uFFFDc\uFFFD\uFFFD\uFFFD");
    // A surrogate and a value above 10FFFF are not scalar values, so each is replaced by U+FFFD.
    EXPECT_EQ(Text::fromScalars(std::u32string{0xD800, 0x110000, U'x'}), "\uFFFD\uFFFDx");
}

TEST(Text, ParsesNumbersStrictly)
{
    struct Case {
        const char* input;
        std::optional<double> value;
    };
    // The number has to fill the input, with no spaces, decimal comma, hexadecimal form or names
    // such as "inf". A value too large for a double is refused, while one too small becomes 0.
    const Case cases[] = {
        {"0", 0.0},
        {"42", 42.0},
        {"-3.25", -3.25},
        {"+7", 7.0},
        {"1.5e3", 1500.0},
        {"2E-2", 0.02},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e-400", 0.0}, // underflow is a finite (zero) result
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1,5", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"nan", std::nullopt},
        {"infinity", std::nullopt},
        {"1e999", std::nullopt},
        {"-1e999", std::nullopt},
        {"1e", std::nullopt},
        {"e5", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"12abc", std::nullopt},
        {"\uFF11", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Text::parseDouble(c.input), c.value);
    }
    // 0.0 and -0.0 compare equal, so the sign has to be read separately.
    EXPECT_TRUE(std::signbit(*Text::parseDouble("-0")));
}

TEST(Text, ParsesIntegersStrictly)
{
    struct Case {
        const char* input;
        std::optional<long long> value;
    };
    // Both ends of the range are accepted and the next value beyond each is refused. The smallest
    // value has a magnitude one above the largest, so it cannot be parsed as a positive number and
    // then negated. Leading zeros do not mean octal.
    const Case cases[] = {
        {"0", 0},
        {"-12", -12},
        {"+12", 12},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<long long>::max()},
        {"-9223372036854775808", std::numeric_limits<long long>::min()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {" 1", std::nullopt},
        {"0x1F", std::nullopt},
        {"+-1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Text::parseInteger(c.input), c.value);
    }
}

TEST(Text, FormatsDoublesLikeCPrintf)
{
    struct Case {
        double value;
        int precision;
        const char* text;
    };
    // The exact binary value is rounded, and a true tie goes to the even digit: 0.5 gives 0, 1.5
    // and 2.5 both give 2, and 0.125 gives 0.12. 2.675 is no tie, as it is stored slightly lower.
    // A negative result that rounds to zero keeps its sign, and a negative precision means the
    // default of six digits.
    const Case cases[] = {
        {0.5, 0, "0"},
        {1.5, 0, "2"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {-0.3, 0, "-0"},
        {-0.5, 0, "-0"},
        {-1.5, 0, "-2"},
        {0.0, 0, "0"},
        {72.4, 0, "72"},
        {500.6, 0, "501"},
        {1234567.0, 0, "1234567"}, // no grouping
        {2.675, 2, "2.67"},        // the binary value is just below the half
        {0.125, 2, "0.12"},
        {-1.005, 2, "-1.00"},
        {3.14159, 1, "3.1"},
        {1.0, 3, "1.000"},
        {1e21, 0, "1000000000000000000000"},
        {1.5, -1, "1.500000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " %." + std::to_string(c.precision) + "f");
        EXPECT_EQ(Text::formatDouble(c.value, c.precision), c.text);
    }
    EXPECT_EQ(Text::formatDouble(std::numeric_limits<double>::infinity(), 0), "inf");
    EXPECT_EQ(Text::formatDouble(std::numeric_limits<double>::quiet_NaN(), 2), "nan");
}

TEST(Text, FillsPlaceholdersInOrder)
{
    struct Case {
        const char* pattern;
        std::vector<std::string> arguments;
        const char* text;
    };
    // The pattern is read once from left to right, so in "%%@" the doubled sign becomes "%" first
    // and the "@" is plain text. A placeholder without an argument stays as it is, a spare
    // argument is ignored, and other forms such as %d are not placeholders.
    const Case cases[] = {
        {"%@ errors, %@ warnings.", {"3", "1"}, "3 errors, 1 warnings."},
        {"100%% done", {}, "100% done"},
        {"%@%% of %@", {"50", "x"}, "50% of x"},
        {"%%@", {"x"}, "%@"},
        {"%@ and %@", {"one"}, "one and %@"},
        {"no placeholders", {"unused"}, "no placeholders"},
        {"%d %s %", {"x"}, "%d %s %"},
        {"%@", {"%@"}, "%@"}, // arguments are not scanned again
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Text::format(c.pattern, c.arguments), c.text);
    }
}

TEST(Text, SearchesUnderCanonicalEquivalence)
{
    struct Case {
        const char* haystack;
        const char* needle;
        bool contains;
        bool startsWith;
        bool endsWith;
    };
    const Case cases[] = {
        {"Pre\u0301nom", "pr\u00E9", false, false, false},
        {"Pre\u0301nom", "Pr\u00E9", true, true, false},
        {"Caf\u00E9", "Cafe\u0301", true, true, true},
        {"Caf\u00E9", "e", false, false, false}, // "e" is not a part of "é"
        {"first name", "name", true, false, true},
        {"abc", "", true, true, true},
        {"", "a", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.haystack) + " / " + c.needle);
        EXPECT_EQ(Text::contains(c.haystack, c.needle), c.contains);
        EXPECT_EQ(Text::startsWith(c.haystack, c.needle), c.startsWith);
        EXPECT_EQ(Text::endsWith(c.haystack, c.needle), c.endsWith);
    }
}

TEST(Text, ReplacesSplitsAndJoins)
{
    EXPECT_EQ(Text::replaceAll("a-b-c", "-", "+"), "a+b+c");
    // Matches are taken from the left and do not overlap: the first two letters become "b" and the
    // third is left over.
    EXPECT_EQ(Text::replaceAll("aaa", "aa", "b"), "ba");
    // An empty search text replaces nothing, although contains finds it everywhere.
    EXPECT_EQ(Text::replaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(Text::replaceAll("Cafe\u0301 cafe\u0301", "\u00E9", "e"), "Cafe cafe");
    EXPECT_EQ(Text::split("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
    // Splitting gives one piece more than there are separators, so an empty text is one empty
    // piece and not an empty list.
    EXPECT_EQ(Text::split("", ','), (std::vector<std::string>{""}));
    EXPECT_EQ(Text::split("a,", ','), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(Text::join({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(Text::join({}, ", "), "");
}

TEST(Text, Utf8ValidationRejectsEveryIllFormedSequence)
{
    struct Case {
        std::string bytes;
        bool isValid;
    };
    // The refused sequences are ill-formed in different ways: cut short (C3), longer than needed
    // (C0 AF and E0 80 AF, both for "/"), a surrogate (ED A0 80 for U+D800), beyond the last code
    // point (F4 90 80 80 for U+110000), or a continuation byte with no start (80). A NUL byte is
    // valid; its string needs the explicit length 3 to hold it.
    const std::vector<Case> cases = {
        {"plain", true},
        {"\u00e9\u6771\U0001F600", true},
        {"\xc3", false},
        {"\xc0\xaf", false},
        {"\xe0\x80\xaf", false},
        {"\xed\xa0\x80", false},
        {"\xf4\x90\x80\x80", false},
        {"\xff", false},
        {std::string("a\0b", 3), true},
        {"caf\xc3", false},
        {"\x80", false},
        {"caf\xe9", false},
    };
    for (const auto& c : cases) {
        // The bytes are printed in escaped form, since some of them are not valid text for a trace
        // message.
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(Text::isValidUtf8(c.bytes), c.isValid);
    }
}

} // namespace
} // namespace orvane
