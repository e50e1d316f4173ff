#include "app/common/TerminationSignal.h"

#include <QTest>

#include <csignal>

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

// SIGTERM reaches the GUI thread as a signal, once per delivery, instead of ending the process;
// once the notifier is gone the default handling is back.
TEST(TerminationSignal, SigtermArrivesAsAQtSignalOnTheGuiThread)
{
    int received = 0;
    {
        TerminationSignal termination;
        QObject::connect(&termination, &TerminationSignal::received, [&received] { ++received; });
        ASSERT_EQ(::raise(SIGTERM), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return received == 1; }, 5000));
        ASSERT_EQ(::raise(SIGTERM), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return received == 2; }, 5000));
    }
    struct sigaction current = {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

} // namespace
} // namespace orvane::app
