/*
 * Drives the guard that stands between unsaved form changes and two ways of losing them: closing
 * the window and opening another form. Both save first and raise an alert if something is left
 * over, but mayClose uses the guard's own saveAll and hands consent to close, while confirmLeaving
 * uses the save passed to it and answers through its callback. A fake panel answers the alerts,
 * and the last test checks the alert's wording without showing it.
 */
#include "app/workspace/UnsavedChangesGuard.h"

#include <gtest/gtest.h>

#include "support/FakeWindowPanels.h"

namespace orvane::app {
namespace {

using Panels = test::FakeWindowPanels;
using Answer = Panels::Answer;

// The members are set by position: the first flag means the autosave to disk failed, the second
// that secrets still wait for the keyring. Swapping them in the struct would still compile and
// turn these cases around.
constexpr FormUnsavedChanges nothing{};
constexpr FormUnsavedChanges secretsWaiting{false, true};
constexpr FormUnsavedChanges autosaveFailed{true, false};
constexpr FormUnsavedChanges both{true, true};

// A close first tries to save what is only in memory; only when that fails does it ask, and
// only "Quit Anyway" lets the window go.
TEST(UnsavedChangesGuard, QuittingWithUnsavedChangesAsksFirst)
{
    const Answer quit = Panels::clicking(QStringLiteral("Quit Anyway"));
    const Answer stay = Panels::clicking(QStringLiteral("Don't Quit"));
    const Answer returnKey = Panels::pressingReturn();
    const Answer escapeKey = Panels::pressingEscape();
    struct Case {
        const char* name;
        FormUnsavedChanges afterTry;
        Answer answer;
        int questions; // over two closes
        int closes;
        bool mayCloseAfterwards;
    };
    const Case cases[] = {
        {"saved at quit", nothing, stay, 0, 0, true},
        {"Quit Anyway", secretsWaiting, quit, 1, 1, true},
        {"Quit Anyway, autosave failed", autosaveFailed, quit, 1, 1, true},
        {"Don't Quit", secretsWaiting, stay, 2, 0, false},
        {"Don't Quit, autosave failed", autosaveFailed, stay, 2, 0, false},
        {"Return", both, returnKey, 2, 0, false},
        {"Escape", autosaveFailed, escapeKey, 2, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Panels panels;
        panels.answerAlert = c.answer;
        int tries = 0;
        int closes = 0;
        UnsavedChangesGuard guard({
            .saveAll =
                [&] {
                    ++tries;
                    return c.afterTry;
                },
            .close = [&closes] { ++closes; },
            .panels = &panels,
        });
        // What is left after the save attempt decides the first answer: with nothing left it is
        // true and no alert appears, otherwise it is false whatever button was clicked, because
        // consent goes through close and takes effect at the next call.
        EXPECT_EQ(guard.mayClose(), c.afterTry.isEmpty());
        EXPECT_GE(tries, 1);
        EXPECT_EQ(guard.mayClose(), c.mayCloseAfterwards);
        EXPECT_EQ(static_cast<int>(panels.alertsNamed("quit-with-unsaved-changes-alert").size()),
                  c.questions);
        EXPECT_EQ(closes, c.closes);
    }
}

// Opening another form over one with unsaved changes asks the same way; the form goes only
// after "Open Anyway", and a second road while the question is open is refused.
TEST(UnsavedChangesGuard, OpeningAnotherFormOverUnsavedChangesAsksFirst)
{
    struct Case {
        const char* name;
        FormUnsavedChanges afterTry;
        Answer answer;
        bool questioned;
        bool mayLeave;
    };
    const Case cases[] = {
        {"saved on the way", nothing, Panels::pressingReturn(), false, true},
        {"Open Anyway", autosaveFailed, Panels::clicking(QStringLiteral("Open Anyway")), true,
         true},
        {"Cancel", secretsWaiting, Panels::clicking(QStringLiteral("Cancel")), true, false},
        {"Return", both, Panels::pressingReturn(), true, false},
        {"Escape", autosaveFailed, Panels::pressingEscape(), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Panels panels;
        panels.answerAlert = c.answer;
        int quitTries = 0;
        UnsavedChangesGuard guard({
            .saveAll =
                [&] {
                    ++quitTries;
                    // The guard's own save would report everything stored, so if confirmLeaving
                    // used it by mistake no question would come up and the cases with something
                    // left would fail.
                    return nothing;
                },
            .close = [] {},
            .panels = &panels,
        });
        int tries = 0;
        std::vector<bool> answers;
        guard.confirmLeaving(
            [&] {
                ++tries;
                return c.afterTry;
            },
            [&](bool mayLeave) { answers.push_back(mayLeave); });
        EXPECT_EQ(tries, 1);
        EXPECT_EQ(quitTries, 0) << "only the form being left is saved";
        // Comparing the whole list proves that the callback ran exactly once, not just that the
        // answer was right.
        EXPECT_EQ(answers, std::vector<bool>{c.mayLeave});
        EXPECT_EQ(panels.alertsNamed("open-over-unsaved-changes-alert").size(),
                  c.questioned ? 1U : 0U);
    }

    // While the question is open, another road is refused and a quit waits for it.
    Panels panels;
    const UnsavedChangesGuard::SaveUnsaved pending = [] { return secretsWaiting; };
    UnsavedChangesGuard guard({.saveAll = pending, .close = [] {}, .panels = &panels});
    std::vector<bool> first;
    std::vector<bool> second;
    // Starts as true so that the check below fails if the alert handler is not reached.
    bool quitWhileAsking = true;
    // The fake panel calls this while the first confirmLeaving still waits for its answer, so both
    // calls inside meet an open question. Returning 0 picks the first button, the one that leaves,
    // and so the outer call ends with true.
    panels.answerAlert = [&](const WindowPanels::Alert&) -> std::optional<std::size_t> {
        guard.confirmLeaving(pending, [&](bool mayLeave) { second.push_back(mayLeave); });
        quitWhileAsking = guard.mayClose();
        return 0;
    };
    guard.confirmLeaving(pending, [&](bool mayLeave) { first.push_back(mayLeave); });
    EXPECT_EQ(first, std::vector<bool>{true});
    EXPECT_EQ(second, std::vector<bool>{false});
    EXPECT_FALSE(quitWhileAsking);
    EXPECT_EQ(panels.alerts.size(), 1U);
}

// The question names what would be lost (the keyring, the failed autosave, or both) and the
// road (quitting, opening another form), never only the keyring when the disk failed.
TEST(UnsavedChangesGuard, TheQuestionNamesWhatWouldBeLost)
{
    using Road = UnsavedChangesGuard::Road;
    struct Case {
        const char* name;
        Road road;
        FormUnsavedChanges unsaved;
        const char* title;
        std::vector<const char*> saying;
        // Fragments that must be absent, so that a message for one kind of loss or one road does
        // not borrow words from another.
        std::vector<const char*> notSaying;
        const char* leaveButton;
    };
    const Case cases[] = {
        {"keyring, quit",
         Road::quit,
         secretsWaiting,
         "Sensitive changes are not saved yet.",
         {"keyring is locked", "quitting now loses them"},
         {"Autosave", "disk"},
         "Quit Anyway"},
        {"disk, quit",
         Road::quit,
         autosaveFailed,
         "Changes to this form are not saved.",
         {"Autosave could not be written", "quitting now loses them"},
         {"keyring"},
         "Quit Anyway"},
        {"both, open",
         Road::openAnother,
         both,
         "Changes to this form are not saved.",
         {"Autosave could not be written", "keyring", "opening another form now loses them"},
         {"quitting"},
         "Open Anyway"},
        {"keyring, open",
         Road::openAnother,
         secretsWaiting,
         "Sensitive changes are not saved yet.",
         {"keyring is locked", "opening another form now loses them"},
         {"Autosave", "quitting"},
         "Open Anyway"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built by a static call from the road and the leftovers alone, so no panel or guard
        // object is needed. If both flags are set the title speaks of the form, as for a failed
        // autosave, and the message adds the keyring.
        const auto alert = UnsavedChangesGuard::question(c.road, c.unsaved);
        EXPECT_EQ(alert.title, QString::fromUtf8(c.title));
        for (const char* text : c.saying) {
            EXPECT_TRUE(alert.message.contains(QString::fromUtf8(text))) << text;
        }
        for (const char* text : c.notSaying) {
            EXPECT_FALSE(alert.message.contains(QString::fromUtf8(text))) << text;
        }
        ASSERT_EQ(alert.buttons.size(), 2U);
        EXPECT_EQ(alert.buttons[0].title, QString::fromUtf8(c.leaveButton));
        // Buttons count from 0, and index 1 is the one that stays, so both Return and Escape keep
        // the form and leaving takes a deliberate click.
        EXPECT_EQ(alert.defaultButton, 1U);
        EXPECT_EQ(alert.escapeButton, 1U);
    }
}

} // namespace
} // namespace orvane::app
