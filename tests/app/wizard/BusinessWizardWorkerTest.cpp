#include "app/wizard/BusinessWizardWorker.h"
#include "app/wizard/BusinessWizardProgressReporter.h"

#include <QTest>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <deque>
#include <thread>
#include <tuple>

namespace orvane::app {
namespace {

using Report = std::tuple<std::string, std::int64_t, std::int64_t>;

// A worker that reports every record while the GUI thread is busy leaves one call waiting, and
// that call reports the newest values; once it ran, the next report waits as a call of its own.
TEST(BusinessWizardProgressReporter, ReportsWaitAsOneCallWithTheNewestValues)
{
    std::deque<std::function<void()>> gui;
    std::vector<Report> reports;
    const BusinessWizardProgressReporter reporter(
        [&](const std::string& phase, std::int64_t done, std::int64_t total) {
            reports.emplace_back(phase, done, total);
        },
        [&](std::function<void()> call) { gui.push_back(std::move(call)); });

    for (std::int64_t done = 0; done <= 20'000; ++done) {
        reporter.update("Generating forms...", done, 20'000);
    }
    reporter.update("Packaging package...", 20'000, 20'000);
    ASSERT_EQ(gui.size(), 1u);
    gui.front()();
    gui.pop_front();
    EXPECT_EQ(reports, (std::vector<Report>{{"Packaging package...", 20'000, 20'000}}));

    reporter.update("Verifying package...", 20'000, 20'000);
    ASSERT_EQ(gui.size(), 1u);
    gui.front()();
    EXPECT_EQ(reports.back(), (Report{"Verifying package...", 20'000, 20'000}));
}

int niceValueOfThisThread()
{
    errno = 0;
    return ::getpriority(PRIO_PROCESS, 0);
}

// The wizard's work, and the threads the engines start from it, run below the GUI thread, so
// a run on every core still leaves the window free to answer.
TEST(BusinessWizardWorker, WorkRunsBelowTheGuiThreadsPriority)
{
    const int gui = niceValueOfThisThread();
    auto worker = BusinessWizardWorker::threadPool();
    int work = gui;
    int engine = gui;
    bool answered = false;
    worker->start([&]() -> BusinessWizardWorker::Continuation {
        const int mine = niceValueOfThisThread();
        int spawned = mine;
        std::thread([&spawned] { spawned = niceValueOfThisThread(); }).join();
        return [&, mine, spawned] {
            work = mine;
            engine = spawned;
            answered = true;
        };
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 10'000));
    EXPECT_GT(work, gui);
    EXPECT_GT(engine, gui);
    EXPECT_EQ(niceValueOfThisThread(), gui);
}

} // namespace
} // namespace orvane::app
