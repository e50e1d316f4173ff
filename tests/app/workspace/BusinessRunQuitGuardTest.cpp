#include "app/workspace/BusinessRunQuitGuard.h"

#include <gtest/gtest.h>

#include "support/FakeWindowPanels.h"

namespace orvane::app {
namespace {

// Quitting under a run asks first; only "Cancel Run and Quit" cancels, and the window goes once
// the cancelled run has ended, never before.
TEST(BusinessRunQuitGuard, QuittingUnderARunAsksAndWaitsForTheCancelledRunToEnd)
{
    using Panels = test::FakeWindowPanels;
    using Answer = Panels::Answer;
    const Answer click = Panels::clicking(QStringLiteral("Cancel Run and Quit"));
    const Answer keep = Panels::clicking(QStringLiteral("Keep Running"));
    const Answer returnKey = Panels::pressingReturn();
    const Answer escapeKey = Panels::pressingEscape();
    struct Case {
        const char* name;
        bool running;
        Answer answer;
        int questions; // over two closes
        bool cancelled;
    };
    const Case cases[] = {
        {"no run", false, click, 0, false},     {"Cancel Run and Quit", true, click, 1, true},
        {"Keep Running", true, keep, 2, false}, {"Return", true, returnKey, 2, false},
        {"Escape", true, escapeKey, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeWindowPanels panels;
        panels.answerAlert = c.answer;
        bool running = c.running;
        int cancels = 0;
        int closes = 0;
        BusinessRunQuitGuard guard({
            .isRunning = [&running] { return running; },
            .cancelRun = [&cancels] { ++cancels; },
            .close = [&closes] { ++closes; },
            .panels = &panels,
        });
        EXPECT_EQ(guard.mayClose(), !c.running);
        // Kept running, a second Ctrl+Q asks again; cancelled, it asks nothing more.
        EXPECT_EQ(guard.mayClose(), !c.running);
        EXPECT_EQ(static_cast<int>(panels.alertsNamed("quit-during-run-alert").size()),
                  c.questions);
        EXPECT_EQ(cancels, c.cancelled ? 1 : 0);
        EXPECT_EQ(closes, 0);
        running = false;
        guard.runEnded();
        EXPECT_EQ(closes, c.cancelled ? 1 : 0);
        guard.runEnded();
        EXPECT_EQ(closes, c.cancelled ? 1 : 0);
    }
}

// SIGTERM is "Cancel Run and Quit" without the question: the run is cancelled at once and the
// window goes when it has ended; with no run the window goes at once.
TEST(BusinessRunQuitGuard, CancelRunAndQuitWithoutAskingWaitsForTheRunToEnd)
{
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "under a run" : "no run");
        test::FakeWindowPanels panels;
        bool isRunning = running;
        int cancels = 0;
        int closes = 0;
        BusinessRunQuitGuard guard({
            .isRunning = [&isRunning] { return isRunning; },
            .cancelRun = [&cancels] { ++cancels; },
            .close = [&closes] { ++closes; },
            .panels = &panels,
        });
        guard.cancelRunAndQuit();
        guard.cancelRunAndQuit();
        EXPECT_TRUE(panels.alerts.empty());
        EXPECT_EQ(cancels, running ? 1 : 0);
        EXPECT_EQ(closes, running ? 0 : 2);
        isRunning = false;
        guard.runEnded();
        EXPECT_EQ(closes, running ? 1 : 2);
    }
}

// A run that ends while the question is answered closes the window at once.
TEST(BusinessRunQuitGuard, RunEndedBeforeTheAnswerQuitsAtOnce)
{
    test::FakeWindowPanels panels;
    bool running = true;
    int closes = 0;
    panels.answerAlert = [&running](const WindowPanels::Alert& alert) {
        running = false;
        return test::FakeWindowPanels::buttonTitled(alert, QStringLiteral("Cancel Run and Quit"));
    };
    BusinessRunQuitGuard guard({
        .isRunning = [&running] { return running; },
        .cancelRun = [] {},
        .close = [&closes] { ++closes; },
        .panels = &panels,
    });
    EXPECT_FALSE(guard.mayClose());
    EXPECT_EQ(closes, 1);
}

} // namespace
} // namespace orvane::app
