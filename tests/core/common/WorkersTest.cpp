#include "core/common/Workers.h"

#include <atomic>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Workers, ResultsArriveInItemOrderAsOneThreadWouldGiveThem)
{
    std::vector<std::size_t> delivered;
    const auto cancelledAt = Workers::runInOrder<std::size_t>(
        200, 4, [](std::size_t index, std::size_t) { return index * 2; }, {},
        [&](std::size_t index, std::size_t&& value) {
            EXPECT_EQ(value, index * 2);
            delivered.push_back(index);
        });
    EXPECT_FALSE(cancelledAt);
    ASSERT_EQ(delivered.size(), 200U);
    for (std::size_t i = 0; i < delivered.size(); ++i) {
        EXPECT_EQ(delivered[i], i);
    }

    std::size_t asked = 0;
    const auto cancelled = Workers::runInOrder<int>(
        50, 3, [](std::size_t, std::size_t) { return 1; }, [&] { return ++asked > 10; },
        [](std::size_t, int&&) {});
    EXPECT_EQ(cancelled, std::optional<std::size_t>(10));
}

// A failing item stops the run where a one-thread run would stop: the items before it are
// delivered, its exception reaches the caller, nothing after it is delivered.
TEST(Workers, AnItemsExceptionReachesTheCallerInOrder)
{
    std::vector<std::size_t> delivered;
    std::atomic<int> started{0};
    EXPECT_THROW(Workers::runInOrder<int>(
                     100, 4,
                     [&](std::size_t index, std::size_t) {
                         ++started;
                         if (index == 7) {
                             throw std::runtime_error("row 8 failed");
                         }
                         return 0;
                     },
                     {}, [&](std::size_t index, int&&) { delivered.push_back(index); }),
                 std::runtime_error);
    EXPECT_EQ(delivered.size(), 7U);
    EXPECT_LT(started.load(), 100);
}

} // namespace
} // namespace orvane
