/*
 * Holds back a quit or a change of form while changes exist only in memory: it saves first and
 * asks only about what that save left behind. Both entry points build their alert with question()
 * and compare the pressed button with the same index. The answer arrives through a callback, and
 * m_isAsking covers the time until then; the two entry points share it, so at most one question is
 * open at a time. A confirmed quit sets m_quitsAnyway and then closes again, which lets the second
 * close through.
 */
#include "app/workspace/UnsavedChangesGuard.h"

#include <utility>

#include "app/common/InterfaceLocalization.h"

namespace orvane::app {

namespace {

// Position of the leaving button in the list question() builds. The answer is an optional, so a
// question that ends without a button compares unequal to 0 and counts as staying.
constexpr std::size_t leaveAnyway = 0;

// Works by elimination. Without a failed autosave only sensitive changes can be waiting, since
// callers ask only when something is unsaved; an empty value would get the keyring text too. The
// last return covers both causes at once.
QString message(UnsavedChangesGuard::Road road, FormUnsavedChanges unsaved)
{
    const bool quitting = road == UnsavedChangesGuard::Road::quit;
    if (!unsaved.autosaveFailed) {
        return quitting ? interfaceLocalized(QStringLiteral(
                              "The keyring is locked or not available. Unlock it to save the "
                              "changes to sensitive values; quitting now loses them."))
                        : interfaceLocalized(QStringLiteral(
                              "The keyring is locked or not available. Unlock it to save the "
                              "changes to sensitive values; opening another form now loses "
                              "them."));
    }
    if (!unsaved.sensitiveChangesWaiting) {
        return quitting ? interfaceLocalized(QStringLiteral(
                              "Autosave could not be written, so the latest changes to this form "
                              "are not on disk. Free space on the disk to save them; quitting "
                              "now loses them."))
                        : interfaceLocalized(QStringLiteral(
                              "Autosave could not be written, so the latest changes to this form "
                              "are not on disk. Free space on the disk to save them; opening "
                              "another form now loses them."));
    }
    return quitting ? interfaceLocalized(QStringLiteral(
                          "Autosave could not be written, and the keyring is locked or not "
                          "available for the changes to sensitive values. Free space on the disk "
                          "and unlock the keyring to save them; quitting now loses them."))
                    : interfaceLocalized(QStringLiteral(
                          "Autosave could not be written, and the keyring is locked or not "
                          "available for the changes to sensitive values. Free space on the disk "
                          "and unlock the keyring to save them; opening another form now loses "
                          "them."));
}

} // namespace

UnsavedChangesGuard::UnsavedChangesGuard(Environment environment) : m_env(std::move(environment)) {}

WindowPanels::Alert UnsavedChangesGuard::question(Road road, FormUnsavedChanges unsaved)
{
    using Alert = WindowPanels::Alert;
    const bool quitting = road == Road::quit;
    Alert alert;
    alert.kind = Alert::Kind::warning;
    alert.title = unsaved.autosaveFailed
                      ? interfaceLocalized(QStringLiteral("Changes to this form are not saved."))
                      : interfaceLocalized(QStringLiteral("Sensitive changes are not saved yet."));
    alert.message = message(road, unsaved);
    // The order matters: index 0 must stay the leaving button to match leaveAnyway, and index 1 is
    // the one Return and Escape choose below.
    alert.buttons = {
        {quitting ? interfaceLocalized(QStringLiteral("Quit Anyway"))
                  : interfaceLocalized(QStringLiteral("Open Anyway")),
         Alert::Role::destructive},
        {quitting ? interfaceLocalized(QStringLiteral("Don't Quit"))
                  : interfaceLocalized(QStringLiteral("Cancel")),
         Alert::Role::reject},
    };
    // Leaving throws the changes away: Return and Escape keep the form.
    alert.defaultButton = 1;
    alert.escapeButton = 1;
    alert.objectName = quitting ? QStringLiteral("quit-with-unsaved-changes-alert")
                                : QStringLiteral("open-over-unsaved-changes-alert");
    return alert;
}

bool UnsavedChangesGuard::mayClose()
{
    // Saving comes before the m_quitsAnyway test, so a close that no longer asks still makes its
    // last try to write the changes.
    const FormUnsavedChanges unsaved = m_env.saveAll();
    if (unsaved.isEmpty() || m_quitsAnyway) {
        return true;
    }
    if (m_isAsking) {
        return false;
    }
    m_isAsking = true;
    m_env.panels->ask(m_env.parent, question(Road::quit, unsaved),
                      [this](std::optional<std::size_t> button) {
                          m_isAsking = false;
                          if (button != leaveAnyway) {
                              return;
                          }
                          // Set before close(), so that a mayClose() reached from that close
                          // answers true instead of asking again. Nothing here resets it.
                          m_quitsAnyway = true;
                          m_env.close();
                      });
    return false;
}

void UnsavedChangesGuard::confirmLeaving(const SaveUnsaved& saveUnsaved,
                                         std::function<void(bool mayLeave)> answered)
{
    // Tested before saveUnsaved() runs: while a question is open, this request is turned down
    // without saving anything.
    if (m_isAsking) {
        answered(false);
        return;
    }
    const FormUnsavedChanges unsaved = saveUnsaved();
    if (unsaved.isEmpty()) {
        answered(true);
        return;
    }
    m_isAsking = true;
    m_env.panels->ask(m_env.parent, question(Road::openAnother, unsaved),
                      [this, answered = std::move(answered)](std::optional<std::size_t> button) {
                          // Cleared before answered() runs, so the callback may itself start a new
                          // question. Unlike mayClose(), this road ignores m_quitsAnyway.
                          m_isAsking = false;
                          answered(button == leaveAnyway);
                      });
}

} // namespace orvane::app
