#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

#include "app/workspace/ExportFlow.h"
#include "app/workspace/FieldDataImportFlow.h"
#include "app/workspace/ProfileApplyFlow.h"
#include "app/workspace/ValidationReviewFlow.h"

class QWidget;

namespace orvane::app {

class ExportReviewSheet;

// The Personal workspace's export, review, import and profile flows, presented over one window:
// the review sheet and the profile manager as window-modal sheets, the confirmations as alerts,
// failures through the window's one error alert.
class PersonalWorkspaceFlows : public QObject {
    Q_OBJECT

  public:
    using ErrorPresenter = std::function<void(const QString&)>;

    struct Services {
        WindowPanels& panels;
        const FormOutputWriting& writer;
    };

    // Stores, services and window must outlive this object.
    PersonalWorkspaceFlows(FormWorkspaceStore& store, FormProfileStore& profiles, Services services,
                           QWidget* window, ErrorPresenter showError);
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

    FormWorkspaceStore& m_store;
    FormProfileStore& m_profiles;
    QPointer<QWidget> m_window;
    WindowPanels& m_panels;
    ExportFlow m_exports;
    ValidationReviewFlow m_review;
    ProfileApplyFlow m_profileApply;
    FieldDataImportFlow m_import;
    QPointer<ExportReviewSheet> m_reviewSheet;
};

} // namespace orvane::app
