/*
 * Checks that fresh identifiers have the version 4 shape and do not repeat, and that parsing
 * accepts only the dashed 36-character form. Each generated value also goes through the parser,
 * which upper-cases letters, so the two sides must agree on one spelling.
 */
#include "core/common/Uuid.h"

#include <set>

#include <gtest/gtest.h>

#include "core/common/Regex.h"

namespace orvane {
namespace {

TEST(Uuid, GeneratesUpperCaseVersion4)
{
    // The fixed 4 is the version digit. The digit after the next dash is 8, 9, A or B because its
    // top two bits must be 10.
    const Regex shape("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string uuid = Uuid::generate();
        EXPECT_TRUE(shape.fullMatch(uuid)) << uuid;
        EXPECT_EQ(Uuid::parse(uuid), uuid);
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Uuid, ParsesOnlyTheCanonicalForm)
{
    struct Case {
        const char* text;
        std::optional<std::string> uuid;
    };
    // The row starting "E621E1F-" still has 36 characters but its first dash comes one place
    // early, so checking the length alone would not be enough.
    const Case cases[] = {
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
        {"e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
        {"00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000"},
        {"E621E1F8C36C495A93FC0C247A3E6E5F", std::nullopt},
        {"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}", std::nullopt},
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5", std::nullopt},
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5FF", std::nullopt},
        {"E621E1F8-C36C-495A-93FC_0C247A3E6E5F", std::nullopt},
        {"G621E1F8-C36C-495A-93FC-0C247A3E6E5F", std::nullopt},
        {"E621E1F-8C36C-495A-93FC-0C247A3E6E5F", std::nullopt},
        {"../../../../etc/passwd-aaaaaaaaaaaaa", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Uuid::parse(c.text), c.uuid);
    }
}

} // namespace
} // namespace orvane
