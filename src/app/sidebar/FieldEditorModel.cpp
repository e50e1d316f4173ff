/*
 * Turns a form field in the workspace store into the presentation that the editor draws, and turns
 * the user's input into store updates. Reads go through currentField(), so each present() shows
 * the latest stored value, while guidance and the profile match are worked out once in the
 * constructor. Writes go through the FieldEditing interface, with StoreFieldEditing as the
 * implementation that forwards to the store. Nothing is redrawn from here: after a write, the
 * caller has to ask for a new presentation.
 */
#include "app/sidebar/FieldEditorModel.h"

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "core/common/Text.h"
#include "core/profiles/FormProfileStore.h"
#include "core/workspace/FormWorkspaceStore.h"

#include <algorithm>

namespace orvane::app {

void StoreFieldEditing::updateField(const std::string& id, const std::string& value)
{
    m_store.updateField(id, value);
}

void StoreFieldEditing::validateFieldAfterFocusExit(const std::string& id)
{
    m_store.validateFieldAfterFocusExit(id);
}

// profileStore may be null, in which case present() leaves out the selected profile's line.
FieldEditorModel::FieldEditorModel(PDFFormField field, const FormWorkspaceStore& store,
                                   FieldEditing& editing, const FormProfileStore* profileStore)
    : m_field(std::move(field)), m_store(store), m_editing(editing), m_profileStore(profileStore)
{
    const auto& current = currentField();
    m_guidance =
        FormFieldGuidanceResolver::guidance(current, m_store.formID(), m_store.curatedTemplate());
    m_profileMatch = profileMatch(current);
}

const PDFFormField& FieldEditorModel::currentField() const
{
    // The store's copy carries the current value. The field given at construction is the fallback
    // once the store no longer knows its id, so callers get a usable field either way. The result
    // refers to the stored object and not to a copy.
    const PDFFormField* stored = m_store.field(m_field.id);
    return stored ? *stored : m_field;
}

bool FieldEditorModel::supportsKeyboardEntry() const
{
    switch (currentField().kind.type) {
    case PDFFormField::Kind::Type::radio:
    case PDFFormField::Kind::Type::choice:
    case PDFFormField::Kind::Type::checkbox:
        return false;
    default:
        return true;
    }
}

FieldValueEditorKind FieldEditorModel::editorKind() const
{
    const auto& field = currentField();
    // Checked before the kind, so a read-only checkbox or choice is shown as text and gets no
    // input.
    if (field.isReadOnly) {
        return FieldValueEditorKind::readOnly;
    }
    switch (field.kind.type) {
    case PDFFormField::Kind::Type::checkbox:
    // A radio field is edited as a single on/off button, like a checkbox.
    case PDFFormField::Kind::Type::radio:
        return FieldValueEditorKind::toggle;
    case PDFFormField::Kind::Type::choice:
        return FieldValueEditorKind::choice;
    case PDFFormField::Kind::Type::text:
        return field.isMultiline ? FieldValueEditorKind::multiLineText
                                 : FieldValueEditorKind::singleLineText;
    default:
        return FieldValueEditorKind::singleLineText;
    }
}

std::optional<FieldSemanticMatch> FieldEditorModel::profileMatch(const PDFFormField& field)
{
    // A profile field already set on the form field wins over the mapper's suggestions. An id that
    // the schema does not know has no definition and therefore counts as not sensitive.
    if (field.semanticProfileFieldID) {
        const auto definition = ProfileFieldSchema::definition(*field.semanticProfileFieldID);
        return FieldSemanticMatch{field.id, *field.semanticProfileFieldID, 1.0,
                                  definition && definition->isSensitive()};
    }
    // The mapper works on lists of fields, so this one is wrapped in a list of its own; of the
    // suggestions it returns, the first is used.
    const std::vector<PDFFormField> one{field};
    const auto matches =
        FieldSemanticMapper::suggestMappings(one, ProfileFieldSchema::defaultFields());
    if (matches.empty()) {
        return std::nullopt;
    }
    return matches.front();
}

QString FieldEditorModel::entryPrompt(const PDFFormField& field)
{
    return InterfaceLocalization::format("Enter %@",
                                         {interfaceLocalized(toQString(field.displayName))});
}

FieldEditorPresentation FieldEditorModel::present(bool showsInputHint) const
{
    FieldEditorPresentation editor;
    // The field is copied into the presentation and read from there, so the result does not depend
    // on the store after this call.
    editor.field = currentField();
    const auto& field = editor.field;

    if (m_guidance) {
        FieldGuidancePresentation guidance;
        guidance.header =
            interfaceLocalized(m_guidance->isPreciseMapping ? "What to enter" : "Field guidance");
        guidance.detail = interfaceLocalized(toQString(m_guidance->detail));
        if (m_guidance->formatHint) {
            guidance.formatHint = interfaceLocalized(toQString(*m_guidance->formatHint));
        }
        if (m_guidance->example) {
            guidance.example =
                InterfaceLocalization::format("Example: %@", {toQString(*m_guidance->example)});
        }
        if (m_guidance->condition) {
            guidance.condition = interfaceLocalized(toQString(*m_guidance->condition));
        }
        editor.guidance = guidance;
    }

    editor.editorKind = editorKind();
    editor.value = toQString(field.value);
    editor.readOnlyText =
        field.value.empty() ? interfaceLocalized("Read only") : toQString(field.value);
    editor.entryPrompt = entryPrompt(field);
    // The sidebar's wish alone is not enough: toggles, choices and read-only fields have no box to
    // type in, so the hint stays off for them.
    editor.showsInputHint = showsInputHint && supportsKeyboardEntry() &&
                            editor.editorKind != FieldValueEditorKind::readOnly;
    // Off when the store no longer holds the field.
    const PDFFormField* stored = m_store.field(field.id);
    editor.toggleIsOn = stored && stored->value == PDFFormField::onValue;
    editor.toggleLabel = interfaceLocalized(editor.toggleIsOn ? "Selected" : "Not selected");
    if (editor.editorKind == FieldValueEditorKind::choice) {
        // Entry 0 stands for no value, which moves each option up by one: option 0 is entry 1.
        // choiceChosen() undoes the same shift.
        editor.choiceEntries << interfaceLocalized("-");
        for (const auto& option : field.kind.options) {
            editor.choiceEntries << toQString(option);
        }
        const auto selections = field.selections();
        if (field.value.empty()) {
            editor.choiceIndex = 0;
        } else if (selections.size() > 1) {
            // A list holding several selections shows them all, as one last entry; choosing an
            // option replaces them with that one.
            std::vector<std::string> labels;
            for (const auto& selection : selections) {
                labels.push_back(field.optionLabel(selection));
            }
            editor.choiceEntries << toQString(Text::join(labels, ", "));
            // With three options the list holds "-", the options and the joined entry, five in
            // all, so the index is 4.
            editor.choiceIndex = static_cast<int>(editor.choiceEntries.size()) - 1;
        } else {
            // The value is an export value ("M"), or a label where the form gives none.
            const auto& options = field.kind.options;
            const auto found =
                std::find(options.begin(), options.end(), field.optionLabel(field.value));
            if (found != options.end()) {
                // With the options "Male" and "Female" and a value whose label is "Female", the
                // offset is 1 and the entry 2. A value that matches no option leaves choiceIndex
                // empty, which the editor shows as no current entry.
                editor.choiceIndex = static_cast<int>(found - options.begin()) + 1;
            }
        }
    }

    for (const auto& issue : m_store.issues(field.id)) {
        // Every severity other than error is drawn as an orange warning.
        const bool isError = issue.severity == ValidationIssue::Severity::error;
        editor.validationLines.push_back(
            {interfaceLocalized(toQString(issue.message)),
             isError ? SidebarTint::red : SidebarTint::orange,
             isError ? "xmark.circle.fill" : "exclamationmark.triangle.fill"});
    }

    if (m_profileMatch) {
        const auto& schema = ProfileFieldSchema::defaultFields();
        const auto definition =
            std::find_if(schema.begin(), schema.end(), [&](const ProfileFieldDefinition& d) {
                return d.id == m_profileMatch->profileFieldID;
            });
        // A match whose profile field is not in the default schema has no label to show, so the
        // profile section is left out.
        if (definition != schema.end()) {
            FieldProfilePresentation profile;
            profile.label = toQString(definition->label);
            profile.requiresSensitiveConfirmation = m_profileMatch->requiresSensitiveConfirmation;
            profile.symbol = profile.requiresSensitiveConfirmation
                                 ? QStringLiteral("lock.fill")
                                 : QStringLiteral("person.text.rectangle");
            profile.symbolTint =
                profile.requiresSensitiveConfirmation ? SidebarTint::orange : SidebarTint::blue;
            if (m_profileStore) {
                // Looked up on each call, unlike the match itself, so a change of the selected
                // profile appears at the next refresh.
                if (const FormProfile* selected = m_profileStore->selectedProfile()) {
                    profile.selectedProfileLine = InterfaceLocalization::format(
                        "Selected profile: %@", {toQString(selected->name)});
                }
            }
            editor.profile = profile;
        }
    }
    return editor;
}

void FieldEditorModel::textChanged(const QString& text)
{
    m_editing.updateField(m_field.id, toStdString(text));
}

void FieldEditorModel::toggled(bool isOn)
{
    // present() compares the stored value with onValue, so writing that same constant is what
    // makes the toggle read as on again.
    m_editing.updateField(m_field.id,
                          std::string(isOn ? PDFFormField::onValue : PDFFormField::offValue));
}

void FieldEditorModel::choiceChosen(int entryIndex)
{
    const PDFFormField& field = currentField();
    const auto& options = field.kind.options;
    // Entry 2 becomes option 1. For entry 0 the unsigned subtraction wraps to a huge number, which
    // does no harm because the first branch handles zero and below without using index.
    const auto index = static_cast<std::size_t>(entryIndex) - 1;
    if (entryIndex <= 0) {
        m_editing.updateField(m_field.id, {});
    } else if (index < field.optionExportValues.size()) {
        // Shown by its label, stored as the export value the form and the exports carry.
        m_editing.updateField(m_field.id, field.optionExportValues[index]);
    } else if (index < options.size()) {
        m_editing.updateField(m_field.id, options[index]);
    }
}

void FieldEditorModel::focusLeft()
{
    // Uses the id kept since construction, so validation is requested for the same field even if
    // the store has dropped it meanwhile.
    m_editing.validateFieldAfterFocusExit(m_field.id);
}

FieldEditorFocus FieldEditorModel::focusOnShow() const
{
    switch (editorKind()) {
    case FieldValueEditorKind::readOnly:
        return FieldEditorFocus::none;
    case FieldValueEditorKind::toggle:
    case FieldValueEditorKind::choice:
        return FieldEditorFocus::clear;
    // Covers both text inputs, the kinds that present() can show a typing hint for.
    default:
        return FieldEditorFocus::focusTextInput;
    }
}

} // namespace orvane::app
