#include "app/wizard/BusinessWizardProgressReporter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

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

} // namespace
} // namespace orvane::app
