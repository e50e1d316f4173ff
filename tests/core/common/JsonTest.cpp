/*
 * Checks the JSON text and ISO date helpers. Writing must give sorted keys and readable Unicode,
 * and parsing that text must restore the value. Numbers that JSON cannot hold and text that cannot
 * be parsed end in an Error of one domain, so callers need to catch only that type. Dates differ:
 * text that does not fit the accepted form gives no value instead of an exception.
 */
#include "core/common/Json.h"

#include <limits>

#include <gtest/gtest.h>

#include "core/common/Error.h"

namespace orvane {
namespace {

using namespace std::chrono;

TEST(JsonText, WritesSortedPrettyUnescapedText)
{
    // Keys go in out of order, at the top and in the nested object, so sorted output cannot come
    // from insertion order.
    Json value;
    value["zeta"] = 1;
    value["alpha"] = Json::array({true, nullptr});
    value["name"] = "Zo\u00EB \u6771\u4EAC";
    value["nested"] = {{"b", 2}, {"a", 1.5}};
    EXPECT_EQ(JsonText::write(value), "{\n"
                                      "  \"alpha\": [\n"
                                      "    true,\n"
                                      "    null\n"
                                      "  ],\n"
                                      "  \"name\": \"Zo\u00EB \u6771\u4EAC\",\n"
                                      "  \"nested\": {\n"
                                      "    \"a\": 1.5,\n"
                                      "    \"b\": 2\n"
                                      "  },\n"
                                      "  \"zeta\": 1\n"
                                      "}");
    EXPECT_EQ(JsonText::writeCompact(value),
              "{\"alpha\":[true,null],\"name\":\"Zo\u00EB \u6771\u4EAC\",\"nested\":{\"a\":1.5,"
              "\"b\":2},\"zeta\":1}");
    EXPECT_EQ(JsonText::parse(JsonText::write(value)), value);
}

TEST(JsonText, RefusesNonFiniteNumbersAnywhere)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Json value;
    };
    // JSON has no notation for NaN or infinity, so they must be found at any depth, not just at
    // the top.
    const Case cases[] = {
        {"top-level NaN", Json(nan)},
        {"infinity in an object", Json{{"a", {{"b", infinity}}}}},
        {"negative infinity in an array", Json{{"list", Json::array({1, 2, -infinity})}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both writers have to refuse, since each can be called alone.
        for (const bool pretty : {true, false}) {
            try {
                pretty ? JsonText::write(c.value) : JsonText::writeCompact(c.value);
                ADD_FAILURE() << "written";
            } catch (const Error& error) {
                EXPECT_EQ(error.domain(), "OrvaneDesk.JSON");
            }
        }
    }
    // The largest finite double is still a valid number and must pass.
    EXPECT_NO_THROW(JsonText::write(Json{{"max", std::numeric_limits<double>::max()}}));
}

TEST(JsonText, ParseFailuresAreSentences)
{
    struct Case {
        const char* text;
        const char* position;
    };
    // Lines and columns count from 1. In the third text the 2 stands where a colon belongs, after
    // two spaces, three characters of key and a space, so at column 7. Text that ends too early is
    // reported at its last character: column 6 for the six characters of the fourth.
    const Case cases[] = {
        {"", "line 1, column 1"},
        {"{\"a\": }", "line 1, column 7"},
        {"{\n  \"a\": 1,\n  \"b\" 2\n}", "line 3, column 7"},
        {"[1, 2", "line 1, column 6"},
        {"{} }", "line 1, column 4"},
        {"\"\xFF\"", "line 1, column 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            JsonText::parse(c.text);
            ADD_FAILURE() << "parsed";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), "OrvaneDesk.JSON");
            const std::string sentence = error.what();
            EXPECT_NE(sentence.find(c.position), std::string::npos) << sentence;
            EXPECT_EQ(sentence.back(), '.');
        }
    }
}

// A double ends near 1.8e308, so 1e400 is well-formed JSON that has no value here. The whole
// sentence is compared, and it names no position.
TEST(JsonText, NumbersBeyondTheDoubleRangeFailWithASentence)
{
    // The library fails these as out_of_range, which escaped readers that catch only ours.
    for (const char* text : {"1e400", "[1, -1e999]", "{\"bookmark\": 1e999}"}) {
        SCOPED_TRACE(text);
        try {
            JsonText::parse(text);
            ADD_FAILURE() << "parsed";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), "OrvaneDesk.JSON");
            EXPECT_STREQ(error.what(),
                         "The text is not valid JSON (a number is beyond the supported range).");
        }
    }
}

TEST(JsonText, NestingDepthCountsContainersOutsideStrings)
{
    struct Case {
        std::string name;
        std::string text;
        std::size_t depth;
    };
    // The result is the largest number of containers open at once. In the escaped backslash case
    // the quote after the pair closes the string, so the brackets behind it count and give 3;
    // taking that quote as escaped would give 1. Surplus closers must not push the count below
    // zero, and a million levels must not exhaust the stack.
    const std::vector<Case> cases = {
        {"scalar", "12", 0},
        {"empty", "", 0},
        {"flat object", R"({"a":1,"b":[]})", 2},
        {"brackets in a string", R"({"a":"[[{{"})", 1},
        {"escaped quote before brackets", R"({"a":"\"[[[","b":[1]})", 2},
        {"escaped backslash ends the string", R"(["\\",[[1]]])", 3},
        {"unicode escape", R"(["\u005b\u0022",[]])", 2},
        {"siblings do not add up", "[[1],[2],[[3]]]", 3},
        {"unbalanced closers", "]]][1]", 1},
        {"a million levels", std::string(1'000'000, '[') + std::string(1'000'000, ']'), 1'000'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JsonText::nestingDepth(c.text), c.depth);
    }
}

TEST(IsoDate, FormatsWholeSecondsInUtc)
{
    const sys_seconds time = sys_days{2026y / June / 17} + 9h + 30min;
    EXPECT_EQ(IsoDate::format(time), "2026-06-17T09:30:00Z");
    // The fraction is dropped, not rounded: 999 milliseconds still give second 00.
    EXPECT_EQ(IsoDate::format(system_clock::time_point{time} + milliseconds{999}),
              "2026-06-17T09:30:00Z");
    EXPECT_EQ(IsoDate::format(sys_seconds{}), "1970-01-01T00:00:00Z");
    EXPECT_EQ(IsoDate::format(sys_seconds{} - 1s), "1969-12-31T23:59:59Z");
}

TEST(IsoDate, ParsesOffsetsAndRejectsEverythingElse)
{
    const sys_seconds expected = sys_days{2026y / June / 17} + 9h + 30min;
    struct Case {
        const char* text;
        std::optional<sys_seconds> time;
    };
    // The offset is subtracted to reach UTC: 11:30 at +02:00 and 04:00 at -05:30 are both 09:30,
    // and 00:30 at +15:00 falls back to the day before. Fractions are refused even when zero, as
    // are second 60, hour 24 and an offset without its colon. February 29 passes for 2024 but not
    // for 2025.
    const Case cases[] = {
        {"2026-06-17T09:30:00Z", expected},
        {"2026-06-17T11:30:00+02:00", expected},
        {"2026-06-17T04:00:00-05:30", expected},
        {"2026-06-17T09:30:00+00:00", expected},
        {"2026-06-18T00:30:00+15:00", expected},
        {"2024-02-29T00:00:00Z", sys_days{2024y / February / 29}},
        {"2026-06-17T09:30:00.5Z", std::nullopt},
        {"2026-06-17T09:30:00.000Z", std::nullopt},
        {"2026-06-17T09:30:00", std::nullopt},
        {"2026-06-17 09:30:00Z", std::nullopt},
        {"2026-06-17T09:30Z", std::nullopt},
        {"2026-06-17", std::nullopt},
        {"2026-13-17T09:30:00Z", std::nullopt},
        {"2025-02-29T09:30:00Z", std::nullopt},
        {"2026-06-17T24:00:00Z", std::nullopt},
        {"2026-06-17T09:60:00Z", std::nullopt},
        {"2026-06-17T09:30:60Z", std::nullopt},
        {"2026-06-17T09:30:00+2:00", std::nullopt},
        {"2026-06-17T09:30:00+0200", std::nullopt},
        {"2026-06-17T09:30:00+02:60", std::nullopt},
        {"2026-06-17T09:30:00Z ", std::nullopt},
        {" 2026-06-17T09:30:00Z", std::nullopt},
        {"2026-6-17T09:30:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsoDate::parse(c.text), c.time);
    }
}

} // namespace
} // namespace orvane
