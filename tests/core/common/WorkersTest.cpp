#include "core/common/Workers.h"

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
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

// Posted jobs each give their own result or exception, and none is dropped when the pool goes.
TEST(Workers, BackgroundJobsEachReachTheirFutureAndAllRunBeforeThePoolGoes)
{
    std::atomic<int> ran{0};
    std::vector<std::future<int>> results;
    std::future<int> failing;
    {
        Workers::Background pool(3);
        for (int i = 0; i < 40; ++i) {
            results.push_back(pool.post([i, &ran] {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                ++ran;
                return i * i;
            }));
        }
        failing = pool.post([]() -> int { throw std::runtime_error("disk full"); });
    }
    EXPECT_EQ(ran.load(), 40);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(results[static_cast<std::size_t>(i)].get(), i * i);
    }
    EXPECT_THROW(failing.get(), std::runtime_error);
}

} // namespace
} // namespace orvane
