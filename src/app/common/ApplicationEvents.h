#pragma once

#include <QObject>

namespace orvane::app {

// The application's notifications, as signals on one object that lives for the process.
class ApplicationEvents : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* openFormRequestedName = "OrvaneAIForms.openFormRequested";
    static constexpr const char* confirmProfileSuggestionRequestedName =
        "OrvaneAIFormsConfirmProfileSuggestionRequested";

    static ApplicationEvents& shared();

    // A Business run is under way: Open Form and a change of language wait until it ends.
    void setBusinessRunInProgress(bool running);
    bool isBusinessRunInProgress() const { return m_businessRunInProgress; }

  signals:
    // "Open Form..." was chosen; the workspace window decides what happens.
    void openFormRequested();
    // "Settings…" was chosen; the main window presents the settings sheet.
    void settingsRequested();
    // The field sidebar's "Apply & Remember": the window records the profile field as the form
    // field's confirmed match and writes the value.
    void confirmProfileSuggestionRequested(const QString& fieldID, const QString& profileFieldID,
                                           const QString& value);
    void businessRunInProgressChanged(bool running);
    // Quitting asks the Business run to stop; the run ends as any cancelled run does.
    void businessRunCancelRequested();

  private:
    bool m_businessRunInProgress = false;
};

} // namespace orvane::app
