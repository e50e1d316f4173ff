#pragma once

#include "app/visualfields/VisualFieldsWorkspaceModel.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace orvane {
class FormOutputWriting;
}

namespace orvane::app {

class WindowPanels;
class VisualPDFPreview;

// The Visual Fields editor, shown as a window-modal sheet: the field list, the page with its
// overlay fields, the inspector of the selected field, and the actions. It renders its model and
// forwards every action; detection runs on a worker with its progress and a Cancel button.
class VisualFieldsWorkspaceView : public QDialog {
    Q_OBJECT

  public:
    static constexpr int contentWidth = 1040;
    static constexpr int contentHeight = 680;

    VisualFieldsWorkspaceView(VisualFieldsWorkspaceModel::Inputs inputs, WindowPanels& panels,
                              const FormOutputWriting& writer, QWidget* parent = nullptr);
    ~VisualFieldsWorkspaceView() override;

    VisualFieldsWorkspaceModel& model() { return *m_model; }

  public slots:
    void reject() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class Runner;

    QWidget* buildHeader();
    QWidget* buildFieldList();
    QWidget* buildPreview();
    QWidget* buildInspector();
    QGroupBox* buildGeometryBox(QWidget* parent);
    QGroupBox* buildTemplateBox(QWidget* parent);
    QWidget* buildFooter();
    void render();
    void renderList();
    void renderInspector();
    void exportOverlay();
    void showErrorIfAny();
    // Arrow keys nudge, Delete removes, Escape deselects; true when the key was used.
    bool handleEditingKey(QKeyEvent* event);

    std::unique_ptr<Runner> m_runner;
    std::unique_ptr<VisualFieldsWorkspaceModel> m_model;
    WindowPanels& m_panels;
    const FormOutputWriting& m_writer;

    QPushButton* m_detect = nullptr;
    QPushButton* m_addField = nullptr;
    QPushButton* m_calibrate = nullptr;
    QPushButton* m_confirmAll = nullptr;
    QListWidget* m_list = nullptr;
    VisualPDFPreview* m_preview = nullptr;
    QWidget* m_emptyCard = nullptr;
    QStackedWidget* m_inspector = nullptr;
    QLineEdit* m_labelEdit = nullptr;
    QLineEdit* m_valueEdit = nullptr;
    QCheckBox* m_confirmed = nullptr;
    QLabel* m_pageValue = nullptr;
    QLabel* m_sourceValue = nullptr;
    QLabel* m_boundsValue = nullptr;
    std::array<QDoubleSpinBox*, 4> m_geometry{};
    QLabel* m_templateFields = nullptr;
    QLabel* m_templateConfirmed = nullptr;
    QPushButton* m_saveTemplate = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancelDetection = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_export = nullptr;

    // What the list shows now, so it is rebuilt only when the fields change.
    std::vector<VisualFormField> m_listedFields;
    bool m_rendering = false;
    bool m_showingError = false;
};

} // namespace orvane::app
