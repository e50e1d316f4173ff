/*
 * Declares a Qt page that keeps its child widgets as raw pointers beside references to the frame
 * model and the window panels, which it does not own. Four build methods each take the column
 * layout they are to work on, and refresh() overrides the base page's method. The m_shown members
 * hold copies of displayed content, so new content can be compared with what is already on screen.
 */
#pragma once

#include "app/wizard/BusinessWizardDataStepModel.h"
#include "app/wizard/BusinessWizardDataTemplates.h"
#include "app/wizard/BusinessWizardWidgets.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace orvane::app {

class BusinessWizardFrameModel;
class WindowPanels;

// Step 3 of the generate task: import, worksheet and header-row choice, preview, the reader's
// findings, the input layout and the data-template downloads.
class BusinessWizardDataPage : public BusinessWizardPage {
    Q_OBJECT

  public:
    BusinessWizardDataPage(BusinessWizardFrameModel& model, WindowPanels& panels,
                           QWidget* parent = nullptr);
    void refresh() override;
    // Where the dry run's panel goes, under the mapping line.
    QVBoxLayout* validationSlot() const { return m_validationSlot; }

  private:
    void buildProgress(QVBoxLayout* column);
    void buildSheetPickers(QVBoxLayout* column);
    void buildPreview(QVBoxLayout* column);
    void buildAdvanced(QVBoxLayout* column);
    void chooseDataTable();
    void chooseFieldValueFiles();
    void downloadCSV();
    void downloadXLSX();
    void refreshPreview();

    // Kept as a reference, so the frame model has to outlive this page; the same holds for the
    // panels below.
    BusinessWizardFrameModel& m_model;
    WindowPanels& m_panels;
    BusinessWizardDataTemplates m_templates;
    QLabel* m_title = nullptr;
    QPushButton* m_tutorial = nullptr;
    QLabel* m_description = nullptr;
    QWidget* m_loadWarnings = nullptr;
    QPushButton* m_downloadCSV = nullptr;
    QPushButton* m_downloadXLSX = nullptr;
    QPushButton* m_import = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    QPushButton* m_cancelImport = nullptr;
    QWidget* m_sheetRow = nullptr;
    QLabel* m_sheetLabel = nullptr;
    QComboBox* m_sheet = nullptr;
    DisclosureGroup* m_headerGroup = nullptr;
    QLabel* m_headerLabel = nullptr;
    QComboBox* m_headerRow = nullptr;
    QLabel* m_headerCaption = nullptr;
    QWidget* m_preview = nullptr;
    QLabel* m_previewCaption = nullptr;
    QTableWidget* m_previewTable = nullptr;
    // A copy by value, limited to the preview's maximum rows and columns, so it stays readable
    // after the session has let go of the table it was made from.
    BusinessWizardDataPreview m_shownPreview;
    QWidget* m_readiness = nullptr;
    // What the rebuilt line groups show, to rebuild them only when that changes.
    QStringList m_shownReadiness;
    QStringList m_shownLoadWarnings;
    std::vector<SpreadsheetImportDiagnostic> m_shownDiagnostics;
    // Null until a layout is assigned, so validationSlot() returns null before that point.
    QVBoxLayout* m_validationSlot = nullptr;
    DisclosureGroup* m_diagnostics = nullptr;
    QPushButton* m_advancedToggle = nullptr;
    QWidget* m_advanced = nullptr;
    QLabel* m_sourceTitle = nullptr;
    QPushButton* m_oneTable = nullptr;
    QPushButton* m_oneFileEach = nullptr;
    QLabel* m_layoutCaption = nullptr;
    QLabel* m_lockCaption = nullptr;
    QPushButton* m_clear = nullptr;
    QWidget* m_fieldValues = nullptr;
    QPushButton* m_fieldValueButton = nullptr;
    QLabel* m_fieldValueCaption = nullptr;
};

} // namespace orvane::app
