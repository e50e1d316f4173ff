#pragma once

#include <QDialog>

#include <map>
#include <string>

#include "app/profiles/ProfileManagerModel.h"
#include "core/semantics/ProfileFieldSchema.h"

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace orvane::app {

class WindowPanels;

// The window-modal profile manager: the saved profiles beside an editor of one profile's values.
class ProfileManagerSheet : public QDialog {
    Q_OBJECT

  public:
    // The bridge and the panels must outlive the sheet.
    ProfileManagerSheet(FormProfileStoreBridge& profiles, std::vector<PDFFormField> currentFields,
                        WindowPanels& panels, QWidget* parent = nullptr);

    // The open form's profile binding, so values captured from it land where a fill takes them.
    void setCurrentBindings(std::map<std::string, std::string> bindings)
    {
        m_model.setCurrentBindings(std::move(bindings));
    }

  private:
    struct ValueEditor {
        QLineEdit* edit = nullptr;
        QToolButton* reveal = nullptr; // sensitive fields only
    };

    QWidget* buildHeader();
    QWidget* buildList();
    QWidget* buildEditor();
    QHBoxLayout* valueRow(const ProfileFieldDefinition& definition);
    QWidget* buildFooter();
    void refresh();
    void showErrorIfAny();

    ProfileManagerModel m_model;
    WindowPanels& m_panels;
    bool m_refreshing = false;
    QListWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_type = nullptr;
    std::map<std::string, ValueEditor> m_editors;
    QWidget* m_mergeArea = nullptr;
    QGroupBox* m_summary = nullptr;
    QVBoxLayout* m_summaryRows = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace orvane::app
