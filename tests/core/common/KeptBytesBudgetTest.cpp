/*
 * Checks a byte budget that grows with the input and stops at a fixed cap. The limit follows from
 * the three constructor arguments: input size times ratio, plus allowance. Charges for raw bytes,
 * texts and items add up against that limit until one is refused, and the refusal is final for
 * that budget.
 */
#include "core/common/KeptBytesBudget.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvane {
namespace {

TEST(KeptBytesBudgetTest, LimitIsTheRatioPlusAllowanceUnderTheCap)
{
    struct Case {
        const char* name;
        std::size_t inputBytes;
        std::size_t ratio;
        std::size_t allowance;
        std::size_t limit;
        bool isCapped;
    };
    const std::size_t most = std::numeric_limits<std::size_t>::max();
    // The cap is 32,768 * 1024 * 16 bytes, or 512 MiB, and a limit that lands exactly on it does
    // not count as capped. 49 MiB * 16 + 1 MiB is 785 MiB, so that case is cut down to the cap.
    const Case cases[] = {
        {"small input", 1000, 16, 100, 16'100, false},
        {"empty input keeps the allowance", 0, 16, 100, 100, false},
        {"exactly the cap", 32'768 * 1024, 16, 0, KeptBytesBudget::absoluteCap, false},
        {"49 MB at 16 times is past the cap", 49u << 20, 16, 1 << 20, KeptBytesBudget::absoluteCap,
         true},
        {"overflowing product", most / 2, 16, 1, KeptBytesBudget::absoluteCap, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KeptBytesBudget budget(c.inputBytes, c.ratio, c.allowance);
        EXPECT_EQ(budget.limit(), c.limit);
        EXPECT_EQ(budget.isCapped(), c.isCapped);
    }
}

TEST(KeptBytesBudgetTest, ChargesUpToTheLimitAndStaysRefusedAfter)
{
    // The limit is 10 * 10 + 0 = 100, so 60 and 40 fill it exactly and both still fit.
    KeptBytesBudget budget(10, 10, 0);
    EXPECT_TRUE(budget.tryCharge(60));
    EXPECT_TRUE(budget.tryCharge(40));
    EXPECT_EQ(budget.charged(), 100u);
    EXPECT_FALSE(budget.tryCharge(1));
    // A refused input stays refused, even for a charge that would fit.
    EXPECT_FALSE(budget.tryCharge(0));
}

TEST(KeptBytesBudgetTest, TextAndItemsAreChargedWithTheirRecordsAndSlack)
{
    KeptBytesBudget budget(0, 0, 1000);
    EXPECT_TRUE(budget.tryChargeText(10));
    EXPECT_EQ(budget.charged(), 10 + 2 * sizeof(std::string));
    EXPECT_TRUE(budget.tryChargeItem(24));
    // The 24-byte item adds 48, twice its size.
    EXPECT_EQ(budget.charged(), 10 + 2 * sizeof(std::string) + 48);
    // Ten thousand empty cells cost their records although they hold no text.
    KeptBytesBudget cells(0, 0, 100'000);
    // With a 32-byte std::string each empty text costs 64 bytes, so 1,562 of them fit into 100,000
    // and the next one is refused.
    bool allFit = true;
    for (int i = 0; i < 10'000 && allFit; ++i) {
        allFit = cells.tryChargeText(0);
    }
    EXPECT_FALSE(allFit);
}

} // namespace
} // namespace orvane
