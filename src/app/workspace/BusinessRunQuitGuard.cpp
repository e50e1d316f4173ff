/*
 * Decides whether the window may close while a run is going. mayClose asks and refuses; a
 * confirmed quit, or cancelRunAndQuit, cancels the run and sets m_quitsWhenRunEnds, and runEnded
 * later turns that flag into the actual close.
 */
#include "app/workspace/BusinessRunQuitGuard.h"

#include <utility>

#include "app/common/InterfaceLocalization.h"

namespace orvane::app {

namespace {

// Position of this button in question()'s list; the default and escape index 1 there depends on
// the same order.
constexpr std::size_t cancelRunAndQuitButton = 0;

} // namespace

BusinessRunQuitGuard::BusinessRunQuitGuard(Environment environment) : m_env(std::move(environment))
{
}

WindowPanels::Alert BusinessRunQuitGuard::question()
{
    using Alert = WindowPanels::Alert;
    Alert alert;
    alert.kind = Alert::Kind::warning;
    alert.title = interfaceLocalized(QStringLiteral("A run is in progress."));
    alert.message = interfaceLocalized(
        QStringLiteral("Quitting cancels the run and removes the forms it has filled so far."));
    alert.buttons = {
        {interfaceLocalized(QStringLiteral("Cancel Run and Quit")), Alert::Role::destructive},
        {interfaceLocalized(QStringLiteral("Keep Running")), Alert::Role::reject},
    };
    // Quitting throws work away: Return and Escape keep the run.
    alert.defaultButton = 1;
    alert.escapeButton = 1;
    alert.objectName = QStringLiteral("quit-during-run-alert");
    return alert;
}

bool BusinessRunQuitGuard::mayClose()
{
    if (!m_env.isRunning()) {
        return true;
    }
    if (m_isAsking || m_quitsWhenRunEnds) {
        return false;
    }
    m_isAsking = true;
    m_env.panels->ask(m_env.parent, question(), [this](std::optional<std::size_t> button) {
        m_isAsking = false;
        // An alert closed without a button gives nullopt, which also keeps the run.
        if (button != cancelRunAndQuitButton) {
            return;
        }
        // Set before cancelRun, because a run that ends inside that call may report to runEnded at
        // once, and without the flag the quit would be lost.
        m_quitsWhenRunEnds = true;
        m_env.cancelRun();
        // A run that ended meanwhile tells nobody again.
        if (!m_env.isRunning()) {
            runEnded();
        }
    });
    return false;
}

void BusinessRunQuitGuard::cancelRunAndQuit()
{
    if (!m_env.isRunning()) {
        m_env.close();
        return;
    }
    if (std::exchange(m_quitsWhenRunEnds, true)) {
        return;
    }
    m_env.cancelRun();
    if (!m_env.isRunning()) {
        runEnded();
    }
}

void BusinessRunQuitGuard::runEnded()
{
    // The flag is cleared as it is read, so a second report of the same end does not close again.
    if (std::exchange(m_quitsWhenRunEnds, false)) {
        m_env.close();
    }
}

} // namespace orvane::app
