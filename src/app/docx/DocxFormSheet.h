#pragma once

#include <QDialog>

#include <memory>
#include <vector>

#include "app/docx/DocxFormSheetModel.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace orvane {
class FormProfileStore;
class FormOutputWriting;
} // namespace orvane

namespace orvane::app {

class WindowPanels;

// The window-modal sheet in which one Word form is filled: a row per field, the detected counts,
// the filled count, "Apply Profile", "Export DOCX" and "Done". It renders its model and forwards
// every action; closing it discards the values.
class DocxFormSheet : public QDialog {
    Q_OBJECT

  public:
    // The profile store, the panels and the writer must outlive the sheet.
    DocxFormSheet(std::shared_ptr<const DocxFormTemplate> docxTemplate, FormProfileStore& profiles,
                  WindowPanels& panels, const FormOutputWriting& writer, QWidget* parent = nullptr);

  private:
    struct Row {
        QLineEdit* edit = nullptr;
        QCheckBox* check = nullptr;
        QToolButton* reveal = nullptr;
        QPushButton* useProposal = nullptr;
    };

    QWidget* buildHeader();
    QWidget* buildFieldList();
    QWidget* buildInspector();
    QWidget* buildFooter();
    QWidget* buildRow(std::size_t index);
    QWidget* buildUnfillableRow(const DocxFormSheetModel::UnfillablePlace& place);
    void applyProfile();
    void applyProfileValues(const FormProfileValueSet& values, bool includeSensitive);
    void exportDocx();
    void refresh();
    void refreshRows();
    void showError();

    DocxFormSheetModel m_model;
    FormProfileStore& m_profiles;
    WindowPanels& m_panels;
    const FormOutputWriting& m_writer;
    std::vector<Row> m_rows;
    QPushButton* m_applyProfile = nullptr;
    QPushButton* m_export = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_filledCount = nullptr;
};

} // namespace orvane::app
