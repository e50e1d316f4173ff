#pragma once

#include <QObject>

namespace orvane::app {

// The application's notifications, as signals on one object that lives for the process.
class ApplicationEvents : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* openFormRequestedName = "OrvaneAIForms.openFormRequested";

    static ApplicationEvents& shared();

  signals:
    // "Open Form..." was chosen; the workspace window decides what happens.
    void openFormRequested();
    // "Settings…" was chosen; the main window presents the settings sheet.
    void settingsRequested();
};

} // namespace orvane::app
