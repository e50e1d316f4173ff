#pragma once

#include <functional>

#include "app/common/WindowPanels.h"

class QWidget;

namespace orvane::app {

// Keeps the main window from closing over a sensitive change that waits for the keyring. A close
// first tries to store the waiting changes; when the keyring still refuses them it asks, as
// quitting a run does: "Quit Anyway" closes (the changes are lost), "Don't Quit", Return and
// Escape keep the window.
class SensitiveChangesQuitGuard {
  public:
    struct Environment {
        // Tries to store what waits; whether nothing waits any more.
        std::function<bool()> saveWaiting;
        // Closes the window again once the user chose to quit anyway.
        std::function<void()> close;
        // Must outlive the guard.
        WindowPanels* panels = nullptr;
        QWidget* parent = nullptr;
    };

    explicit SensitiveChangesQuitGuard(Environment environment);

    // Whether a close may go ahead now. With changes still waiting it asks (once, however often
    // it is called meanwhile) and answers false.
    bool mayClose();
    // From now on a close tries to store what waits and then goes ahead without asking: nobody
    // is there to answer (the session is ending).
    void stopAsking() { m_quitsAnyway = true; }

    static WindowPanels::Alert question();

  private:
    Environment m_env;
    bool m_isAsking = false;
    bool m_quitsAnyway = false;
};

} // namespace orvane::app
