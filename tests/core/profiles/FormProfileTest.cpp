/*
 * Checks the text form of profiles: encode turns records into JSON, and decode reads them back or
 * throws for the whole file. Encoding is compared with the general JSON coding of the same
 * records, and decoding with the general parser, so the two routes cannot drift apart. Most tests
 * start from one sample profile and change a single thing in the record or in its text.
 */
#include "core/profiles/FormProfile.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "core/common/Error.h"
#include "core/profiles/ProfilesFile.h"

namespace orvane {
namespace {

using namespace std::chrono;

constexpr auto june17 = sys_days{2026y / June / 17} + 9h + 30min;
// In capitals, the form in which the reader returns ids.
const std::string profileID = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

// Its three fields cover the three states of a value: present, absent because sensitive, and
// present but empty.
FormProfile sampleProfile()
{
    return {profileID,
            "Jordan",
            FormProfileType::business,
            {{"city", "City", "Springfield", false, june17},
             {"ssn", "SSN", std::nullopt, true, june17},
             {"zip", "ZIP Code", "", false, june17}},
            june17,
            june17 + 1h};
}

// An absent value has no key at all while an empty one is written as "", and that difference must
// survive the round trip.
TEST(FormProfile, FileLeavesOutValueOfSensitiveFieldAndReadsBack)
{
    const FormProfile profile = sampleProfile();
    const std::string text = ProfilesFile::encode(std::vector<FormProfile>{profile});

    const Json json = JsonText::parse(text);
    ASSERT_TRUE(json.is_array());
    const Json& fields = json[0]["fields"];
    EXPECT_EQ(fields[0]["value"], "Springfield");
    EXPECT_FALSE(fields[1].contains("value"));
    EXPECT_EQ(fields[2]["value"], "");
    EXPECT_EQ(json[0]["id"], profileID);
    EXPECT_EQ(json[0]["type"], "business");
    EXPECT_EQ(json[0]["createdAt"], "2026-06-17T09:30:00Z");

    // Keys sorted in every object, one member per line.
    const auto at = [&](const char* key) { return text.find(std::string("\"") + key + "\""); };
    // Looks at the first occurrence of each key, which is enough because the first field stands in
    // the first profile.
    EXPECT_LT(at("createdAt"), at("fields"));
    EXPECT_LT(at("fields"), at("isSensitive"));
    EXPECT_LT(at("isSensitive"), at("label"));
    EXPECT_LT(at("name"), at("type"));
    EXPECT_NE(text.find("\n"), std::string::npos);

    const auto read = ProfilesFile::decode(text);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], profile);
    // Sensitive fields count as visible too, so the one SSN is in both numbers.
    EXPECT_EQ(read[0].visibleFieldCount(), 3u);
    EXPECT_EQ(read[0].sensitiveFieldCount(), 1u);
}

// The file keeps whole seconds, so 09:30:00.750 comes back as 09:30:00.
TEST(FormProfile, FractionOfSecondIsDroppedOnWriting)
{
    FormProfile profile = sampleProfile();
    profile.updatedAt = june17 + 750ms;
    const std::string text = ProfilesFile::encode(std::vector<FormProfile>{profile});
    EXPECT_NE(text.find("\"2026-06-17T09:30:00Z\""), std::string::npos);
    EXPECT_EQ(text.find(".750"), std::string::npos);
    const auto read = ProfilesFile::decode(text);
    // The records differ only by the lost fraction, which makes this inequality the expected
    // outcome.
    EXPECT_NE(read.at(0), profile);
    EXPECT_EQ(read.at(0).updatedAt, june17);
}

TEST(FormProfile, ReaderAcceptsAnyLayoutAndKeepsValueOfSensitiveField)
{
    // Keys come in another order and unknown ones hold nested objects with an "id" of their own,
    // which must not be mistaken for the profile's. The lower-case id checks the change to
    // capitals.
    const auto read = ProfilesFile::decode(
        R"([{"updatedAt":"2026-06-17T09:30:00Z","type":"custom","name":"A","id":)"
        R"("e621e1f8-c36c-495a-93fc-0c247a3e6e5f","extra":[1,{"id":[{}]}],"createdAt":)"
        R"("2026-06-17T09:30:00Z","fields":[{"id":"ssn","label":"SSN","isSensitive":true,)"
        R"("updatedAt":"2026-06-17T09:30:00Z","value":"123","more":{"x":[1]}},{"id":"city",)"
        R"("label":"City","value":null,)"
        R"("isSensitive":false,"updatedAt":"2026-06-17T09:30:00Z"}]}])");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].id, profileID); // upper-cased
    EXPECT_EQ(read[0].type, FormProfileType::custom);
    // The writer never emits such a value, but the reader hands it on if a file has one.
    EXPECT_EQ(read[0].fields[0].value, "123");
    // An explicit null reads the same as a missing key.
    EXPECT_EQ(read[0].fields[1].value, std::nullopt);
    EXPECT_TRUE(ProfilesFile::decode("[]").empty());
}

TEST(FormProfile, DatesPastTheClockRangeStayLateAcrossSaves)
{
    // The system clock ends in 2262; a later date overflowed it and came back as 1713.
    std::string text = ProfilesFile::encode(std::vector<FormProfile>{sampleProfile()});
    // Both dates are 20 characters long and the new one does not match the search, so the loop
    // ends. The profile's updatedAt is an hour later and keeps its date.
    for (auto at = text.find("2026-06-17T09:30:00Z"); at != std::string::npos;
         at = text.find("2026-06-17T09:30:00Z", at)) {
        text.replace(at, 20, "9999-12-31T23:59:59Z");
    }
    const auto read = ProfilesFile::decode(text);
    ASSERT_EQ(read.size(), 1U);
    EXPECT_GT(read[0].createdAt, system_clock::time_point(sys_days{2262y / January / 1}));
    const auto again = ProfilesFile::decode(ProfilesFile::encode(read));
    // A second round trip must give the same time again, or the date would move with each save.
    EXPECT_EQ(again[0].createdAt, read[0].createdAt);
    EXPECT_EQ(again[0].fields[0].updatedAt, read[0].fields[0].updatedAt);
}

// One bad element rejects everything: a partly loaded list would lose the rest at the next save.
TEST(FormProfile, AnyBadElementMakesTheWholeFileUnreadable)
{
    const std::string good = ProfilesFile::encode(std::vector<FormProfile>{sampleProfile()});
    // Changes the first occurrence only. The search text must match the encoder's spacing exactly,
    // and the check reports one that does not.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // The same profile twice is valid JSON and each copy is valid alone; only the repeated id
    // makes it bad.
    const auto twice = [&] {
        Json json = JsonText::parse(good);
        json.push_back(json[0]);
        return JsonText::write(json);
    };
    struct Case {
        std::string name;
        std::string text;
    };
    // Most cases keep the JSON well formed so that the record rules are what refuses them. "fields
    // as text", for example, hands the old array to an unknown key "f" to keep the brackets
    // balanced.
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"empty", ""},
        {"object instead of array", "{}"},
        {"type with a capital", replaced("\"business\"", "\"Business\"")},
        {"unknown type", replaced("\"business\"", "\"family\"")},
        {"fraction of a second", replaced("2026-06-17T09:30:00Z", "2026-06-17T09:30:00.250Z")},
        {"date without zone", replaced("2026-06-17T09:30:00Z", "2026-06-17T09:30:00")},
        {"id that is no UUID", replaced(profileID, "../../etc/passwd")},
        {"flag as text", replaced("\"isSensitive\": true", "\"isSensitive\": \"true\"")},
        {"name as number", replaced("\"name\": \"Jordan\"", "\"name\": 7")},
        {"missing label", replaced("\"label\": \"City\",", "")},
        {"fields as text", replaced("\"fields\": [", "\"fields\": \"x\", \"f\": [")},
        {"duplicate id", twice()},
        {"array as an element", "[[]]"},
        {"number as an element", "[1]"},
        {"scalar file", "7"},
        {"field as text", replaced("\"fields\": [", "\"fields\": [\"x\", ")},
        {"known key holding an object", replaced("\"name\": \"Jordan\"", "\"name\": {}")},
        {"value as number", replaced("\"value\": \"Springfield\"", "\"value\": 5")},
        {"value as object", replaced("\"value\": \"Springfield\"", "\"value\": {\"a\": 1}")},
        {"flag as null", replaced("\"isSensitive\": true", "\"isSensitive\": null")},
        {"trailing text", good + "]"},
        {"oversized", "[" + std::string(ProfilesFile::maximumBytes, ' ') + "]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be the project's own Error; any other exception type fails the case.
        EXPECT_THROW(ProfilesFile::decode(c.text), Error);
    }
}

TEST(FormProfile, FileTextEqualsTheRecordsJsonCoding)
{
    // Escapes, text beyond ASCII and broken UTF-8 are written as the JSON kit writes them.
    FormProfile tricky = sampleProfile();
    // Quotes, a backslash, a tab and a control character need escapes, and \xff is never valid in
    // UTF-8.
    tricky.name = "Jo \"JJ\" \\ O\u2019Brien\t\x01 \xff end";
    tricky.fields[0].label = "Stra\u00dfe / \u4f4f\u6240";
    tricky.fields[0].value = "line\nbreak";
    // A profile without fields checks the empty array between two records.
    FormProfile empty = sampleProfile();
    empty.id = "00000000-0000-4000-8000-000000000000";
    empty.fields.clear();
    const std::vector<FormProfile> profiles{tricky, empty};

    const std::string text = ProfilesFile::encode(profiles);
    // Compares the whole text, so spacing, key order and escapes must all agree with the general
    // writer.
    EXPECT_EQ(text, JsonText::write(Json(profiles)));
    EXPECT_EQ(ProfilesFile::encode(std::vector<FormProfile>{}), JsonText::write(Json::array()));

    const auto read = ProfilesFile::decode(text);
    ASSERT_EQ(read.size(), 2u);
    // Compared without the name, which cannot come back unchanged: its \xff returns as the
    // replacement character U+FFFD.
    EXPECT_EQ(read[0].fields, tricky.fields);
    EXPECT_EQ(read[0].name, "Jo \"JJ\" \\ O\u2019Brien\t\x01 \ufffd end");
    EXPECT_EQ(read[1], empty);
    // The records' own decoders read the same text to the same records.
    EXPECT_EQ(JsonText::parse(text).get<std::vector<FormProfile>>(), read);
}

// No case states whether it is valid. The general parser decides, and the file reader must accept
// the same texts with the same records and refuse the rest.
TEST(FormProfile, FileReaderAgreesWithTheRecordsDecoders)
{
    // One profile whose name is spliced in raw, with a tail of further text.
    const auto file = [](std::string_view name, std::string_view extra = "",
                         std::string_view tail = "") {
        // The name goes in unescaped, so broken bytes and ready-made escapes reach the parser as
        // they are.
        return std::string(R"([{"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "name": ")") +
               std::string(name) + "\"" + std::string(extra) +
               R"(, "type": "custom", "createdAt": "2026-06-17T09:30:00Z",)"
               R"( "updatedAt": "2026-06-17T09:30:00Z", "fields": []})" +
               std::string(tail) + "]";
    };
    struct Case {
        const char* name;
        std::string text;
    };
    // Among the broken encodings, ed a0 80 would be the surrogate U+D800, and f4 90 80 80 would be
    // U+110000, one past the last code point.
    const Case cases[] = {
        {"plain", file("Jordan")},
        {"two and three byte characters", file("Zo\u00eb \u4f4f\u6240")},
        {"four byte character", file("\U0001f511")},
        {"escapes", file(R"(a\"b\\c\n\u00e9\ud83d\udd11)")},
        {"numbers and nesting in unknown keys",
         file("A", R"(, "x": [1, -2.5e3, {"y": [true, null]}])")},
        {"tabs and carriage returns", "\t[\r\n" + file("A").substr(1)},
        {"overlong encoding", file("\xc0\xaf")},
        {"encoded surrogate", file("\xed\xa0\x80")},
        {"beyond the last code point", file("\xf4\x90\x80\x80")},
        {"truncated character", file("\xe4\xbd")},
        {"lone continuation byte", file("\x80")},
        {"raw control character", file("a\x01b")},
        {"missing comma", file("A", R"( "x": 1)")},
        {"trailing comma", file("A", ",")},
        {"extra closing bracket", file("A", "", "]")},
        {"misspelt literal", file("A", R"(, "x": tru)")},
        {"second value at the top", file("A") + " []"},
        {"key without colon", file("A", R"(, "x" 1)")},
        {"unterminated string", R"([{"id": "E621)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays empty when the general parser or a record decoder throws, and that selects the
        // branch below.
        std::optional<std::vector<FormProfile>> general;
        try {
            general = JsonText::parse(c.text).get<std::vector<FormProfile>>();
        } catch (const Error&) {
        }
        if (general) {
            // Equal records are required, not just acceptance by both.
            EXPECT_EQ(ProfilesFile::decode(c.text), *general);
        } else {
            EXPECT_THROW(ProfilesFile::decode(c.text), Error);
        }
    }
}

// The raw values are what the file stores, so changing one would make existing files unreadable;
// titles are only for display.
TEST(FormProfile, TypesKeepTheirOrderAndExactRawValues)
{
    std::vector<std::string_view> raw;
    std::vector<std::string_view> titles;
    for (const auto type : FormProfileTypes::allCases) {
        raw.push_back(FormProfileTypes::rawValue(type));
        titles.push_back(FormProfileTypes::title(type));
    }
    EXPECT_EQ(raw, (std::vector<std::string_view>{"personal", "business", "employee", "client",
                                                  "custom"}));
    EXPECT_EQ(titles, (std::vector<std::string_view>{"Personal", "Business", "Employee", "Client",
                                                     "Custom"}));
    // Matching is exact: a title is not accepted in place of the raw value.
    EXPECT_EQ(FormProfileTypes::fromRawValue("Personal"), std::nullopt);
}

} // namespace
} // namespace orvane
