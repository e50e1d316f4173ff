#pragma once

#include <functional>

#include "app/common/WindowPanels.h"

class QWidget;

namespace orvane::app {

// Keeps the main window from closing under a Business run without a question. "Cancel Run and
// Quit" cancels the run and closes the window once the run has ended, so the run removes its
// working folder (the forms it filled) on its way out; "Keep Running", Return and Escape leave
// both as they are.
class BusinessRunQuitGuard {
  public:
    struct Environment {
        std::function<bool()> isRunning;
        std::function<void()> cancelRun;
        // Closes the window again; called once the cancelled run has ended.
        std::function<void()> close;
        // Must outlive the guard.
        WindowPanels* panels = nullptr;
        QWidget* parent = nullptr;
    };

    explicit BusinessRunQuitGuard(Environment environment);

    // Whether a close may go ahead now. Under a run it asks (once, however often it is called
    // meanwhile) and answers false.
    bool mayClose();
    // Told when the run has ended: a quit that waited for it goes ahead.
    void runEnded();
    // Quits as "Cancel Run and Quit" does, without asking (the session is ending): cancels a run
    // and closes once it has ended; with no run, closes at once.
    void cancelRunAndQuit();

    static WindowPanels::Alert question();

  private:
    Environment m_env;
    bool m_isAsking = false;
    bool m_quitsWhenRunEnds = false;
};

} // namespace orvane::app
