#pragma once

#include "app/wizard/BusinessWizardWidgets.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace orvane::app {

class BusinessWizardFrameModel;
class BusinessWizardTaskCard;

// Step 1: the two workflow cards.
class BusinessWizardTaskPage : public BusinessWizardPage {
    Q_OBJECT

  public:
    explicit BusinessWizardTaskPage(BusinessWizardFrameModel& model, QWidget* parent = nullptr);
    void refresh() override;

  private:
    BusinessWizardFrameModel& m_model;
    QLabel* m_title = nullptr;
    BusinessWizardTaskCard* m_generate = nullptr;
    BusinessWizardTaskCard* m_recover = nullptr;
};

// Step 2: the template the workspace holds, whether it serves the task, and the buttons that
// open, replace or prepare it.
class BusinessWizardTemplatePage : public BusinessWizardPage {
    Q_OBJECT

  public:
    explicit BusinessWizardTemplatePage(BusinessWizardFrameModel& model, QWidget* parent = nullptr);
    void refresh() override;

  private:
    BusinessWizardFrameModel& m_model;
    QLabel* m_title = nullptr;
    QWidget* m_status = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_visualFields = nullptr;
    QPushButton* m_open = nullptr;
};

// Step 3 of the recover task: the completed PDFs chosen so far.
class BusinessWizardRecoveryDataPage : public BusinessWizardPage {
    Q_OBJECT

  public:
    explicit BusinessWizardRecoveryDataPage(BusinessWizardFrameModel& model,
                                            QWidget* parent = nullptr);
    void refresh() override;

  private:
    BusinessWizardFrameModel& m_model;
    QLabel* m_title = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_compatibility = nullptr;
    QPushButton* m_choose = nullptr;
    QWidget* m_progress = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_progressText = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace orvane::app
