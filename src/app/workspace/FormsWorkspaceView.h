#pragma once

#include "app/common/WindowPanels.h"
#include "app/workspace/PersonalFormSource.h"
#include "app/workspace/WorkspaceBarsState.h"
#include "app/workspace/WorkspaceWindowModel.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QDialog;
class QStackedWidget;
class QVBoxLayout;

namespace orvane::app {

class BusinessWorkspace;
class FormsHomeCover;
class OpenFormPlaceholder;
class PdfFormView;
class StepToolbar;
class WorkspaceModeBar;
class WorkspaceStatusBar;

// The content of the main window: the home cover, or the mode bar, step toolbar, workspace and
// status bar. The Personal workspace puts the page view beside the field pane. It renders the
// window model and the Personal form and forwards every action; it keeps no form data.
class FormsWorkspaceView : public QWidget {
    Q_OBJECT

  public:
    FormsWorkspaceView(std::unique_ptr<PersonalFormSource> personal,
                       std::unique_ptr<WindowPanels> panels, QWidget* parent = nullptr);
    ~FormsWorkspaceView() override;

    // Where the field sidebar goes, beside the page view.
    QVBoxLayout* fieldPaneLayout() const { return m_fieldPaneLayout; }

    const WorkspaceWindowModel& model() const { return *m_model; }
    WorkspaceWindowModel& model() { return *m_model; }
    WorkspaceBarsInputs barsInputs() const;

    // The open panel, then the chosen file's road; refused while a Business run is under way.
    void openForm();

    // The toolbar's profile, import, review and export entries, and the saved profiles its
    // profile menu lists; set by the window that owns those flows.
    std::function<void(const ToolbarMenuEntry&)> onMenuEntry;
    std::function<std::vector<WorkspaceBarsInputs::Profile>()> savedProfiles;
    // Makes the DOCX form sheet for a loaded form; set by the window that owns the profiles.
    std::function<QDialog*(std::shared_ptr<const DocxFormTemplate>, QWidget* parent)> makeDocxSheet;
    // The Business wizard takes the Business placeholder's place.
    void attachBusiness(BusinessWorkspace* business);
    BusinessWorkspace* business() const { return m_business; }

    // Redraws after a change the Personal source does not report (the saved profiles).
    void refresh() { render({}); }

  private:
    // Redraws what the changes name; no flags redraws everything.
    QWidget* personalBody(QWidget* parent);
    // valuePages: the pages the store's change wrote (see PersonalFormSource::changed).
    void render(FormWorkspaceChanges changes = {}, const std::vector<int>& valuePages = {});
    void showSheets();
    void showVisualFieldsWorkspace();

    std::unique_ptr<PersonalFormSource> m_personal;
    std::unique_ptr<WindowPanels> m_panels;
    std::unique_ptr<WorkspaceWindowModel> m_model;
    QAction* m_openForm = nullptr;
    QStackedWidget* m_pages = nullptr;
    FormsHomeCover* m_homeCover = nullptr;
    WorkspaceModeBar* m_modeBar = nullptr;
    StepToolbar* m_toolbar = nullptr;
    QWidget* m_toolbarDivider = nullptr;
    WorkspaceStatusBar* m_statusBar = nullptr;
    QStackedWidget* m_body = nullptr;
    QStackedWidget* m_pdfPane = nullptr;
    PdfFormView* m_pageView = nullptr;
    OpenFormPlaceholder* m_placeholder = nullptr;
    QWidget* m_busy = nullptr;
    QWidget* m_fieldPane = nullptr;
    QVBoxLayout* m_fieldPaneLayout = nullptr;
    BusinessWorkspace* m_business = nullptr;
    bool m_presentingSheet = false;
    bool m_choosingFile = false;
};

} // namespace orvane::app
