#include "core/common/Workers.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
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

    // Asked before each item is handed out and while the run waits, so a cancel after the tenth
    // result stops within the window of two items per worker, the items before it all delivered.
    std::vector<std::size_t> beforeCancel;
    const auto cancelled = Workers::runInOrder<int>(
        50, 3, [](std::size_t, std::size_t) { return 1; },
        [&] { return beforeCancel.size() >= 10; },
        [&](std::size_t index, int&&) { beforeCancel.push_back(index); });
    ASSERT_TRUE(cancelled);
    EXPECT_GE(*cancelled, 10U);
    EXPECT_LE(*cancelled, 16U);
    ASSERT_EQ(beforeCancel.size(), *cancelled);
    for (std::size_t i = 0; i < beforeCancel.size(); ++i) {
        EXPECT_EQ(beforeCancel[i], i);
    }
}

// A cancel asked while every worker is busy is seen while the run waits, not only once a result
// frees a worker: the first two items hold both workers until the run has asked again.
TEST(Workers, ACancelIsSeenWhileEveryWorkerIsBusy)
{
    std::mutex lock;
    std::condition_variable changed;
    std::size_t started = 0;
    std::size_t asked = 0;
    bool cancelAsked = false;
    bool openedByRun = false;
    bool gateOpen = false;
    const auto run = [&](std::size_t index, std::size_t) {
        std::unique_lock guard(lock);
        ++started;
        changed.notify_all();
        changed.wait(guard, [&] { return gateOpen || index >= 2; });
        return index;
    };
    std::jthread user([&] {
        std::unique_lock guard(lock);
        // Once all four items of the window are handed out and both workers hold one.
        changed.wait(guard, [&] { return started >= 2 && asked >= 4; });
        cancelAsked = true;
        // A run that never asks while it waits is let go, to fail below instead of hanging.
        if (!changed.wait_for(guard, std::chrono::seconds(20), [&] { return gateOpen; })) {
            gateOpen = true;
            changed.notify_all();
        }
    });
    std::vector<std::size_t> delivered;
    const auto cancelled = Workers::runInOrder<std::size_t>(
        100, 2, run,
        [&] {
            const std::lock_guard guard(lock);
            ++asked;
            changed.notify_all();
            if (cancelAsked && !gateOpen) {
                openedByRun = true;
                gateOpen = true;
                changed.notify_all();
            }
            return cancelAsked;
        },
        [&](std::size_t, std::size_t&& index) { delivered.push_back(index); });
    user.join();
    EXPECT_TRUE(openedByRun);
    // The items handed out before the cancel finish and are delivered, in order.
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(*cancelled, 4U);
    EXPECT_EQ(delivered, (std::vector<std::size_t>{0, 1, 2, 3}));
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
