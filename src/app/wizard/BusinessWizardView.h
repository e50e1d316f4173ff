#pragma once

#include "app/wizard/BusinessWizardFrameModel.h"
#include "app/wizard/BusinessWizardWidgets.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace orvane::app {

class BusinessWizardDataPage;
class WindowPanels;
class BusinessWizardReviewPage;
class BusinessWizardStepMarker;

// The five-step Business wizard: header, step strip, the current step's page and the footer with
// Back and the primary button. It renders the frame model and forwards every action; the pages
// of steps 1 to 4 are built here, later steps are plugged in with setStepPage.
class BusinessWizardView : public QWidget {
    Q_OBJECT

  public:
    BusinessWizardView(BusinessWizardSession& session, BusinessWizardHost host,
                       std::unique_ptr<BusinessWizardWorker> worker,
                       std::unique_ptr<WindowPanels> panels,
                       const std::filesystem::path& mappingTemplateFile,
                       const std::filesystem::path& temporaryFolder, QWidget* parent = nullptr);
    ~BusinessWizardView() override;

    BusinessWizardFrameModel& model() { return *m_model; }
    WindowPanels& panels() { return *m_panels; }
    // The page shown for a step, for one task only or (no task) for every task; a page for the
    // current task wins over the general one. The view takes the page.
    void setStepPage(BusinessWizardStep step, std::optional<BusinessWizardTask> task,
                     BusinessWizardPage* page);
    // Where the dry run's panels go: under the data step's mapping line and under the review
    // step's records line.
    QVBoxLayout* dataValidationSlot() const;
    QVBoxLayout* reviewValidationSlot() const;
    // Redraws at the next turn of the event loop (many changes make one redraw).
    void scheduleRefresh();

  private:
    QWidget* buildHeader();
    QWidget* buildFooter();
    void addReturnShortcuts();
    void refresh();
    void showPage(QWidget* page);
    void presentAlerts();
    BusinessWizardPage* pageFor(BusinessWizardStep step) const;

    std::unique_ptr<BusinessWizardWorker> m_worker;
    std::unique_ptr<WindowPanels> m_panels;
    std::unique_ptr<BusinessWizardFrameModel> m_model;
    Subscription m_subscription;
    BusinessWizardWidgets::RedrawPace m_refreshPace{[this] { refresh(); }};
    // An alert is open; the next waits for its answer.
    bool m_showingAlert = false;

    QLabel* m_subtitle = nullptr;
    ElidedNameLabel* m_templateName = nullptr;
    QPushButton* m_resumeExport = nullptr;
    std::vector<BusinessWizardStepMarker*> m_markers;
    QScrollArea* m_scroll = nullptr;
    // The pages, one above the other, only the current one shown: a hidden page takes no room
    // and is never measured, where a stacked layout measured every page at each change.
    QWidget* m_pages = nullptr;
    QVBoxLayout* m_pageColumn = nullptr;
    QWidget* m_currentPage = nullptr;
    std::map<std::pair<int, int>, BusinessWizardPage*> m_stepPages;
    BusinessWizardDataPage* m_dataPage = nullptr;
    BusinessWizardReviewPage* m_reviewPage = nullptr;
    QPushButton* m_help = nullptr;
    ElidedNameLabel* m_blocking = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_primary = nullptr;
};

} // namespace orvane::app
