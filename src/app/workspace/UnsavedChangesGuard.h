#pragma once

#include <functional>

#include "app/common/WindowPanels.h"
#include "core/workspace/FormWorkspaceStore.h"

class QWidget;

namespace orvane::app {

// Keeps a form from being left with changes only in memory: a sensitive change that waits for
// the keyring, or typing an autosave could not write. Leaving (quitting, opening another form in
// its place) first tries to save what is unsaved; when that still fails it asks, naming what
// would be lost: "Quit Anyway" / "Open Anyway" leaves (the changes are lost), "Don't Quit" /
// "Cancel", Return and Escape keep the form.
class UnsavedChangesGuard {
  public:
    // Tries to save what is only in memory; what is still unsaved afterwards.
    using SaveUnsaved = std::function<FormUnsavedChanges()>;

    struct Environment {
        // Of every store the window owns: what a quit would lose.
        SaveUnsaved saveAll;
        // Closes the window again once the user chose to quit anyway.
        std::function<void()> close;
        // Must outlive the guard.
        WindowPanels* panels = nullptr;
        QWidget* parent = nullptr;
    };

    enum class Road { quit, openAnother };

    explicit UnsavedChangesGuard(Environment environment);

    // Whether a close may go ahead now. With changes still unsaved it asks (once, however often
    // it is called meanwhile) and answers false.
    bool mayClose();
    // From now on a close tries to save and then goes ahead without asking: nobody is there to
    // answer (the session is ending).
    void stopAsking() { m_quitsAnyway = true; }

    // Another form is to take the place of the one `saveUnsaved` saves. `answered` runs once:
    // true at once when nothing is unsaved after a last try, true after "Open Anyway"; false
    // after "Cancel", Return or Escape, and at once while another question is open.
    void confirmLeaving(const SaveUnsaved& saveUnsaved,
                        std::function<void(bool mayLeave)> answered);

    static WindowPanels::Alert question(Road road, FormUnsavedChanges unsaved);

  private:
    Environment m_env;
    bool m_isAsking = false;
    bool m_quitsAnyway = false;
};

} // namespace orvane::app
