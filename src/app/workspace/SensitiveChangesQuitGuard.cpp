/*
 * Decides whether a window may close while sensitive changes wait to be stored. mayClose refuses,
 * puts the question, and on Quit Anyway remembers the answer and closes the window again.
 */
#include "app/workspace/SensitiveChangesQuitGuard.h"

#include <utility>

#include "app/common/InterfaceLocalization.h"

namespace orvane::app {

namespace {

// Index of Quit Anyway in the buttons of question(); the two must change together.
constexpr std::size_t quitAnyway = 0;

} // namespace

SensitiveChangesQuitGuard::SensitiveChangesQuitGuard(Environment environment)
    : m_env(std::move(environment))
{
}

WindowPanels::Alert SensitiveChangesQuitGuard::question()
{
    using Alert = WindowPanels::Alert;
    Alert alert;
    alert.kind = Alert::Kind::warning;
    alert.title = interfaceLocalized(QStringLiteral("Sensitive changes are not saved yet."));
    alert.message = interfaceLocalized(
        QStringLiteral("The keyring is locked or not available. Unlock it to save the changes "
                       "to sensitive values; quitting now loses them."));
    alert.buttons = {
        {interfaceLocalized(QStringLiteral("Quit Anyway")), Alert::Role::destructive},
        {interfaceLocalized(QStringLiteral("Don't Quit")), Alert::Role::reject},
    };
    // Quitting throws the changes away: Return and Escape keep the window.
    alert.defaultButton = 1;
    alert.escapeButton = 1;
    alert.objectName = QStringLiteral("quit-with-waiting-secrets-alert");
    return alert;
}

bool SensitiveChangesQuitGuard::mayClose()
{
    // Saving comes first in the test, so even after Quit Anyway one more attempt is made to store
    // the changes.
    if (m_env.saveWaiting() || m_quitsAnyway) {
        return true;
    }
    if (m_isAsking) {
        return false;
    }
    m_isAsking = true;
    m_env.panels->ask(m_env.parent, question(), [this](std::optional<std::size_t> button) {
        m_isAsking = false;
        if (button != quitAnyway) {
            return;
        }
        // Set before closing, so that a mayClose call made by that close answers true instead of
        // asking again.
        m_quitsAnyway = true;
        m_env.close();
    });
    return false;
}

} // namespace orvane::app
