#pragma once

#include "app/sidebar/SidebarPresentation.h"
#include "core/assistant/FormFieldGuidance.h"
#include "core/documents/PDFFormField.h"
#include "core/semantics/FieldSemanticMapper.h"
#include "core/semantics/ProfileFieldSchema.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace orvane {
class FormProfileStore;
class FormWorkspaceStore;
} // namespace orvane

namespace orvane::app {

// Where the editor's changes go: the workspace store, or a recorder in tests.
class FieldEditing {
  public:
    virtual ~FieldEditing() = default;
    virtual void updateField(const std::string& id, const std::string& value) = 0;
    virtual void validateFieldAfterFocusExit(const std::string& id) = 0;
};

class StoreFieldEditing final : public FieldEditing {
  public:
    explicit StoreFieldEditing(FormWorkspaceStore& store) : m_store(store) {}
    void updateField(const std::string& id, const std::string& value) override;
    void validateFieldAfterFocusExit(const std::string& id) override;

  private:
    FormWorkspaceStore& m_store;
};

enum class FieldValueEditorKind { readOnly, multiLineText, singleLineText, toggle, choice };

struct FieldGuidancePresentation {
    QString header;
    QString detail;
    std::optional<QString> formatHint;
    std::optional<QString> example;
    std::optional<QString> condition;
};

struct FieldProfilePresentation {
    // The schema's label, shown as stored.
    QString label;
    bool requiresSensitiveConfirmation = false;
    // An orange lock for a sensitive match, else a blue person; the label keeps the primary
    // colour.
    QString symbol;
    SidebarTint symbolTint = SidebarTint::blue;
    std::optional<QString> selectedProfileLine;
};

// Everything the inline editor draws for one field.
struct FieldEditorPresentation {
    PDFFormField field;
    std::optional<FieldGuidancePresentation> guidance;
    FieldValueEditorKind editorKind = FieldValueEditorKind::singleLineText;
    // The value verbatim, or "Read only" for an empty read-only field.
    QString readOnlyText;
    // The text the text inputs show.
    QString value;
    QString entryPrompt;
    bool showsInputHint = false;
    bool toggleIsOn = false;
    QString toggleLabel;
    // "-" for the empty value, then the options as they stand.
    QStringList choiceEntries;
    // Position in choiceEntries of the value; none when the value is not an option.
    std::optional<int> choiceIndex;
    std::vector<SidebarText> validationLines;
    std::optional<FieldProfilePresentation> profile;
};

// What the editor does with the keyboard focus when its field is shown.
enum class FieldEditorFocus { none, clear, focusTextInput };

// The inline editor's logic for one field id: what to draw and what each user action writes.
// Every change is written at once (no buffering), so each keystroke is one store edit. Reads the
// store's current field, falling back to the field it was made with.
class FieldEditorModel {
  public:
    FieldEditorModel(PDFFormField field, const FormWorkspaceStore& store, FieldEditing& editing,
                     const FormProfileStore* profileStore = nullptr);

    const std::string& fieldID() const { return m_field.id; }
    const PDFFormField& currentField() const;
    bool supportsKeyboardEntry() const;
    FieldValueEditorKind editorKind() const;

    // `showsInputHint` is the sidebar's wish; the editor shows it only for keyboard fields.
    FieldEditorPresentation present(bool showsInputHint) const;

    // Text inputs: the whole text after each change.
    void textChanged(const QString& text);
    void toggled(bool isOn);
    // An entry of choiceEntries; 0 is the empty value.
    void choiceChosen(int entryIndex);
    // The keyboard focus left the text input: the field is validated once.
    void focusLeft();
    FieldEditorFocus focusOnShow() const;

    // The curated binding, else the label matcher over the default schema; none without either.
    static std::optional<FieldSemanticMatch> profileMatch(const PDFFormField& field);
    static QString entryPrompt(const PDFFormField& field);

  private:
    PDFFormField m_field;
    const FormWorkspaceStore& m_store;
    FieldEditing& m_editing;
    const FormProfileStore* m_profileStore;
    // Neither depends on the value, so they are worked out once per field.
    std::optional<FormFieldGuidance> m_guidance;
    std::optional<FieldSemanticMatch> m_profileMatch;
};

} // namespace orvane::app
