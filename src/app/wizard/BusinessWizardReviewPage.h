#pragma once

#include "app/wizard/BusinessWizardWidgets.h"

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QEvent;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvane::app {

class BusinessWizardFrameModel;

// One picker per field ("Source column"), kept while its field stays listed so a choice never
// loses the keyboard focus. A field whose choice takes it off the list stays while its picker
// has the focus, so arrow keys can go on through the columns; it goes when the focus moves on.
class BusinessWizardMappingRows : public QWidget {
    Q_OBJECT

  public:
    BusinessWizardMappingRows(BusinessWizardFrameModel& model, std::string emptyChoice,
                              QWidget* parent = nullptr);
    // The entries to show, by field id; hidden when there are none.
    void show(const std::vector<std::string>& fieldIDs);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Row {
        std::string fieldID;
        QLabel* name = nullptr;
        QComboBox* picker = nullptr;
    };
    Row makeRow(const std::string& fieldID, const std::string& displayName);

    BusinessWizardFrameModel& m_model;
    std::string m_emptyChoice;
    std::vector<std::string> m_listedIDs;
    std::vector<Row> m_rows;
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
