#include "app/common/BackgroundWork.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <future>
#include <stdexcept>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

// Runs whatever the pool has posted by now to the GUI thread.
void settle()
{
    BackgroundWork::detail::pool().waitForDone();
    QCoreApplication::processEvents();
}

TEST(BackgroundWork, HandsTheValueBackOnTheReceiversThread)
{
    QObject receiver;
    struct Handed {
        QThread* workedOn = nullptr;
        std::unique_ptr<int> value;
    };
    QThread* doneOn = nullptr;
    std::optional<Handed> handed;
    BackgroundWork::run(
        &receiver,
        [] {
            return Handed{QThread::currentThread(), std::make_unique<int>(42)};
        },
        [&](BackgroundWork::Result<Handed> result) {
            doneOn = QThread::currentThread();
            ASSERT_FALSE(result.error);
            handed = std::move(result.value);
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return handed.has_value(); }, 10000));
    EXPECT_NE(handed->workedOn, receiver.thread());
    EXPECT_EQ(doneOn, receiver.thread());
    ASSERT_TRUE(handed->value);
    EXPECT_EQ(*handed->value, 42);
}

int ownNiceness()
{
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
}

// The work, and the threads it starts to spread itself over the cores, yield to the GUI thread,
// so under load the window still answers; the GUI thread and Qt's pool keep their priority.
TEST(BackgroundWork, WorkAndTheThreadsItStartsRunBelowTheGUIThread)
{
    const int gui = ownNiceness();
    const int expected = std::min(19, gui + BackgroundWork::detail::backgroundNicenessIncrement);
    QObject receiver;
    struct Seen {
        int work = 0;
        int started = 0;
    };
    std::optional<Seen> seen;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        seen.reset();
        BackgroundWork::run(
            &receiver,
            [] {
                Seen s{ownNiceness(), 0};
                std::thread([&s] { s.started = ownNiceness(); }).join();
                return s;
            },
            [&](BackgroundWork::Result<Seen> result) { seen = result.value; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen.has_value(); }, 10000));
        // A pool thread used again is not lowered a second time.
        EXPECT_EQ(seen->work, expected);
        EXPECT_EQ(seen->started, expected);
    }
    EXPECT_EQ(ownNiceness(), gui);
    // Qt's own pool, whose image work the GUI thread waits for, keeps the GUI thread's priority.
    std::promise<int> qtPool;
    QThreadPool::globalInstance()->start([&qtPool] { qtPool.set_value(ownNiceness()); });
    EXPECT_EQ(qtPool.get_future().get(), gui);
}

// Neither the result nor a progress call reaches a receiver destroyed while the work ran, or
// destroyed after the result was posted but before the event loop came round to it.
TEST(BackgroundWork, NothingReachesADestroyedReceiver)
{
    struct Case {
        std::string_view name;
        bool destroyWhileWorking;
    };
    for (const Case& c :
         {Case{"while the work runs", true}, Case{"with the result queued", false}}) {
        SCOPED_TRACE(c.name);
        auto receiver = std::make_unique<QObject>();
        const BackgroundWork::Receiver progress(receiver.get());
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        if (!c.destroyWhileWorking) {
            release.set_value();
        }
        int calls = 0;
        BackgroundWork::run(
            receiver.get(),
            [released, progress, &calls] {
                released.wait();
                progress.post([&calls] { ++calls; });
                return 1;
            },
            [&calls](BackgroundWork::Result<int>) { ++calls; });
        if (!c.destroyWhileWorking) {
            BackgroundWork::detail::pool().waitForDone();
        }
        receiver.reset();
        if (c.destroyWhileWorking) {
            release.set_value();
        }
        settle();
        EXPECT_EQ(calls, 0);
    }
}

TEST(BackgroundWork, WhatTheWorkThrowsBecomesAnError)
{
    struct Case {
        std::string_view name;
        std::function<int()> work;
        std::optional<int> value;
        std::string domain;
        int code = 0;
        std::string sentence;
    };
    const Case cases[] = {
        {"a value", [] { return 7; }, 7, "", 0, ""},
        {"the system's error",
         []() -> int { throw Error("Test.Domain", 4, "The form could not be read."); },
         std::nullopt, "Test.Domain", 4, "The form could not be read."},
        {"another exception", []() -> int { throw std::length_error("vector too long"); },
         std::nullopt, std::string(BackgroundWork::errorDomain), 1, "vector too long"},
    };
    QObject receiver;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<BackgroundWork::Result<int>> result;
        BackgroundWork::run(&receiver, c.work,
                            [&](BackgroundWork::Result<int> r) { result = std::move(r); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        EXPECT_EQ(result->value, c.value);
        ASSERT_EQ(result->error.has_value(), !c.domain.empty());
        if (result->error) {
            EXPECT_EQ(result->error->domain(), c.domain);
            EXPECT_EQ(result->error->code(), c.code);
            EXPECT_STREQ(result->error->what(), c.sentence.c_str());
        }
    }

    // Work nobody waits for may throw too; the process goes on.
    BackgroundWork::start([] { throw std::runtime_error("no fonts"); });
    settle();
}

} // namespace
} // namespace orvane::app
