#pragma once

#include "app/sidebar/FieldEditorModel.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace orvane::app {

// The inline editor of the selected field: guidance, the value input for the field's kind,
// validation messages and the matched profile field. Each change goes to the store at once;
// values the store pushes back are shown without being written again.
class ExpandedFieldEditor : public QWidget {
    Q_OBJECT

  public:
    ExpandedFieldEditor(std::unique_ptr<FieldEditorModel> model, QWidget* parent = nullptr);
    ~ExpandedFieldEditor() override;

    const std::string& fieldID() const { return m_model->fieldID(); }
    FieldEditorModel& model() { return *m_model; }

    // Redraws from the store; `showsInputHint` is the sidebar's wish.
    void refresh(bool showsInputHint);
    // Gives the text input the keyboard focus on the next turn of the event loop, or clears it
    // for toggles and menus.
    void focusValueEditor();
    // The editor is about to go: a text input that still holds the focus counts as left.
    void close();

  signals:
    // The user tapped into or left the text input: the sidebar hides the input hint.
    void inputHintDismissed();
    // The editor's preferred height may have changed.
    void layoutChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void build();
    void addValueEditor(QVBoxLayout& layout, const FieldEditorPresentation& first);
    void addGuidance(const FieldGuidancePresentation& guidance);
    QWidget* valueInput() const;
    void focusLeft();
    QWidget* sectionHeader(const QString& title, const QString& symbol);
    void clearSection(QVBoxLayout* section);

    std::unique_ptr<FieldEditorModel> m_model;
    QVBoxLayout* m_guidance = nullptr;
    QVBoxLayout* m_validation = nullptr;
    QVBoxLayout* m_profile = nullptr;
    QWidget* m_guidanceBox = nullptr;
    QWidget* m_validationBox = nullptr;
    QWidget* m_profileBox = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_readOnly = nullptr;
    QLineEdit* m_lineEdit = nullptr;
    QPlainTextEdit* m_textEdit = nullptr;
    QCheckBox* m_toggle = nullptr;
    QComboBox* m_choice = nullptr;
    bool m_isUpdating = false;
    bool m_isClosing = false;
    FieldValueEditorKind m_kind = FieldValueEditorKind::singleLineText;
    std::vector<SidebarText> m_shownIssues;
    bool m_hasGuidance = false;
    bool m_hasProfile = false;
    QString m_profileKey;
};

} // namespace orvane::app
