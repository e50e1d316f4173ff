/*
 * Checks, through a faked alert panel and two lambdas that stand in for saving and closing, when a
 * window holding unsaved secrets may close. mayClose runs twice per case: it tries to save, asks
 * when that fails, and passes consent on through the close callback, so the first call still
 * answers false. The table counts questions and closes over both calls.
 */
#include "app/workspace/SensitiveChangesQuitGuard.h"

#include <gtest/gtest.h>

#include "support/FakeWindowPanels.h"

namespace orvane::app {
namespace {

// A close first tries to store what waits for the keyring; only when that fails does it ask, and
// only "Quit Anyway" lets the window go.
TEST(SensitiveChangesQuitGuard, QuittingWithAChangeTheKeyringRefusedAsksFirst)
{
    using Panels = test::FakeWindowPanels;
    using Answer = Panels::Answer;
    const Answer quit = Panels::clicking(QStringLiteral("Quit Anyway"));
    const Answer stay = Panels::clicking(QStringLiteral("Don't Quit"));
    const Answer returnKey = Panels::pressingReturn();
    const Answer escapeKey = Panels::pressingEscape();
    struct Case {
        const char* name;
        bool keyringTakesIt;
        Answer answer;
        int questions; // over two closes
        int closes;
        bool mayCloseAfterwards;
    };
    const Case cases[] = {
        {"saved at quit", true, stay, 0, 0, true}, {"Quit Anyway", false, quit, 1, 1, true},
        {"Don't Quit", false, stay, 2, 0, false},  {"Return", false, returnKey, 2, 0, false},
        {"Escape", false, escapeKey, 2, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeWindowPanels panels;
        panels.answerAlert = c.answer;
        int tries = 0;
        int closes = 0;
        SensitiveChangesQuitGuard guard({
            .saveWaiting =
                [&] {
                    ++tries;
                    return c.keyringTakesIt;
                },
            .close = [&closes] { ++closes; },
            .panels = &panels,
        });
        // Even a click on Quit Anyway leaves this call false, since consent arrives through close.
        // The second call then answers true without asking again, which is why that case expects 1
        // question, while Don't Quit, asked afresh, expects 2.
        EXPECT_EQ(guard.mayClose(), c.keyringTakesIt);
        EXPECT_GE(tries, 1);
        EXPECT_EQ(guard.mayClose(), c.mayCloseAfterwards);
        EXPECT_EQ(static_cast<int>(panels.alertsNamed("quit-with-waiting-secrets-alert").size()),
                  c.questions);
        EXPECT_EQ(closes, c.closes);
    }
}

} // namespace
} // namespace orvane::app
