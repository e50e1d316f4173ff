/*
 * Checks the lookup table that ties enum values to their text, at compile time and at run time,
 * and its use for JSON. A single constexpr table feeds all the tests: lookups in both directions
 * first, then a round trip through JSON, then the errors for JSON that does not fit. A failed
 * lookup gives an empty text or no value, while failed decoding throws.
 */
#include "core/common/EnumCoding.h"

#include "core/common/Error.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {
namespace {

// `unlisted` stands for a value a table leaves out (or a value cast from a stray integer).
enum class Shade { light, dark, unlisted };

// The order differs from the enum's on purpose of the check below: allCases follows the table,
// dark before light, and leaves out unlisted.
constexpr auto shades = EnumCoding::table<Shade>({
    {Shade::dark, "dark"},
    {Shade::light, "Light & Airy"},
});

// The lookups are usable at compile time.
static_assert(EnumCoding::allCases(shades) == std::array{Shade::dark, Shade::light});
static_assert(EnumCoding::rawValue(shades, Shade::light) == "Light & Airy");
static_assert(EnumCoding::fromRawValue(shades, "dark") == Shade::dark);

TEST(EnumCoding, RawValuesAreLookedUpInTheTable)
{
    EXPECT_EQ(EnumCoding::rawValue(shades, Shade::dark), "dark");
    EXPECT_EQ(EnumCoding::rawValue(shades, Shade::unlisted), "");
    // A value that no enumerator names must also end in the empty text, without reading outside
    // the table.
    EXPECT_EQ(EnumCoding::rawValue(shades, static_cast<Shade>(42)), "");
}

TEST(EnumCoding, FromRawValueMatchesExactlyOnly)
{
    struct Case {
        std::string_view name;
        std::string_view raw;
        std::optional<Shade> expected;
    };
    // The explicit length of 5 keeps the NUL in the view; without it the text would equal the
    // listed name and match. The identifier light fails because only the table's text, Light &
    // Airy, counts.
    const std::vector<Case> cases = {
        {"listed name", "dark", Shade::dark},
        {"name with spaces and symbols", "Light & Airy", Shade::light},
        {"other case", "Dark", std::nullopt},
        {"prefix", "dar", std::nullopt},
        {"trailing space", "dark ", std::nullopt},
        {"trailing NUL", std::string_view("dark\0", 5), std::nullopt},
        {"empty text", "", std::nullopt},
        {"case identifier of a display name", "light", std::nullopt},
        {"unlisted case identifier", "unlisted", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(EnumCoding::fromRawValue(shades, c.raw), c.expected);
    }
}

TEST(EnumCoding, JsonRoundTripsEveryCase)
{
    for (Shade shade : EnumCoding::allCases(shades)) {
        SCOPED_TRACE(std::string(EnumCoding::rawValue(shades, shade)));
        Json json;
        EnumCoding::toJson(json, shades, shade);
        ASSERT_TRUE(json.is_string());
        EXPECT_EQ(json.get<std::string>(), EnumCoding::rawValue(shades, shade));
        EXPECT_EQ(EnumCoding::fromJson(json, shades, "Shade", "Expected a shade as a string."),
                  shade);
    }
}

TEST(EnumCoding, FromJsonFailsWithDecodingErrors)
{
    struct Case {
        std::string_view name;
        Json json;
        Decoding::Failure expectedCode;
        std::string expectedSentence;
    };
    // A string that is not in the table gives dataCorrupted with a sentence built from the type
    // name and the text. Anything but a string gives typeMismatch with the caller's own sentence,
    // even an array that holds a listed name.
    const std::vector<Case> cases = {
        {"unknown text", "Dim", Decoding::Failure::dataCorrupted,
         "Cannot initialize Shade from invalid String value Dim."},
        {"empty text", "", Decoding::Failure::dataCorrupted,
         "Cannot initialize Shade from invalid String value ."},
        {"number", 1, Decoding::Failure::typeMismatch, "Expected a shade as a string."},
        {"null", nullptr, Decoding::Failure::typeMismatch, "Expected a shade as a string."},
        {"array holding a name", Json::array({"dark"}), Decoding::Failure::typeMismatch,
         "Expected a shade as a string."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        try {
            (void)EnumCoding::fromJson(c.json, shades, "Shade", "Expected a shade as a string.");
            ADD_FAILURE() << "expected a failure";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), Decoding::domain);
            EXPECT_EQ(error.code(), static_cast<int>(c.expectedCode));
            EXPECT_EQ(std::string(error.what()), c.expectedSentence);
        }
    }
}

} // namespace
} // namespace orvane
