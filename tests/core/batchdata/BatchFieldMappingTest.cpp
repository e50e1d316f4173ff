/*
 * Checks that BatchFieldMapping goes to JSON and back unchanged, and that reading refuses
 * incomplete or mistyped objects with Error. The optional semantic kind is the special case:
 * without one, the key is left out on writing, and on reading null counts as no kind.
 */
#include "core/batchdata/BatchFieldMapping.h"

#include "core/common/Error.h"

#include <gtest/gtest.h>

#include <string_view>

namespace orvane {
namespace {

TEST(BatchFieldMapping, RoundTripsWithAndWithoutKind)
{
    BatchFieldMapping plain{"0_name_72_700", "name", "Name", "Full Name", 0.97, std::nullopt};
    const Json written = plain;
    // One key for each member except the absent kind.
    EXPECT_EQ(written.size(), 5U);
    EXPECT_FALSE(written.contains("semanticKind"));
    EXPECT_EQ(written.get<BatchFieldMapping>(), plain);

    auto kinded = plain;
    kinded.semanticKind = CuratedFormSemanticKind::email;
    const Json withKind = kinded;
    EXPECT_EQ(withKind["semanticKind"], "email");
    EXPECT_EQ(withKind.get<BatchFieldMapping>(), kinded);
}

TEST(BatchFieldMapping, ReadingChecksKeysAndKinds)
{
    struct Case {
        std::string_view name;
        std::string_view json;
        bool reads;
    };
    // Kind names are matched with their exact capitals, so "Email" is refused, and a score must be
    // a JSON number, not text holding one.
    const Case cases[] = {
        {"null kind is none",
         R"({"fieldID":"a","fieldName":"a","displayName":"A","sourceColumn":"c","score":1,"semanticKind":null})",
         true},
        {"missing source column", R"({"fieldID":"a","fieldName":"a","displayName":"A","score":1})",
         false},
        {"kind in other capitals",
         R"({"fieldID":"a","fieldName":"a","displayName":"A","sourceColumn":"c","score":1,"semanticKind":"Email"})",
         false},
        {"score as text",
         R"({"fieldID":"a","fieldName":"a","displayName":"A","sourceColumn":"c","score":"1"})",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json json = JsonText::parse(c.json);
        if (c.reads) {
            // Reached only by the null case, hence the fixed expectation of no kind.
            EXPECT_FALSE(json.get<BatchFieldMapping>().semanticKind.has_value());
        } else {
            EXPECT_THROW((void)json.get<BatchFieldMapping>(), Error);
        }
    }
}

} // namespace
} // namespace orvane
