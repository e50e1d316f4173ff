#pragma once

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/govforms/GovernmentFormFlow.h"

class QMenu;
class QNetworkAccessManager;
class QProgressDialog;
class QWidget;

namespace orvane {
class TemporaryRoot;
}

namespace orvane::app {

class WindowPanels;

// Puts the official-forms flow on screen over a window: the confirmation sheet, the download's
// progress with Cancel, and the error alert with "Open Download Page". The window says how a
// downloaded form opens.
class GovernmentFormsPresenter : public QObject {
    Q_OBJECT

  public:
    using Done = std::function<void(std::optional<std::string>)>;
    using Opener =
        std::function<void(const std::filesystem::path& file, const std::string& title, Done done)>;

    // Downloads go to a private temporary folder of this run under `temporaryBase`, removed when
    // the presenter goes.
    // The panels must outlive the presenter.
    GovernmentFormsPresenter(QWidget* window, WindowPanels& panels,
                             const std::filesystem::path& temporaryBase, Opener openPDF,
                             Opener openDocx, std::function<void()> dismissLoadSummary);
    ~GovernmentFormsPresenter() override;

    // Fills the menu with the catalogue; picking a form asks for confirmation.
    void attachMenu(QMenu* menu);

  private:
    class Host;
    void render();

    QWidget* m_window;
    WindowPanels& m_panels;
    std::unique_ptr<TemporaryRoot> m_temporaryRoot;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<GovernmentFormFlow> m_flow;
    QPointer<QProgressDialog> m_progress;
    bool m_showingSheet = false;
    bool m_showingError = false;
};

} // namespace orvane::app
