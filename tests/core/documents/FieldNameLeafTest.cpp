#include "core/documents/FieldNameLeaf.h"

#include "core/common/Regex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

TEST(FieldNameLeaf, DropsOneTrailingIndexAsTheRegularExpressionDoes)
{
    // The plain cases skip the regular expression; every case must still give what it gives.
    const Regex trailingIndex(R"(\[\d+\]$)");
    struct Case {
        std::string leaf;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"f1_01[0]", "f1_01"},
        {"f1_01", "f1_01"},
        {"Page1[12][3]", "Page1[12]"},
        {"a[1[2]", "a[1"},
        {"[0]", ""},
        {"", ""},
        {"a[]", "a[]"},
        {"a[x]", "a[x]"},
        {"a[-1]", "a[-1]"},
        {"a[1]x", "a[1]x"},
        {"a[1] ", "a[1] "},
        {"a]", "a]"},
        {"a[\u0661\u0662]", "a"}, // Arabic-Indic digits are digits too
        {"a[1]\n", "a\n"},        // "$" also matches before a final line end
        {"a[1]\r\n", "a\r\n"},
        {"a[1]\u2028", "a\u2028"},
        {"a[1]\n\n", "a[1]\n\n"},
        {"caf\u00e9[2]", "caf\u00e9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leaf);
        EXPECT_EQ(FieldNameLeaf::withoutIndex(c.leaf), c.expected);
        EXPECT_EQ(FieldNameLeaf::withoutIndex(c.leaf), trailingIndex.replaceAll(c.leaf, ""));
    }
    EXPECT_EQ(FieldNameLeaf::leafWithoutIndex("topmostSubform[0].Page1[0].f1_01[0]"), "f1_01");
}

} // namespace
} // namespace orvane
