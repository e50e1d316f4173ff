#pragma once

#include "app/wizard/BusinessWizardWidgets.h"

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvane::app {

class BusinessWizardFrameModel;

// One picker per field ("Source column"), kept while the fields and columns stay the same so a
// choice never loses the keyboard focus.
class BusinessWizardMappingRows : public QWidget {
    Q_OBJECT

  public:
    BusinessWizardMappingRows(BusinessWizardFrameModel& model, std::string emptyChoice,
                              QWidget* parent = nullptr);
    // The entries to show, by field id.
    void show(const std::vector<std::string>& fieldIDs);

  private:
    BusinessWizardFrameModel& m_model;
    std::string m_emptyChoice;
    std::vector<std::string> m_shownIDs;
    std::vector<std::string> m_shownHeaders;
};

// Step 4 of the generate task: records ready, the dry run's line, the large-batch confirmation,
// the mappings that need attention and the full mapping with saved mapping templates.
class BusinessWizardReviewPage : public BusinessWizardPage {
    Q_OBJECT

  public:
    explicit BusinessWizardReviewPage(BusinessWizardFrameModel& model, QWidget* parent = nullptr);
    void refresh() override;
    // Where the dry run's status line goes, under the records line.
    QVBoxLayout* validationSlot() const { return m_validationSlot; }

  private:
    BusinessWizardFrameModel& m_model;
    QLabel* m_title = nullptr;
    QWidget* m_body = nullptr;
    QLabel* m_ready = nullptr;
    QLabel* m_splits = nullptr;
    QVBoxLayout* m_validationSlot = nullptr;
    QCheckBox* m_largeBatch = nullptr;
    QWidget* m_attention = nullptr;
    BusinessWizardMappingRows* m_attentionRows = nullptr;
    DisclosureGroup* m_advanced = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_save = nullptr;
    QLabel* m_templateMessage = nullptr;
    DisclosureGroup* m_all = nullptr;
    BusinessWizardMappingRows* m_allRows = nullptr;
};

} // namespace orvane::app
