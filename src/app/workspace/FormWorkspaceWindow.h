#pragma once

#include <QMainWindow>

#include <memory>

namespace orvane {
class FormWorkspaceStore;
class KeyringUnlockWatcher;
struct CuratedFormSemanticsCatalog;
} // namespace orvane

namespace orvane::app {

class BusinessRunQuitGuard;
class FormProfileStoreBridge;
class FormWorkspaceStoreBridge;
class FormsWorkspaceView;
class PersonalWorkspaceFlows;
struct ToolbarMenuEntry;
class UnsavedChangesGuard;

// The single main window of the program; its content is the forms workspace.
class FormWorkspaceWindow : public QMainWindow {
    Q_OBJECT

  public:
    static constexpr int minimumWidth = 1120;
    static constexpr int minimumHeight = 720;

    // Both of the window's stores and their batch runs scan with `curatedCatalogue`.
    explicit FormWorkspaceWindow(
        std::shared_ptr<const CuratedFormSemanticsCatalog> curatedCatalogue,
        QWidget* parent = nullptr);

    ~FormWorkspaceWindow() override;

    // A sentence for the Personal status line, until the next one.
    void showStatus(const QString& status);

  protected:
    // Under a Business run, or with changes only in memory (a sensitive change the keyring has
    // not taken, typing an autosave could not write), asks before the window (and the program)
    // goes.
    void closeEvent(QCloseEvent* event) override;

  private:
    struct Profiles;
    void runMenuEntry(const ToolbarMenuEntry& entry);
    void installFieldSidebar(FormWorkspaceStoreBridge& personal,
                             FormProfileStoreBridge& profileEvents);
    void installQuitGuards();

    FormsWorkspaceView* m_content = nullptr;
    std::unique_ptr<Profiles> m_profiles;
    PersonalWorkspaceFlows* m_flows = nullptr;
    FormWorkspaceStore* m_personalStore = nullptr;
    FormWorkspaceStoreBridge* m_personalBridge = nullptr;
    FormWorkspaceStore* m_businessStore = nullptr;
    std::unique_ptr<BusinessRunQuitGuard> m_quitGuard;
    std::unique_ptr<UnsavedChangesGuard> m_unsavedGuard;
    std::unique_ptr<KeyringUnlockWatcher> m_keyringWatcher;
};

} // namespace orvane::app
