/*
 * Pins down the regular expression wrapper: Unicode-aware matching, options, byte offsets, groups,
 * replacement and errors. A pattern is compiled by the constructor and can then be searched,
 * matched in full, listed or used for replacing. Failures arrive as Error in one domain, with code
 * 1 for a bad pattern, 2 for a bad replacement and 3 for a match that runs out of resources. One
 * compiled Regex may be shared by threads, since its const methods are called on it at the same
 * time.
 */
#include "core/common/Regex.h"

#include <thread>

#include <gtest/gtest.h>

#include "core/common/Error.h"

namespace orvane {
namespace {

TEST(Regex, FollowsIcuSemantics)
{
    struct Case {
        const char* pattern;
        const char* subject;
        bool found;
    };
    // \d, \w and \b go by Unicode properties, not ASCII. Without the multiline option "$" matches
    // at the very end or before a final line break, so "a\nb" does not match "^a$" although a line
    // ends after the "a".
    const Case cases[] = {
        {"^\\d+$", "12", true},
        {"^\\d+$", "\uFF11\uFF12", true},     // full-width digits
        {"^\\d+$", "\u0661\u0662", true},     // Arabic-Indic digits
        {"\\[\\d+\\]$", "items[12]\n", true}, // "$" before a final line break
        {"\\[\\d+\\]$", "items[12] ", false},
        {"^a$", "a\nb", false},
        {"\\bein\\b", "being", false},
        {"\\bein\\b", "(ein)", true},
        {"\\w+", "\u00E9t\u00E9", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.subject);
        EXPECT_EQ(Regex(c.pattern).search(c.subject), c.found);
    }
}

TEST(Regex, HonoursOptions)
{
    EXPECT_TRUE(Regex("abc", Regex::caseInsensitive).search("xABCx"));
    EXPECT_FALSE(Regex("abc").search("xABCx"));
    EXPECT_TRUE(Regex("^b$", Regex::multiline).search("a\nb\nc"));
    EXPECT_FALSE(Regex("a.b").search("a\nb"));
    EXPECT_TRUE(Regex("a.b", Regex::dotAll).search("a\nb"));
}

TEST(Regex, FullMatchCoversTheWholeSubject)
{
    // fullMatch needs no anchors in the pattern: one digit too many or a leading space makes it
    // fail, while search still finds the number inside.
    const Regex regex("\\d{3}-\\d{2}-\\d{4}");
    EXPECT_TRUE(regex.fullMatch("123-45-6789"));
    EXPECT_FALSE(regex.fullMatch("123-45-67890"));
    EXPECT_FALSE(regex.fullMatch(" 123-45-6789"));
    EXPECT_TRUE(regex.search(" 123-45-6789"));
}

TEST(Regex, ReportsByteOffsetsAndGroups)
{
    // The third group is optional. It separates a group that took no part in the match, which is
    // nullopt, from one that matched text.
    const Regex regex("(\\w+)\\[(\\d+)\\](x)?");
    const std::string subject = "\u00E9\u00E9 caf\u00E9[12] b[3]x";
    const auto first = regex.firstMatch(subject);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, "caf\u00E9[12]");
    EXPECT_EQ(first->offset, 5u); // two two-byte letters and a space
    ASSERT_EQ(first->groups.size(), 3u);
    EXPECT_EQ(first->groups[0], "caf\u00E9");
    EXPECT_EQ(first->groups[1], "12");
    EXPECT_EQ(first->groups[2], std::nullopt);

    const auto all = regex.allMatches(subject);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].text, "b[3]x");
    // Offsets count bytes of UTF-8. The first match starts at 5 and is 9 bytes long, as its
    // accented letter takes two; after the space at 14 the second starts at 15.
    EXPECT_EQ(all[1].offset, subject.find("b[3]"));
    EXPECT_EQ(all[1].groups[2], "x");

    EXPECT_FALSE(regex.firstMatch("nothing here"));
    EXPECT_TRUE(regex.allMatches("").empty());
}

TEST(Regex, StepsOverEmptyMatches)
{
    const auto matches = Regex("x*").allMatches("axb");
    // The empty match at 2 begins where "x" ended, and the one at 3 sits at the end of the
    // subject. After an empty match the search has to move on, or it would find the same one for
    // ever.
    ASSERT_EQ(matches.size(), 4u); // "", "x", "", "" at 0, 1, 2, 3
    EXPECT_EQ(matches[1].text, "x");
    EXPECT_EQ(matches[3].offset, 3u);
}

TEST(Regex, ReplacesWithGroupReferences)
{
    struct Case {
        const char* pattern;
        const char* subject;
        const char* replacement;
        const char* all;
        const char* first;
    };
    // In the template $1 stands for a group and \$ for a plain dollar sign. In the second case "$"
    // matches before the final line break, so the break is not part of the match and stays in the
    // result.
    const Case cases[] = {
        {"(\\w+)\\[(\\d+)\\]$", "items[12]", "$1#$2", "items#12", "items#12"},
        {"\\[\\d+\\]$", "items[12]\n", "", "items\n", "items\n"},
        {"\\[\\d+\\]", "a[1]b[23]", "", "ab", "ab[23]"},
        {"(a)", "banana", "<$1>", "b<a>n<a>n<a>", "b<a>nana"},
        {"\\s+", "a \u00A0\tb", " ", "a b", "a b"},
        {"x", "abc", "$1", "abc", "abc"}, // no match: the template is never used
        {"o", "f\u00F6o", "0", "f\u00F60", "f\u00F60"},
        {"\\$", "a$b", "\\$\\$", "a$$b", "a$$b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.subject);
        const Regex regex(c.pattern);
        EXPECT_EQ(regex.replaceAll(c.subject, c.replacement), c.all);
        EXPECT_EQ(regex.replaceFirst(c.subject, c.replacement), c.first);
    }
}

TEST(Regex, RefusesBadPatternsAndReplacements)
{
    for (const char* pattern : {"(", "[a-", "a{2,1}", "*a", "\\"}) {
        SCOPED_TRACE(pattern);
        try {
            Regex regex(pattern);
            // Reached only if the constructor accepted the pattern; without it a missing exception
            // would pass unnoticed.
            ADD_FAILURE() << "compiled";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), "OrvaneDesk.Regex");
            EXPECT_EQ(error.code(), 1);
            // The message has to quote the pattern, so that whoever reads the error can tell which
            // one failed.
            EXPECT_NE(std::string(error.what()).find(pattern), std::string::npos);
        }
    }
    // The pattern has one group, so $2 refers to none. The error needs a match to show up: the
    // same kind of reference passes when nothing is replaced.
    const Regex regex("(a)");
    try {
        regex.replaceAll("a", "$2");
        ADD_FAILURE() << "replaced";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), "OrvaneDesk.Regex");
        EXPECT_EQ(error.code(), 2);
    }
}

TEST(Regex, ExhaustedBacktrackingIsAnErrorNotACrash)
{
    // There is no "c" to find, and each "a" taken by the repeated group leaves a point to go back
    // to. Three million of them exhaust the matcher, which has to report that instead of
    // overflowing the stack.
    const std::string hostile(3'000'000, 'a');
    try {
        Regex("(a|b)*c").search(hostile);
        ADD_FAILURE() << "matched";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), "OrvaneDesk.Regex");
        EXPECT_EQ(error.code(), 3);
    }
}

TEST(Regex, OneRegexServesManyThreads)
{
    const Regex regex("(\\d+)-(\\d+)");
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    // The vector has its full size before the threads start, and each thread writes only its own
    // element, so the counts need no lock.
    for (std::size_t t = 0; t < failures.size(); ++t) {
        // t is captured by value because the loop changes it while the thread runs. For i = 12 and
        // t = 3 the subject "n 12-3" has to become "n 3:12".
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                const std::string subject = "n " + std::to_string(i) + "-" + std::to_string(t);
                const auto match = regex.firstMatch(subject);
                if (!match || match->groups[0] != std::to_string(i) ||
                    regex.replaceAll(subject, "$2:$1") !=
                        "n " + std::to_string(t) + ":" + std::to_string(i)) {
                    ++failures[t];
                }
            }
        });
    }
    // The counts may be read only after the joins, and destroying a thread that is still joinable
    // would end the process.
    for (auto& thread : threads) {
        thread.join();
    }
    for (const int count : failures) {
        EXPECT_EQ(count, 0);
    }
}

TEST(Regex, MovesKeepThePattern)
{
    Regex original("a+");
    Regex moved(std::move(original));
    EXPECT_EQ(moved.pattern(), "a+");
    EXPECT_TRUE(moved.search("baa"));
}

} // namespace
} // namespace orvane
