#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTranslator>

#include "app/shell/WebsiteFormsSettingsView.h"
#include "core/semantics/CuratedFormSemanticsCatalog.h"

class QAction;
class QMainWindow;
class QWidget;

namespace orvane::app {

class FormWorkspaceWindow;
class FormsInterfacePreferences;

// The application's one main window, its menu commands and its start-up tasks. When the resolved
// interface language changes, the window's content is discarded and built anew in the new
// language (its stores start fresh; an open form's work waits in its autosave snapshot).
class MainScene : public QObject {
    Q_OBJECT

  public:
    struct Tasks {
        // Removes expired prepared packages and the working folders of Business runs that no
        // longer run; answers how many such runs' folders it removed. Errors are its own business.
        std::function<std::size_t()> startupPurge;
        // Runs an update check; `manual` is true when the user asked for it.
        std::function<void(bool manual)> checkForUpdates;
    };

    MainScene(FormsInterfacePreferences& preferences, Tasks tasks, QObject* parent = nullptr);
    ~MainScene() override;

    // Builds and shows the window; the start-up tasks run once its content is first shown.
    void show();

    // The identifier the current content was built in.
    const QString& builtLanguageIdentifier() const { return m_builtIdentifier; }

    void presentSettings();

    // The curated catalogue the window's stores and their batch runs share; none before the first
    // build.
    const std::shared_ptr<const CuratedFormSemanticsCatalog>& curatedCatalogue() const
    {
        return m_curatedCatalogue;
    }

  private:
    void build();
    void rebuildIfLanguageChanged();
    void installCommands(QMainWindow& window);
    void retitleCommands();
    void loadStandardDialogTexts();
    void runStartupTasks();
    void bringMainWindowToFront();
    static void centreOnScreen(QWidget& window);

    FormsInterfacePreferences& m_preferences;
    Tasks m_tasks;
    // Read at the first build and kept across rebuilds: one read for the process.
    std::shared_ptr<const CuratedFormSemanticsCatalog> m_curatedCatalogue;
    std::unique_ptr<FormWorkspaceWindow> m_window;
    QPointer<WebsiteFormsSettingsView> m_settingsView;
    QString m_builtIdentifier;
    QTranslator m_standardDialogTexts;
    bool m_startupTasksRan = false;
    bool m_rebuildQueued = false;

    QAction* m_openForm = nullptr;
    QAction* m_settings = nullptr;
    QAction* m_checkForUpdates = nullptr;
    QAction* m_about = nullptr;
    QAction* m_quit = nullptr;
};

} // namespace orvane::app
