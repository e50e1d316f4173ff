#pragma once

#include <cstdint>
#include <optional>

#include <QWidget>

#include "app/wizard/BusinessWizardWidgets.h"
#include "core/business/BusinessWizardTask.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace orvane::app {

class BusinessWizardRunController;

// The content of the wizard's run step: title, result line, progress with Cancel, the result
// with its four buttons, and the row of a package waiting to be exported again.
class BusinessWizardRunStep : public QWidget {
    Q_OBJECT

  public:
    explicit BusinessWizardRunStep(BusinessWizardRunController& controller,
                                   QWidget* parent = nullptr);

    void setTask(std::optional<BusinessWizardTask> task);
    void setOutputLockMessage(std::optional<QString> message);

  signals:
    void runAgainRequested();
    void startNewRequested();

  private:
    QWidget* buildProgress();
    QWidget* buildResult();
    QWidget* buildPending();
    void refresh();
    void scheduleRefresh();

    BusinessWizardRunController& m_controller;
    std::optional<BusinessWizardTask> m_task;
    std::optional<QString> m_outputLockMessage;
    QLabel* m_title = nullptr;
    QLabel* m_line = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_phase = nullptr;
    QLabel* m_counter = nullptr;
    // The total the counter's fixed size was measured for.
    std::int64_t m_counterTotal = -1;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    QWidget* m_result = nullptr;
    QLabel* m_outcome = nullptr;
    bool m_shownRunning = false;
    bool m_shownCancelling = false;
    BusinessWizardWidgets::RedrawPace m_refreshPace{[this] { refresh(); }};
    QWidget* m_resultButtons = nullptr;
    QWidget* m_pending = nullptr;
    QLabel* m_pendingLabel = nullptr;
};

} // namespace orvane::app
