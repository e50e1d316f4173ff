#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

#include "app/workspace/ExportFlow.h"
#include "app/workspace/FieldDataImportFlow.h"
#include "app/workspace/ProfileApplyFlow.h"
#include "app/workspace/ValidationReviewFlow.h"

class QProgressDialog;
class QWidget;

namespace orvane::app {

class ExportReviewSheet;
class FormProfileStoreBridge;
class FormWorkspaceStoreBridge;

// The Personal workspace's export, review, import and profile flows, presented over one window:
// the review sheet and the profile manager as window-modal sheets, the confirmations as alerts,
// failures through the window's one error alert. The flows act on the stores and hear of their
// changes through the bridges' signals only.
class PersonalWorkspaceFlows : public QObject {
    Q_OBJECT

  public:
    using ErrorPresenter = std::function<void(const QString&)>;

    struct Services {
        WindowPanels& panels;
        const FormOutputWriting& writer;
    };

    // Bridges, services and window must outlive this object.
    PersonalWorkspaceFlows(FormWorkspaceStoreBridge& workspace, FormProfileStoreBridge& profiles,
                           Services services, QWidget* window, ErrorPresenter showError);
    ~PersonalWorkspaceFlows() override;

    ExportFlow& exports() { return m_exports; }
    ValidationReviewFlow& review() { return m_review; }
    ProfileApplyFlow& profileApply() { return m_profileApply; }
    FieldDataImportFlow& fieldDataImport() { return m_import; }

    // The "Manage Profiles" sheet over the open form's fields.
    void showProfileManager();
    // "Clear all field values?", window-modal; `clear` runs only after an explicit click on
    // "Clear Fields": Return and Escape keep the values.
    void confirmClearAll(std::function<void()> clear);

  private:
    void presentExportReview();
    void presentValidationResult();
    void presentProfileConfirmation();
    void presentImportReview();
    void presentExportProgress();
    void closeExportProgress();

    FormWorkspaceStoreBridge& m_workspace;
    FormProfileStoreBridge& m_profiles;
    QPointer<QWidget> m_window;
    WindowPanels& m_panels;
    ExportFlow m_exports;
    ValidationReviewFlow m_review;
    ProfileApplyFlow m_profileApply;
    FieldDataImportFlow m_import;
    QPointer<ExportReviewSheet> m_reviewSheet;
    // While an export is drawn off the window's thread: a busy indicator with Cancel.
    QPointer<QProgressDialog> m_exportProgress;
};

} // namespace orvane::app
