/*
 * Holds one open form in memory and keeps its field list, the PDF's widgets, the validation
 * issues, the selection and the autosave in step. An edit goes from updateField through
 * writeFields into the document, then to the issues, and persistAutosave turns the result into the
 * next snapshot; the operation's own sentence is set last, so setStatus can add what went wrong on
 * the way. Changes gather through markChanged in m_pendingChanges, while observers are handed
 * m_notifiedChanges. Previous and next walk the keyboard-navigable fields; the jumps to required
 * fields and issues walk the whole list.
 */
#include "core/workspace/FormWorkspaceStore.h"

#include "core/common/Text.h"
#include "core/documents/FieldFilling.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfDrawingProblem.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/semantics/ProfileFieldSchema.h"
#include "core/workspace/detail/ChangeScope.h"
#include "core/workspace/detail/StoreSentences.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

namespace orvane {

namespace {

using namespace workspace::detail;
using Type = PDFFormField::Kind::Type;

// The first three sentences double as notes: persistAutosave keeps them in
// m_autosaveNoteInOperation, and setStatus appends that note to the status the operation sets
// afterwards. The last two report a later save that caught up.
constexpr std::string_view autosaveFailedSentence = "Autosave could not be written.";
constexpr std::string_view secretsLeftOutSentence =
    "Sensitive values were not autosaved because the keyring is not available.";
constexpr std::string_view secretsKeptSentence =
    "The keyring is locked or not available: sensitive values saved before stay in the keyring, "
    "and changes to them will be saved when it is unlocked.";
constexpr std::string_view waitingSecretsSavedSentence =
    "The keyring is available again: the sensitive changes that waited for it are saved.";
constexpr std::string_view unsavedChangesSavedSentence =
    "Autosave could be written again: the changes that were not saved are saved.";

// Decides which fields previous and next stop at. Read-only fields and the kinds not listed here
// are passed over, though selectField still accepts them by id.
bool isKeyboardNavigable(const PDFFormField& field)
{
    if (field.isReadOnly) {
        return false;
    }
    switch (field.kind.type) {
    case Type::radio:
    case Type::choice:
    case Type::text:
    case Type::checkbox:
        return true;
    default:
        return false;
    }
}

// Snapshot dates are stored as whole-second ISO 8601 text, so the fraction is cut before the
// snapshot is made: 12:00:05.9 becomes 12:00:05.
IsoDate::TimePoint wholeSeconds(std::chrono::system_clock::time_point time)
{
    return std::chrono::floor<std::chrono::seconds>(time);
}

} // namespace

FormWorkspaceStore::FormWorkspaceStore(Collaborators collaborators)
    : m_collaborators(std::move(collaborators))
{
    // An absent catalogue is replaced by a default-constructed one, so the pointer is not null
    // after construction. An absent validation engine stays null and is handled by
    // validationEngine at each call.
    if (!m_collaborators.curatedCatalogue) {
        m_collaborators.curatedCatalogue = std::make_shared<const CuratedFormSemanticsCatalog>();
    }
}

std::unique_ptr<FormWorkspaceStore>
FormWorkspaceStore::standard(const XdgFolders& folders,
                             std::shared_ptr<const CuratedFormSemanticsCatalog> curatedCatalogue)
{
    // Collaborators not named here keep the defaults of their member declarations.
    return std::make_unique<FormWorkspaceStore>(Collaborators{
        .autosaveStore = FormAutosaveStore::standard(folders),
        .visualTemplateStore = VisualFieldTemplateStore(folders),
        .curatedCatalogue = std::move(curatedCatalogue),
    });
}

std::unique_ptr<FormWorkspaceStore> FormWorkspaceStore::standardForBusiness(
    const XdgFolders& folders, std::shared_ptr<const CuratedFormSemanticsCatalog> curatedCatalogue)
{
    // Differs from standard only in the autosave folder: snapshots of the two stores are kept
    // apart, while both build their template store from the same folders.
    return std::make_unique<FormWorkspaceStore>(Collaborators{
        .autosaveStore =
            FormAutosaveStore::standard(folders, FormAutosaveStore::businessFolderName),
        .visualTemplateStore = VisualFieldTemplateStore(folders),
        .curatedCatalogue = std::move(curatedCatalogue),
    });
}

FormWorkspaceStore::~FormWorkspaceStore() = default;

// The observer gets the change mask as it stands when the call is made, not when it subscribed,
// because the wrapper reads the member through the store.
Subscription FormWorkspaceStore::subscribe(Observer observer)
{
    // The wrapper lives in the store's own list, so `this` outlives every call of it.
    return m_observers.subscribe(
        [this, observer = std::move(observer)] { observer(m_notifiedChanges); });
}

const FormValidationEngine& FormWorkspaceStore::validationEngine() const
{
    return m_collaborators.validationEngine ? *m_collaborators.validationEngine
                                            : FormValidationEngine::shared();
}

// Only collects: the flags are added to those already pending, so one operation can mark several
// kinds of change in separate steps without losing an earlier one.
void FormWorkspaceStore::markChanged(FormWorkspaceChanges changes)
{
    m_pendingChanges |= changes;
}

// Takes the operation's own sentence and adds the notes gathered during it, the drawing note
// before the autosave note. The search keeps a status that already contains the drawing note from
// naming it twice.
void FormWorkspaceStore::setStatus(std::string status)
{
    // A value the PDF does not show whole is named whatever the operation's own sentence says.
    if (!m_drawingNoteInOperation.empty() &&
        status.find(m_drawingNoteInOperation) == std::string::npos) {
        status += ' ';
        status += m_drawingNoteInOperation;
    }
    // A failed autosave in this operation is never hidden behind its success sentence.
    if (!m_autosaveNoteInOperation.empty() && status != m_autosaveNoteInOperation) {
        status += ' ';
        status += m_autosaveNoteInOperation;
    }
    m_statusMessage = std::move(status);
    markChanged(FormWorkspaceChange::status);
}

// False both without a document and with one that forbids form filling; callers that need to tell
// the two apart test m_document as well.
bool FormWorkspaceStore::canWriteDocument() const
{
    return m_document && m_document->allowsFormFilling();
}

// Counters

std::int64_t FormWorkspaceStore::totalCount() const
{
    return static_cast<std::int64_t>(m_fields.size());
}

std::int64_t FormWorkspaceStore::filledCount() const
{
    return std::count_if(m_fields.begin(), m_fields.end(),
                         [](const PDFFormField& field) { return FieldFilling::isFilled(field); });
}

std::int64_t FormWorkspaceStore::requiredUnfilledCount() const
{
    return std::count_if(m_fields.begin(), m_fields.end(), [](const PDFFormField& field) {
        return field.isRequired && !FieldFilling::isFilled(field);
    });
}

std::int64_t FormWorkspaceStore::errorCount() const
{
    return std::count_if(m_validationIssues.begin(), m_validationIssues.end(),
                         [](const ValidationIssue& issue) {
                             return issue.severity == ValidationIssue::Severity::error;
                         });
}

std::int64_t FormWorkspaceStore::warningCount() const
{
    return std::count_if(m_validationIssues.begin(), m_validationIssues.end(),
                         [](const ValidationIssue& issue) {
                             return issue.severity == ValidationIssue::Severity::warning;
                         });
}

std::int64_t FormWorkspaceStore::confirmedVisualFieldCount() const
{
    return std::count_if(m_visualFields.begin(), m_visualFields.end(),
                         [](const VisualFormField& field) { return field.isConfirmed; });
}

std::int64_t FormWorkspaceStore::filledVisualFieldCount() const
{
    return std::count_if(m_visualFields.begin(), m_visualFields.end(),
                         [](const VisualFormField& field) {
                             // An unconfirmed field does not count even when it has a value, so
                             // this number cannot exceed confirmedVisualFieldCount.
                             return field.isConfirmed && !Text::isBlank(field.value);
                         });
}

double FormWorkspaceStore::progress() const
{
    // A form without fields reports 0 instead of dividing by zero; 3 filled of 4 give 0.75.
    if (m_fields.empty()) {
        return 0;
    }
    return static_cast<double>(filledCount()) / static_cast<double>(m_fields.size());
}

// Returns copies in the order of m_fields, so positions in the result are not indexes into
// m_fields and the ids have to link the two.
std::vector<PDFFormField> FormWorkspaceStore::keyboardNavigableFields() const
{
    std::vector<PDFFormField> result;
    std::copy_if(m_fields.begin(), m_fields.end(), std::back_inserter(result), isKeyboardNavigable);
    return result;
}

bool FormWorkspaceStore::canSelectPreviousField() const
{
    if (!m_selectedFieldID) {
        return false;
    }
    const auto navigable = keyboardNavigableFields();
    const auto found =
        std::find_if(navigable.begin(), navigable.end(),
                     [this](const PDFFormField& field) { return field.id == *m_selectedFieldID; });
    // A selected field that is not navigable has no previous one. selectPreviousField relies on
    // this test: after it, the selection is set and std::prev has an element to step back to.
    return found != navigable.end() && found != navigable.begin();
}

bool FormWorkspaceStore::canSelectNextField() const
{
    const auto navigable = keyboardNavigableFields();
    if (navigable.empty()) {
        return false;
    }
    if (!m_selectedFieldID) {
        return true;
    }
    const auto found =
        std::find_if(navigable.begin(), navigable.end(),
                     [this](const PDFFormField& field) { return field.id == *m_selectedFieldID; });
    // A selected field outside the navigable list still has a next one, the first navigable field,
    // as when nothing is selected. Only the last navigable field has none.
    return found == navigable.end() || std::next(found) != navigable.end();
}

// Editing and writing

void FormWorkspaceStore::writeFields(std::span<const std::size_t> changed)
{
    // Working out the writes also turns the other buttons of a radio group that went on off.
    const std::vector<PdfWidgetValue> values =
        m_widgets.syncRecordsAndCollectWrites(m_fields, changed);
    // The field's own page too, should its widget be missing from the index.
    for (const std::size_t index : changed) {
        // The pages are collected before the checks on writing, so they name where values changed
        // even if the document takes none of them.
        if (index < m_fields.size()) {
            m_valuePages.push_back(static_cast<int>(m_fields[index].pageIndex));
        }
    }
    for (const PdfWidgetValue& value : values) {
        m_valuePages.push_back(value.pageIndex);
    }
    // Sorting first is what lets std::unique drop all repeats, as it only compares neighbours: 0,
    // 2 with 2, 1 added becomes 0, 1, 2.
    std::sort(m_valuePages.begin(), m_valuePages.end());
    m_valuePages.erase(std::unique(m_valuePages.begin(), m_valuePages.end()), m_valuePages.end());
    // The return must come after syncRecordsAndCollectWrites, which also updates the records in
    // m_fields; a document that cannot be written still needs a consistent field list.
    if (!canWriteDocument() || values.empty()) {
        return;
    }
    PdfFieldWriteResults results;
    try {
        results = PdfFieldWriter::writeValues(*m_document, values);
    } catch (const Error&) {
        // The field list keeps the value; the document shows what it could take.
        return;
    }
    markChanged(FormWorkspaceChange::documentContent);
    // The old problem of each written widget goes first and the new ones are entered after it. A
    // widget that now draws without a problem thereby loses its entry, and widgets not written in
    // this call keep theirs.
    for (const PdfWidgetValue& value : values) {
        m_drawingProblems.erase({value.pageIndex, value.annotationIndex});
    }
    for (const PdfDrawingProblem& problem : results.drawingProblems) {
        m_drawingProblems[{problem.pageIndex, problem.annotationIndex}] = problem;
    }
    workspace::detail::addDrawingSentences(m_drawingNoteInOperation, results.drawingProblems,
                                           m_widgets, m_fields);
}

// Replaces the whole issue list, so issues of fields that were not edited can appear or vanish
// too.
void FormWorkspaceStore::revalidateAllFields()
{
    m_validationIssues = validationEngine().validate(m_fields, m_formID, m_fieldContexts);
    markChanged(FormWorkspaceChange::issues);
}

void FormWorkspaceStore::updateField(std::string_view id, const std::string& value)
{
    const auto found = std::find_if(m_fields.begin(), m_fields.end(),
                                    [id](const PDFFormField& field) { return field.id == id; });
    // An unknown id, a read-only field or an equal value ends here, before a ChangeScope is
    // opened: no autosave, no new revision and no status.
    if (found == m_fields.end() || found->isReadOnly || Text::equal(found->value, value)) {
        return;
    }
    ChangeScope scope(*this);
    found->value = value;
    // A copy, because writeFields may change the records in m_fields, while the kind, name and
    // display name are still needed below.
    const PDFFormField field = *found;
    m_editedFieldIDs.insert(field.id);
    m_selectedFieldID = field.id;
    markChanged(FormWorkspaceChange::fields | FormWorkspaceChange::selection);
    if (m_document) {
        const std::size_t index = static_cast<std::size_t>(found - m_fields.begin());
        writeFields(std::span(&index, 1));
    }
    // After a full validation the list is kept complete by validating again. Before that, only the
    // issues made stale by this edit are dropped; new ones wait for validateFieldAfterFocusExit or
    // validateAll.
    if (m_hasRunFullValidation) {
        revalidateAllFields();
    } else if (std::erase_if(m_validationIssues, [&](const ValidationIssue& issue) {
                   // The other widgets' records of the field changed with it.
                   const PDFFormField* record = this->field(issue.fieldID);
                   // Records with the same non-empty name and the same kind lose their issues
                   // along with the edited one. Radio buttons are excepted and lose only the
                   // issues of the edited record.
                   return issue.fieldID == field.id ||
                          (record != nullptr && !field.fieldName.empty() &&
                           field.kind.type != Type::radio && record->fieldName == field.fieldName &&
                           record->kind.type == field.kind.type);
               }) > 0) {
        markChanged(FormWorkspaceChange::issues);
    }
    persistAutosave();
    std::string status = "Updated " + field.displayName + ".";
    // The value is in the field list and went to persistAutosave even then, so the sentence speaks
    // only of the PDF.
    if (m_document && !canWriteDocument()) {
        status += " This PDF does not allow form filling, so the value was not written into it.";
    }
    setStatus(std::move(status));
}

// Checks one field when the user leaves it. A field that was only visited, not edited since the
// form was last cleared, gets no issues this way.
void FormWorkspaceStore::validateFieldAfterFocusExit(std::string_view id)
{
    const bool exists = std::any_of(m_fields.begin(), m_fields.end(),
                                    [id](const PDFFormField& field) { return field.id == id; });
    if (!exists || !m_editedFieldIDs.contains(std::string(id))) {
        return;
    }
    ChangeScope scope(*this);
    if (m_hasRunFullValidation) {
        revalidateAllFields();
        return;
    }
    // The engine takes the whole field list, so the form is validated and the result cut down to
    // this field. Its old issues are removed before the fresh ones are appended, so leaving the
    // field twice does not list an issue twice; issues of other fields stay as they were.
    auto fresh = validationEngine().validate(m_fields, m_formID, m_fieldContexts);
    std::erase_if(fresh, [id](const ValidationIssue& issue) { return issue.fieldID != id; });
    std::erase_if(m_validationIssues,
                  [id](const ValidationIssue& issue) { return issue.fieldID == id; });
    m_validationIssues.insert(m_validationIssues.end(), fresh.begin(), fresh.end());
    markChanged(FormWorkspaceChange::issues);
}

// Writes the current state as the next snapshot. Store members that describe the saved state
// advance only after the save has returned, so they do not run ahead of the file.
void FormWorkspaceStore::persistAutosave()
{
    if (!m_sourceURL) {
        return;
    }
    const auto now = wholeSeconds(m_collaborators.now());
    FormWorkspaceSnapshot::MakeArguments arguments;
    arguments.sourceURL = *m_sourceURL;
    arguments.sourceURLBookmark = m_sourceURLBookmark;
    arguments.sourceFingerprint = m_sourceFingerprint;
    arguments.formID = m_formID;
    arguments.fields = m_fields;
    arguments.selectedFieldID = m_selectedFieldID;
    // Points into m_currentSnapshot, which is replaced only after make has returned. The ignored
    // rule ids are not passed, so make carries them over from here.
    arguments.existing = m_currentSnapshot ? &*m_currentSnapshot : nullptr;
    arguments.profileMappings = m_confirmedProfileMappings;
    arguments.batchMappings = m_batchMappings;
    arguments.visualFields = m_visualFields;
    auto snapshot = FormWorkspaceSnapshot::make(arguments, now);
    FormAutosaveSaveResult saved;
    try {
        saved =
            m_collaborators.autosaveStore.save(snapshot, *m_sourceURL, m_sensitiveFieldIDs,
                                               m_snapshotFileUnreadable, m_unreadableKeyringItems);
    } catch (const Error&) {
        // The note is kept for the rest of the operation: a caller that goes on to set its own
        // sentence, such as updateField, gets this one appended.
        m_autosaveNoteInOperation = autosaveFailedSentence;
        setStatus(m_autosaveNoteInOperation);
        // The marks keep naming the last snapshot written; the badge and the questions on
        // leaving the form read this.
        m_autosaveFailed = true;
        markChanged(FormWorkspaceChange::autosave);
        // m_currentSnapshot is still the last one written, so a retry reuses the number: with
        // revision 4 saved, a failed 5 is made as 5 again. Whether sensitive changes wait is left
        // unchanged too.
        return;
    }
    // The snapshot itself was written; only sensitive values are affected. Both flags may be set,
    // in which case the two sentences are joined by a space.
    if (saved.sensitiveValuesLeftOut || saved.sensitiveValuesKeptInKeyring) {
        m_autosaveNoteInOperation =
            saved.sensitiveValuesLeftOut ? std::string(secretsLeftOutSentence) : std::string();
        if (saved.sensitiveValuesKeptInKeyring) {
            m_autosaveNoteInOperation +=
                (m_autosaveNoteInOperation.empty() ? "" : " ") + std::string(secretsKeptSentence);
        }
        setStatus(m_autosaveNoteInOperation);
    }
    // Set from each completed save, so a later one that stores the sensitive values clears it
    // again.
    m_sensitiveChangesWaiting = saved.sensitiveValuesLeftOut || saved.sensitiveValuesKeptInKeyring;
    m_autosaveFailed = false;
    // The flag was handed to this save; once a save has succeeded, later ones no longer get it.
    m_snapshotFileUnreadable = false;
    m_autosaveRevision = snapshot.revision;
    m_autosaveUpdatedAt = snapshot.updatedAt;
    m_currentSnapshot = std::move(snapshot);
    markChanged(FormWorkspaceChange::autosave);
}

// True means nothing is waiting, whether there was nothing to do or the save has just caught up.
// Without a source no save is possible, so waiting changes give false, and a failed save leaves
// the flag set and gives false as well.
bool FormWorkspaceStore::saveWaitingSensitiveChanges()
{
    if (!m_sensitiveChangesWaiting || !m_sourceURL) {
        return !m_sensitiveChangesWaiting;
    }
    ChangeScope scope(*this);
    persistAutosave();
    if (!m_sensitiveChangesWaiting) {
        setStatus(std::string(waitingSecretsSavedSentence));
    }
    return !m_sensitiveChangesWaiting;
}

FormUnsavedChanges FormWorkspaceStore::saveUnsavedChanges()
{
    // The state before the save is kept because persistAutosave changes it, and the closing
    // sentence depends on it: a failed autosave that is now written is reported ahead of sensitive
    // changes that waited.
    const FormUnsavedChanges before = unsavedChanges();
    if (before.isEmpty() || !m_sourceURL) {
        return before;
    }
    ChangeScope scope(*this);
    persistAutosave();
    const FormUnsavedChanges after = unsavedChanges();
    if (after.isEmpty()) {
        setStatus(std::string(before.autosaveFailed ? unsavedChangesSavedSentence
                                                    : waitingSecretsSavedSentence));
    }
    return after;
}

// The pointer refers into m_fields and is valid only until that list is replaced or resized. Null
// stands for both no id and an unknown one.
const PDFFormField* FormWorkspaceStore::field(const std::optional<std::string>& id) const
{
    if (!id) {
        return nullptr;
    }
    const auto found = std::find_if(m_fields.begin(), m_fields.end(),
                                    [&id](const PDFFormField& field) { return field.id == *id; });
    return found == m_fields.end() ? nullptr : &*found;
}

// Validation and navigation

void FormWorkspaceStore::validateAll()
{
    ChangeScope scope(*this);
    // From here on updateField and validateFieldAfterFocusExit refresh the whole list, until
    // clearAllFields resets the flag.
    m_hasRunFullValidation = true;
    revalidateAllFields();
    if (m_validationIssues.empty()) {
        setStatus("Validation complete. No issues found.");
        return;
    }
    setStatus("Validation complete: " + plural(errorCount(), "error") + ", " +
              plural(warningCount(), "warning") + ".");
}

std::vector<ValidationIssue> FormWorkspaceStore::issues(std::string_view fieldID) const
{
    std::vector<ValidationIssue> result;
    std::copy_if(m_validationIssues.begin(), m_validationIssues.end(), std::back_inserter(result),
                 [fieldID](const ValidationIssue& issue) { return issue.fieldID == fieldID; });
    return result;
}

std::optional<ValidationIssue::Severity>
FormWorkspaceStore::severity(std::string_view fieldID) const
{
    return FormValidationEngine::worstSeverity(fieldID, m_validationIssues);
}

void FormWorkspaceStore::selectField(std::string_view id)
{
    const bool exists = std::any_of(m_fields.begin(), m_fields.end(),
                                    [id](const PDFFormField& field) { return field.id == id; });
    if (!exists) {
        return;
    }
    ChangeScope scope(*this);
    if (m_selectedFieldID != id) {
        m_selectedFieldID = std::string(id);
        markChanged(FormWorkspaceChange::selection);
    }
    // Runs even when the field was already selected, so each call with a known id asks for a new
    // snapshot.
    persistAutosave();
}

void FormWorkspaceStore::selectPreviousField()
{
    if (!canSelectPreviousField()) {
        return;
    }
    const auto navigable = keyboardNavigableFields();
    const auto found =
        std::find_if(navigable.begin(), navigable.end(),
                     [this](const PDFFormField& field) { return field.id == *m_selectedFieldID; });
    // The id is viewed inside the local list of copies, which lives until selectField returns, so
    // assigning the selection cannot invalidate it.
    selectField(std::prev(found)->id);
}

void FormWorkspaceStore::selectNextField()
{
    if (!canSelectNextField()) {
        return;
    }
    const auto navigable = keyboardNavigableFields();
    const auto found = std::find_if(navigable.begin(), navigable.end(), [this](const auto& field) {
        return m_selectedFieldID && field.id == *m_selectedFieldID;
    });
    // Without a selection, or with one outside the list, the search ends at end and the first
    // navigable field is taken; canSelectNextField has already ruled out an empty list and the
    // last field.
    selectField(found == navigable.end() ? navigable.front().id : std::next(found)->id);
}

std::optional<std::size_t>
FormWorkspaceStore::searchFrom(const std::function<bool(const PDFFormField&)>& test) const
{
    // After the selected field to the end, then from the start up to and including it.
    std::ptrdiff_t position = -1;
    if (m_selectedFieldID) {
        const auto found =
            std::find_if(m_fields.begin(), m_fields.end(),
                         [this](const auto& field) { return field.id == *m_selectedFieldID; });
        if (found != m_fields.end()) {
            position = found - m_fields.begin();
        }
    }
    const auto count = static_cast<std::ptrdiff_t>(m_fields.size());
    // With 5 fields and index 3 selected the order is 4, 0, 1, 2, 3; without a selection, position
    // -1 gives 0 to 4. Starting at step 1 keeps the sum from being negative, and with no fields
    // the loop does not run, so there is no remainder by zero.
    for (std::ptrdiff_t step = 1; step <= count; ++step) {
        const auto index = static_cast<std::size_t>((position + step) % count);
        if (test(m_fields[index])) {
            return index;
        }
    }
    return std::nullopt;
}

void FormWorkspaceStore::selectNextRequired()
{
    ChangeScope scope(*this);
    // The same rule as the counters: the jump stops where they count a required field unfilled.
    const auto found = searchFrom([](const PDFFormField& field) {
        return field.isRequired && !FieldFilling::isFilled(field);
    });
    if (!found) {
        setStatus("All required fields are filled.");
        return;
    }
    // The search reaches the selected field last, so it can be the result when it is the only
    // unfilled one; the selection then does not count as changed. The jump calls no autosave
    // itself, and the next snapshot records the new selection.
    if (m_selectedFieldID != m_fields[*found].id) {
        m_selectedFieldID = m_fields[*found].id;
        markChanged(FormWorkspaceChange::selection);
    }
    setStatus("Jumped to next required field.");
}

void FormWorkspaceStore::selectNextIssue()
{
    ChangeScope scope(*this);
    if (m_validationIssues.empty()) {
        setStatus("No validation issues.");
        return;
    }
    // Collected once as a set, so several issues of one field make a single stop and the jumps
    // follow field order, not the order of the issues.
    std::set<std::string> ids;
    for (const auto& issue : m_validationIssues) {
        ids.insert(issue.fieldID);
    }
    const auto found =
        searchFrom([&ids](const PDFFormField& field) { return ids.contains(field.id); });
    // Reached when the issues name only ids that no field has; selection and status then stay as
    // they are.
    if (!found) {
        return;
    }
    if (m_selectedFieldID != m_fields[*found].id) {
        m_selectedFieldID = m_fields[*found].id;
        markChanged(FormWorkspaceChange::selection);
    }
    setStatus("Jumped to next issue.");
}

// Empties the fields that can be edited, in memory and in the document. Read-only fields keep
// their values, and the selection and the Visual Fields are not touched.
void FormWorkspaceStore::clearAllFields()
{
    if (!m_document) {
        return;
    }
    ChangeScope scope(*this);
    std::vector<std::size_t> written;
    for (std::size_t index = 0; index < m_fields.size(); ++index) {
        PDFFormField& field = m_fields[index];
        if (field.isReadOnly) {
            continue;
        }
        // Button-like kinds are switched to their off value, since an empty string is the cleared
        // state only of the other kinds.
        field.value = field.kind.isButtonLike() ? std::string(PDFFormField::offValue) : "";
        written.push_back(index);
    }
    // All indexes go in one call, so the widgets are synchronized and the document written once,
    // not per field.
    writeFields(written);
    // Back to the state before validation: the cleared required fields are not reported until a
    // field is edited and left or validateAll runs.
    m_validationIssues.clear();
    m_hasRunFullValidation = false;
    m_editedFieldIDs.clear();
    markChanged(FormWorkspaceChange::fields | FormWorkspaceChange::issues);
    persistAutosave();
    // Set after persistAutosave, so that a failed save is appended to this sentence; the other way
    // round, the autosave sentence would replace it.
    setStatus("Cleared all field values in the working copy.");
}

} // namespace orvane
