#include "core/workspace/FormWorkspaceStore.h"

#include "core/assistant/FormAssistantEngine.h"
#include "core/common/Hashing.h"
#include "core/common/Text.h"
#include "core/documents/FormIdentifier.h"
#include "core/documents/PDFFormFlattener.h"
#include "core/documents/PDFFormScanner.h"
#include "core/exchange/FormFieldDataExporter.h"
#include "core/exchange/PDFFieldDataExchange.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfWidget.h"
#include "core/profiles/ProfileIdentifierSegments.h"
#include "core/semantics/ProfileFieldSchema.h"
#include "core/workspace/detail/ChangeScope.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <utility>

namespace orvane {

namespace {

using Type = PDFFormField::Kind::Type;

constexpr std::string_view autosaveFailedSentence = "Autosave could not be written.";

std::string plural(std::int64_t count, std::string_view word, std::string_view pluralEnding = "s")
{
    std::string text = std::to_string(count);
    text += ' ';
    text += word;
    if (count != 1) {
        text += pluralEnding;
    }
    return text;
}

// Names the characters by code point: the window's own font may lack them too.
std::string undrawableSentence(std::u32string_view characters)
{
    constexpr std::size_t shown = 5;
    std::string list;
    for (std::size_t index = 0; index < characters.size() && index < shown; ++index) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(characters[index]));
        list += (index == 0 ? "" : ", ");
        list += code;
    }
    if (characters.size() > shown) {
        list += ", …";
    }
    return "No installed font can draw these characters, which show as boxes in the PDF: " + list +
           ".";
}

bool isFilled(const std::string& value)
{
    return !Text::isBlank(value) && value != PDFFormField::offValue;
}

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

Error storeError(FormWorkspaceStoreError error)
{
    return Error(std::string(FormWorkspaceStore::errorDomain), static_cast<int>(error),
                 sentence(error));
}

IsoDate::TimePoint wholeSeconds(std::chrono::system_clock::time_point time)
{
    return std::chrono::floor<std::chrono::seconds>(time);
}

} // namespace

std::string sentence(FormWorkspaceStoreError error)
{
    switch (error) {
    case FormWorkspaceStoreError::cannotOpen:
        return "The selected file could not be opened as a PDF.";
    case FormWorkspaceStoreError::noFormOpen:
        return "No form is open.";
    case FormWorkspaceStoreError::cannotFlatten:
        return "The form could not be flattened.";
    case FormWorkspaceStoreError::cannotExportEditable:
        return "The editable PDF could not be exported.";
    case FormWorkspaceStoreError::noFieldsForFDF:
    case FormWorkspaceStoreError::noFieldsForCSV:
    case FormWorkspaceStoreError::noFieldsForJSON:
    case FormWorkspaceStoreError::noFieldsForXFDF:
        return "No form fields are available to export.";
    case FormWorkspaceStoreError::noFieldsForImport:
        return "No form fields are available for import.";
    }
    return "The form workspace failed.";
}

struct FormWorkspaceStore::WidgetIndex {
    std::unordered_map<std::string, PdfWidgetValue> byID; // first widget with the id
    std::unordered_map<std::string, std::vector<PdfWidgetValue>> byName;

    static std::unique_ptr<WidgetIndex> build(const PdfDocument& document)
    {
        auto index = std::make_unique<WidgetIndex>();
        try {
            for (const auto& widget : PdfWidget::readAll(document)) {
                const int pageIndex = widget.annotation.pageIndex;
                const PDFFormField field = PDFFormScanner::makeField(widget, pageIndex);
                const PdfWidgetValue address{pageIndex, widget.annotation.index, {}};
                index->byID.try_emplace(field.id, address);
                index->byName[field.fieldName].push_back(address);
            }
        } catch (const Error&) {
            // A document whose widgets cannot be read gets no writes; its values stay in the list.
            index->byID.clear();
            index->byName.clear();
        }
        return index;
    }
};

FormWorkspaceStore::FormWorkspaceStore(Collaborators collaborators)
    : m_collaborators(std::move(collaborators))
{
}

std::unique_ptr<FormWorkspaceStore> FormWorkspaceStore::standard(const XdgFolders& folders)
{
    return std::make_unique<FormWorkspaceStore>(Collaborators{
        .autosaveStore = FormAutosaveStore::standard(folders),
        .visualTemplateStore = VisualFieldTemplateStore(folders),
    });
}

FormWorkspaceStore::~FormWorkspaceStore() = default;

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

void FormWorkspaceStore::markChanged(FormWorkspaceChanges changes)
{
    m_pendingChanges |= changes;
}

void FormWorkspaceStore::setStatus(std::string status)
{
    // A failed autosave in this operation is never hidden behind its success sentence.
    if (m_autosaveFailedInOperation && status != autosaveFailedSentence) {
        status += ' ';
        status += autosaveFailedSentence;
    }
    m_statusMessage = std::move(status);
    markChanged(FormWorkspaceChange::status);
}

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
                         [](const PDFFormField& field) { return isFilled(field.value); });
}

std::int64_t FormWorkspaceStore::requiredUnfilledCount() const
{
    return std::count_if(m_fields.begin(), m_fields.end(), [](const PDFFormField& field) {
        return field.isRequired && !isFilled(field.value);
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
                             return field.isConfirmed && !Text::isBlank(field.value);
                         });
}

double FormWorkspaceStore::progress() const
{
    if (m_fields.empty()) {
        return 0;
    }
    return static_cast<double>(filledCount()) / static_cast<double>(m_fields.size());
}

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
    return found == navigable.end() || std::next(found) != navigable.end();
}

// Loading and closing

void FormWorkspaceStore::load(const std::filesystem::path& url)
{
    auto accessScope = std::make_unique<FormFileAccessScope>(url);
    std::shared_ptr<PdfDocument> document;
    try {
        document = std::make_shared<PdfDocument>(PdfDocument::open(url));
    } catch (const Error&) {
        throw storeError(FormWorkspaceStoreError::cannotOpen);
    }

    // Everything is worked out before the first published value changes, so a failure leaves the
    // open form as it was. The readers below work around damage; a document so broken that they
    // still fail does not open as a form.
    struct Prepared {
        std::vector<PDFFormField> fields;
        std::optional<std::string> formID;
        PDFFormDiagnosticReport diagnostic;
        std::optional<std::string> bookmark;
        std::string fingerprint;
        FormAutosaveReadResult read;
        std::size_t skippedValues = 0;
        std::map<std::string, PDFFieldContext> contexts;
        std::optional<VisualFieldTemplateMatch> match;
        std::vector<VisualFormField> restored;
        std::unique_ptr<WidgetIndex> widgetIndex;
        std::vector<std::string> sensitive;
    };
    const std::string sourceName = url.filename().string();
    const auto prepare = [&] {
        Prepared prepared;
        std::vector<PDFFormField> scanned = PDFFormScanner::scan(*document);
        prepared.formID = FormIdentifier::identify(*document, sourceName);
        prepared.diagnostic = PDFFormDiagnostics::analyze(*document, scanned);
        if (m_collaborators.fileAccessAdapter) {
            prepared.bookmark = m_collaborators.fileAccessAdapter->bookmarkData(url);
        }
        prepared.fingerprint = Hashing::fileFingerprint(document->bytes());
        prepared.read = m_collaborators.autosaveStore.readSnapshot(url);
        auto& snapshot = prepared.read.snapshot;
        if (snapshot && snapshot->sourceFingerprint &&
            *snapshot->sourceFingerprint != prepared.fingerprint) {
            // Work saved on another file at this path; it would fill the wrong boxes.
            snapshot.reset();
        }
        if (snapshot) {
            prepared.skippedValues = snapshot->unmatchedValueCount(scanned);
            prepared.fields = snapshot->applying(std::move(scanned));
            prepared.restored = snapshot->visualFields;
        } else {
            prepared.fields = std::move(scanned);
        }
        prepared.contexts = PDFFieldContextExtractor::contexts(
            *document, prepared.fields, PDFFieldContextExtractor::workspaceCharactersPerPage);
        prepared.match =
            m_collaborators.visualTemplateStore.bestTemplateMatch(sourceName, prepared.formID);
        prepared.widgetIndex = WidgetIndex::build(*document);
        prepared.sensitive = FormFieldDataExporter::sensitiveFieldIDs(prepared.fields);
        return prepared;
    };
    Prepared prepared;
    try {
        prepared = prepare();
    } catch (const Error&) {
        throw storeError(FormWorkspaceStoreError::cannotOpen);
    }
    const std::optional<FormWorkspaceSnapshot>& snapshot = prepared.read.snapshot;
    const std::vector<VisualFormField>& restored = prepared.restored;
    auto fields = std::move(prepared.fields);
    auto formID = std::move(prepared.formID);
    auto diagnostic = std::move(prepared.diagnostic);
    auto bookmark = std::move(prepared.bookmark);
    const std::string fingerprint = prepared.fingerprint;
    auto contexts = std::move(prepared.contexts);
    const auto& match = prepared.match;
    auto visualFields = reusableRestoredVisualFields(restored);
    auto widgetIndex = std::move(prepared.widgetIndex);
    const auto& sensitive = prepared.sensitive;
    const std::size_t skippedValues = prepared.skippedValues;

    ChangeScope scope(*this);
    m_document = std::move(document);
    m_sourceAccessScope = std::move(accessScope);
    m_sourceURL = url;
    m_fields = std::move(fields);
    m_formID = std::move(formID);
    m_pdfDiagnostic = std::move(diagnostic);
    m_validationIssues.clear();
    m_hasRunFullValidation = false;
    m_editedFieldIDs.clear();
    m_sourceURLBookmark = std::move(bookmark);
    m_sourceFingerprint = fingerprint;
    m_currentSnapshot = snapshot;
    m_snapshotFileUnreadable = prepared.read.isUnreadable;
    m_sensitiveFieldIDs = {sensitive.begin(), sensitive.end()};
    m_widgetIndex = std::move(widgetIndex);
    m_fieldContexts = std::move(contexts);
    m_visualFields = std::move(visualFields);
    m_pendingVisualTemplateMatch = m_visualFields.empty() ? match : std::nullopt;
    m_visualFieldsDebugSummary = visualFieldsDebugSummary(
        restored, m_visualFields, match, m_collaborators.autosaveStore.snapshotURL(url));
    m_confirmedProfileMappings =
        snapshot ? snapshot->profileMappings : std::map<std::string, std::string>{};
    m_batchMappings = snapshot ? snapshot->batchMappings : std::vector<BatchFieldMapping>{};

    // Every value goes into the widgets, so restored values show and read-only ones are rewritten
    // as they were read (the writer leaves unchanged values alone).
    std::vector<const PDFFormField*> all;
    all.reserve(m_fields.size());
    for (const auto& field : m_fields) {
        all.push_back(&field);
    }
    writeFields(all);

    m_selectedFieldID.reset();
    if (snapshot && snapshot->selectedFieldID &&
        std::any_of(m_fields.begin(), m_fields.end(), [&](const PDFFormField& field) {
            return field.id == *snapshot->selectedFieldID;
        })) {
        m_selectedFieldID = snapshot->selectedFieldID;
    } else if (!m_fields.empty()) {
        m_selectedFieldID = m_fields.front().id;
    }
    m_autosaveRevision = snapshot ? snapshot->revision : 0;
    m_autosaveUpdatedAt =
        snapshot ? std::optional<IsoDate::TimePoint>(snapshot->updatedAt) : std::nullopt;
    markChanged(FormWorkspaceChange::document | FormWorkspaceChange::documentContent |
                FormWorkspaceChange::fields | FormWorkspaceChange::issues |
                FormWorkspaceChange::selection | FormWorkspaceChange::visualFields |
                FormWorkspaceChange::batchMappings | FormWorkspaceChange::profileMappings |
                FormWorkspaceChange::autosave);
    setStatus(loadStatusMessage(snapshot.has_value(), skippedValues));
}

std::string FormWorkspaceStore::loadStatusMessage(bool hasSnapshot, std::size_t skippedValues) const
{
    const auto fieldCount = std::to_string(m_fields.size());
    std::string status;
    if (!m_fields.empty()) {
        if (hasSnapshot) {
            status = "Restored " + fieldCount + " fields from autosave.";
        } else if (m_pendingVisualTemplateMatch) {
            status = "Loaded " + fieldCount +
                     " fields. A verified visual field template is available for review.";
        } else {
            status = "Loaded " + fieldCount + " fields.";
        }
    } else if (m_pendingVisualTemplateMatch) {
        status = "No interactive AcroForm fields were found. A verified visual field template is "
                 "available for review.";
    } else if (!m_visualFields.empty()) {
        status = "No AcroForm fields were found. Loaded " +
                 plural(static_cast<std::int64_t>(m_visualFields.size()), "verified visual field") +
                 ".";
    } else {
        status = "No interactive AcroForm fields were found.";
    }
    if (skippedValues == 1) {
        status += " 1 saved value was skipped because the form no longer has its field.";
    } else if (skippedValues > 1) {
        status += " " + std::to_string(skippedValues) +
                  " saved values were skipped because the form no longer has their fields.";
    }
    if (m_snapshotFileUnreadable) {
        status += " The autosave file could not be read; it will be kept beside the new one.";
    }
    if (!m_fields.empty() && !canWriteDocument()) {
        status += " This PDF does not allow form filling: values are kept in autosave but not "
                  "written into the PDF.";
    }
    return status;
}

void FormWorkspaceStore::unload(std::string status)
{
    ChangeScope scope(*this);
    m_document.reset();
    m_sourceAccessScope.reset();
    m_sourceURL.reset();
    m_fields.clear();
    m_validationIssues.clear();
    m_hasRunFullValidation = false;
    m_editedFieldIDs.clear();
    m_visualFields.clear();
    m_batchMappings.clear();
    m_pdfDiagnostic.reset();
    m_fieldContexts.clear();
    m_pendingVisualTemplateMatch.reset();
    m_confirmedProfileMappings.clear();
    m_selectedFieldID.reset();
    m_formID.reset();
    m_currentSnapshot.reset();
    m_sourceURLBookmark.reset();
    m_sourceFingerprint.reset();
    m_sensitiveFieldIDs.clear();
    m_snapshotFileUnreadable = false;
    m_widgetIndex.reset();
    m_autosaveRevision = 0;
    m_autosaveUpdatedAt.reset();
    m_visualFieldsDebugSummary = "none";
    markChanged(FormWorkspaceChange::document | FormWorkspaceChange::fields |
                FormWorkspaceChange::issues | FormWorkspaceChange::selection |
                FormWorkspaceChange::visualFields | FormWorkspaceChange::batchMappings |
                FormWorkspaceChange::profileMappings | FormWorkspaceChange::autosave);
    m_statusMessage = std::move(status);
    markChanged(FormWorkspaceChange::status);
}

// Editing and writing

std::u32string FormWorkspaceStore::writeFields(const std::vector<const PDFFormField*>& fields)
{
    if (!canWriteDocument() || !m_widgetIndex || fields.empty()) {
        return {};
    }
    std::vector<PdfWidgetValue> values;
    for (const PDFFormField* field : fields) {
        if (field->kind.isButtonLike()) {
            // A button's value belongs to its own widget; one that cannot be found is not written.
            if (const auto found = m_widgetIndex->byID.find(field->id);
                found != m_widgetIndex->byID.end()) {
                values.push_back(
                    {found->second.pageIndex, found->second.annotationIndex, field->value});
            }
            continue;
        }
        if (const auto found = m_widgetIndex->byName.find(field->fieldName);
            found != m_widgetIndex->byName.end()) {
            for (const auto& address : found->second) {
                values.push_back({address.pageIndex, address.annotationIndex, field->value});
            }
        }
    }
    if (values.empty()) {
        return {};
    }
    PdfFieldWriteResults results;
    try {
        results = PdfFieldWriter::writeValues(*m_document, values);
    } catch (const Error&) {
        // The field list keeps the value; the document shows what it could take.
        return {};
    }
    markChanged(FormWorkspaceChange::documentContent);
    return std::move(results.undrawableCharacters);
}

std::u32string FormWorkspaceStore::writeField(const PDFFormField& field)
{
    return writeFields({&field});
}

void FormWorkspaceStore::clearRadioSiblings(const std::string& groupName,
                                            const std::string& exceptID)
{
    std::vector<const PDFFormField*> cleared;
    for (auto& field : m_fields) {
        if (field.id == exceptID || field.kind.type != Type::radio ||
            field.kind.groupName != groupName) {
            continue;
        }
        field.value = std::string(PDFFormField::offValue);
        cleared.push_back(&field);
    }
    if (!cleared.empty()) {
        markChanged(FormWorkspaceChange::fields);
        writeFields(cleared);
    }
}

void FormWorkspaceStore::revalidateAllFields()
{
    m_validationIssues = validationEngine().validate(m_fields, m_formID);
    markChanged(FormWorkspaceChange::issues);
}

void FormWorkspaceStore::updateField(std::string_view id, const std::string& value)
{
    const auto found = std::find_if(m_fields.begin(), m_fields.end(),
                                    [id](const PDFFormField& field) { return field.id == id; });
    if (found == m_fields.end() || found->isReadOnly || Text::equal(found->value, value)) {
        return;
    }
    ChangeScope scope(*this);
    found->value = value;
    const PDFFormField field = *found;
    m_editedFieldIDs.insert(field.id);
    m_selectedFieldID = field.id;
    markChanged(FormWorkspaceChange::fields | FormWorkspaceChange::selection);
    std::u32string undrawable;
    if (m_document) {
        undrawable = writeField(field);
        if (field.kind.type == Type::radio && value == PDFFormField::onValue) {
            clearRadioSiblings(field.kind.groupName, field.id);
        }
    }
    if (m_hasRunFullValidation) {
        revalidateAllFields();
    } else if (std::erase_if(m_validationIssues, [&field](const ValidationIssue& issue) {
                   return issue.fieldID == field.id;
               }) > 0) {
        markChanged(FormWorkspaceChange::issues);
    }
    persistAutosave();
    std::string status = "Updated " + field.displayName + ".";
    if (m_document && !canWriteDocument()) {
        status += " This PDF does not allow form filling, so the value was not written into it.";
    }
    if (!undrawable.empty()) {
        status += " " + undrawableSentence(undrawable);
    }
    setStatus(std::move(status));
}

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
    auto fresh = validationEngine().validate(m_fields, m_formID);
    std::erase_if(fresh, [id](const ValidationIssue& issue) { return issue.fieldID != id; });
    std::erase_if(m_validationIssues,
                  [id](const ValidationIssue& issue) { return issue.fieldID == id; });
    m_validationIssues.insert(m_validationIssues.end(), fresh.begin(), fresh.end());
    markChanged(FormWorkspaceChange::issues);
}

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
    arguments.existing = m_currentSnapshot ? &*m_currentSnapshot : nullptr;
    arguments.profileMappings = m_confirmedProfileMappings;
    arguments.batchMappings = m_batchMappings;
    arguments.visualFields = m_visualFields;
    auto snapshot = FormWorkspaceSnapshot::make(arguments, now);
    try {
        m_collaborators.autosaveStore.save(snapshot, *m_sourceURL, m_sensitiveFieldIDs,
                                           m_snapshotFileUnreadable);
    } catch (const Error&) {
        m_autosaveFailedInOperation = true;
        setStatus(std::string(autosaveFailedSentence));
        return;
    }
    m_snapshotFileUnreadable = false;
    m_autosaveRevision = snapshot.revision;
    m_autosaveUpdatedAt = snapshot.updatedAt;
    m_currentSnapshot = std::move(snapshot);
    markChanged(FormWorkspaceChange::autosave);
}

// Profile matches

void FormWorkspaceStore::applyProfile(const FormProfileValueSet& profile, bool includeSensitive)
{
    using Confidence = FormAssistantSuggestionConfidence;
    ChangeScope scope(*this);
    const auto suggestions = FormAssistantEngine::suggestProfileFills(
        m_fields, m_formID, profile, ProfileFieldSchema::defaultFields(), m_fieldContexts,
        m_confirmedProfileMappings);
    const auto profileValue = [&profile](const std::string& profileFieldID) {
        const auto found = profile.values.find(profileFieldID);
        return found == profile.values.end() ? std::optional<std::string>()
                                             : std::optional<std::string>(found->second);
    };
    bool heldBackSensitive = false;
    std::int64_t lowerConfidence = 0;
    std::int64_t applied = 0;
    for (const auto& suggestion : suggestions) {
        if (!suggestion.hasProfileValue) {
            continue;
        }
        const bool high = suggestion.confidence == Confidence::high;
        if (suggestion.requiresSensitiveConfirmation) {
            heldBackSensitive = heldBackSensitive || (high && !includeSensitive);
        } else if (!high) {
            ++lowerConfidence;
        }
        if (!high || (suggestion.requiresSensitiveConfirmation && !includeSensitive)) {
            continue;
        }
        const auto value = profileValue(suggestion.profileFieldID);
        if (!value || Text::isBlank(*value)) {
            continue;
        }
        const PDFFormField* target = field(suggestion.fieldID);
        if (target == nullptr) {
            continue;
        }
        // A box of a split SSN or EIN takes only its digits; a number that is not nine digits
        // leaves such boxes alone.
        const auto text =
            ProfileIdentifierSegments::fieldValue(*value, *target, suggestion.profileFieldID);
        if (!text) {
            continue;
        }
        updateField(suggestion.fieldID, *text);
        ++applied;
    }
    persistAutosave();
    if (applied == 0) {
        setStatus("No high-confidence profile matches were found. Review suggestions before "
                  "applying lower-confidence matches.");
        return;
    }
    std::string status = "Applied " + plural(applied, "high-confidence profile value") +
                         (heldBackSensitive ? ". Sensitive fields were left unchanged." : ".");
    if (lowerConfidence > 0) {
        status += " " + std::to_string(lowerConfidence) + " lower-confidence match" +
                  (lowerConfidence == 1 ? " needs" : "es need") + " review.";
    }
    setStatus(std::move(status));
}

void FormWorkspaceStore::confirmProfileMapping(const std::string& fieldID,
                                               const std::string& profileFieldID,
                                               const std::optional<std::string>& value)
{
    ChangeScope scope(*this);
    m_confirmedProfileMappings[fieldID] = profileFieldID;
    markChanged(FormWorkspaceChange::profileMappings);
    const auto before = m_currentSnapshot ? m_currentSnapshot->revision : 0;
    if (value && !Text::isBlank(*value)) {
        updateField(fieldID, *value);
    }
    // updateField does nothing for an unknown, read-only or unchanged field; the mapping is
    // saved all the same.
    if ((m_currentSnapshot ? m_currentSnapshot->revision : 0) == before) {
        persistAutosave();
    }
    setStatus("Remembered this profile match for future review.");
}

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
    const auto found = searchFrom([](const PDFFormField& field) {
        return field.isRequired && (field.value.empty() || field.value == PDFFormField::offValue);
    });
    if (!found) {
        setStatus("All required fields are filled.");
        return;
    }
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
    std::set<std::string> ids;
    for (const auto& issue : m_validationIssues) {
        ids.insert(issue.fieldID);
    }
    const auto found =
        searchFrom([&ids](const PDFFormField& field) { return ids.contains(field.id); });
    if (!found) {
        return;
    }
    if (m_selectedFieldID != m_fields[*found].id) {
        m_selectedFieldID = m_fields[*found].id;
        markChanged(FormWorkspaceChange::selection);
    }
    setStatus("Jumped to next issue.");
}

void FormWorkspaceStore::clearAllFields()
{
    if (!m_document) {
        return;
    }
    ChangeScope scope(*this);
    std::vector<const PDFFormField*> written;
    for (auto& field : m_fields) {
        if (field.isReadOnly) {
            continue;
        }
        field.value = field.kind.isButtonLike() ? std::string(PDFFormField::offValue) : "";
        written.push_back(&field);
    }
    writeFields(written);
    m_validationIssues.clear();
    m_hasRunFullValidation = false;
    m_editedFieldIDs.clear();
    markChanged(FormWorkspaceChange::fields | FormWorkspaceChange::issues);
    persistAutosave();
    setStatus("Cleared all field values in the working copy.");
}

} // namespace orvane
