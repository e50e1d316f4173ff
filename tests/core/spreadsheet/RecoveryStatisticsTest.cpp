/*
 * Checks the statistics computed for one column of records. Each test passes literal cells through
 * one helper, which hands them on as string views together with the numeric and sensitive flags,
 * and then compares the counts, categories and decimal results of the summary. Decimal results are
 * rendered to text before comparison, so every digit counts and no rounding tolerance is involved.
 */
#include "core/spreadsheet/RecoveryStatistics.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The summary of one column given by its cells, one per record.
RecoveryStatistics::Summary summarize(const std::vector<std::string>& cells, bool numeric,
                                      bool sensitive)
{
    // The views borrow the caller's strings, so those must outlive the call; a braced list at the
    // call site lives until the end of its full expression.
    const std::vector<std::string_view> views(cells.begin(), cells.end());
    return RecoveryStatistics::summarize(views, numeric, sensitive);
}

TEST(RecoveryStatistics, CountsFilledValuesAndGroupsEqualOnesIntoCategories)
{
    const auto empty = summarize({}, true, false);
    EXPECT_EQ(empty.recordCount, 0);
    EXPECT_FALSE(empty.total);

    // The last record has no such cell.
    const auto summary = summarize({" A ", "A", "a", "", "x", "y", "y", "z", ""}, false, false);
    // Nine cells split into 7 filled and 2 blank. " A " is trimmed and joins "A", while "a" stays
    // apart because case matters.
    EXPECT_EQ(summary.recordCount, 9);
    EXPECT_EQ(summary.filledCount, 7);
    EXPECT_EQ(summary.blankCount, 2);
    const std::vector<RecoveryStatistics::Category> expected = {
        {"A", 2}, {"y", 2}, {"a", 1}, {"x", 1}, {"z", 1}};
    EXPECT_EQ(summary.categories, expected);
    EXPECT_EQ(summary.numericCount, 0);
    EXPECT_EQ(summary.invalidNumericCount, 0);
    EXPECT_FALSE(summary.average);

    // "é" precomposed and as "e" with a combining accent are one value.
    const auto equivalent = summarize({"Ren\u00E9", "Rene\u0301", "Ren\u00E9"}, false, false);
    EXPECT_EQ(equivalent.categories, (std::vector<RecoveryStatistics::Category>{{"Ren\u00E9", 3}}));

    // The sensitive flag wins over the numeric one: "10" would parse, yet only the counts are
    // reported.
    const auto sensitive = summarize({"10", "x"}, true, true);
    EXPECT_EQ(sensitive.filledCount, 2);
    EXPECT_TRUE(sensitive.categories.empty());
    EXPECT_EQ(sensitive.numericCount, 0);
    EXPECT_FALSE(sensitive.total);
}

TEST(RecoveryStatistics, SumsAndAveragesDecimalsExactly)
{
    // The comma makes "1,000" invalid, so it is counted but not summed: 10 + 2.5 - 3 = 9.5,
    // divided by 3 values.
    const auto summary = summarize({"10", "2.50", "-3", "1,000"}, true, false);
    EXPECT_EQ(summary.numericCount, 3);
    EXPECT_EQ(summary.invalidNumericCount, 1);
    EXPECT_EQ(RecoveryStatistics::text(*summary.total), "9.5");
    EXPECT_EQ(RecoveryStatistics::text(*summary.average),
              "3.1666666666666666666666666666666666667");
    EXPECT_EQ(RecoveryStatistics::text(*summary.minimum), "-3");
    EXPECT_EQ(RecoveryStatistics::text(*summary.maximum), "10");

    struct Case {
        std::string value;
        bool valid;
    };
    // A sign is allowed, but a point needs digits on both sides, and 28 digits is the longest
    // value accepted here.
    for (const Case& c : std::vector<Case>{{".5", false},
                                           {"5.", false},
                                           {"1e3", false},
                                           {"$5", false},
                                           {"+7", true},
                                           {std::string(28, '9'), true},
                                           {std::string(29, '9'), false}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(summarize({c.value}, true, false).numericCount, c.valid ? 1 : 0);
    }
    // Sums of 28-digit values stay exact.
    const auto big =
        summarize({std::string(28, '9'), std::string(28, '9'), "0.0000000001"}, true, false);
    EXPECT_EQ(RecoveryStatistics::text(*big.total), "19999999999999999999999999998.0000000001");
}

} // namespace
} // namespace orvane
