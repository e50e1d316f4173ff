/*
 * Checks the name comparison used for sorting: digit runs count as numbers, case is ignored and
 * accents matter.
 */
#include "core/common/Collation.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Collation, ListsNamesInFileBrowserOrder)
{
    std::vector<std::string> names = {"10.csv", "b.csv", "2.csv", "A.csv",
                                      "1.csv",  "é.csv", "e.csv"};
    // Comparing character by character would put 10.csv before 2.csv, and é.csv after all the
    // ASCII names whatever followed e.
    std::stable_sort(names.begin(), names.end(), Collation::localizedStandardLess);
    EXPECT_EQ(names, (std::vector<std::string>{"1.csv", "2.csv", "10.csv", "A.csv", "b.csv",
                                               "e.csv", "é.csv"}));
}

TEST(Collation, IgnoresCaseButNotAccents)
{
    EXPECT_EQ(Collation::localizedStandardCompare("Report", "report"), 0);
    EXPECT_NE(Collation::localizedStandardCompare("resume", "résumé"), 0);
}

} // namespace
} // namespace orvane
