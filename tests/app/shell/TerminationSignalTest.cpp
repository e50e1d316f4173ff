#include "app/common/TerminationSignal.h"

#include <QTest>

#include <csignal>
#include <string_view>

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

struct SignalCase {
    std::string_view name;
    int number;
};

constexpr SignalCase signalCases[] = {
    {"terminate", SIGTERM},
    {"interrupt", SIGINT},
    {"hang up", SIGHUP},
};

// Each of the signals reaches the GUI thread as a signal, once per delivery, instead of ending
// the process; once the notifier is gone the earlier handling is back.
TEST(TerminationSignal, EveryQuitSignalArrivesAsAQtSignalOnTheGuiThread)
{
    for (const SignalCase& c : signalCases) {
        SCOPED_TRACE(c.name);
        int received = 0;
        {
            TerminationSignal termination;
            QObject::connect(&termination, &TerminationSignal::received,
                             [&received] { ++received; });
            ASSERT_EQ(::raise(c.number), 0);
            EXPECT_TRUE(QTest::qWaitFor([&] { return received == 1; }, 5000));
            ASSERT_EQ(::raise(c.number), 0);
            EXPECT_TRUE(QTest::qWaitFor([&] { return received == 2; }, 5000));
        }
        struct sigaction current = {};
        ASSERT_EQ(::sigaction(c.number, nullptr, &current), 0);
        EXPECT_EQ(current.sa_handler, SIG_DFL);
    }
}

// Started under `nohup`, the program must outlive its terminal: an ignored hang-up is left alone.
TEST(TerminationSignal, ASignalIgnoredAtStartStaysIgnored)
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before = {};
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
    {
        TerminationSignal termination;
        struct sigaction current = {};
        ASSERT_EQ(::sigaction(SIGHUP, nullptr, &current), 0);
        EXPECT_EQ(current.sa_handler, SIG_IGN);
        ASSERT_EQ(::sigaction(SIGTERM, nullptr, &current), 0);
        EXPECT_NE(current.sa_handler, SIG_DFL);
    }
    struct sigaction after = {};
    ASSERT_EQ(::sigaction(SIGHUP, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    ::sigaction(SIGHUP, &before, nullptr);
}

} // namespace
} // namespace orvane::app
