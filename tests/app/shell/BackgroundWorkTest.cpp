#include "app/common/BackgroundWork.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <future>
#include <stdexcept>

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

// Runs whatever the pool has posted by now to the GUI thread.
void settle()
{
    QThreadPool::globalInstance()->waitForDone();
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
            QThreadPool::globalInstance()->waitForDone();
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
