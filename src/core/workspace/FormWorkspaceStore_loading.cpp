// Opening and closing a form: the load prepared as one value, then adopted by the store.

#include "core/workspace/FormWorkspaceStore.h"

#include "core/common/Hashing.h"
#include "core/documents/FormIdentifier.h"
#include "core/documents/PDFFormScanner.h"
#include "core/exchange/FormFieldDataExporter.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfTextExtractor.h"
#include "core/workspace/detail/ChangeScope.h"
#include "core/workspace/detail/StoreSentences.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <utility>

namespace orvane {

using workspace::detail::plural;
using workspace::detail::storeError;

namespace {

// Opens and closes a form in two stages. The loader's prepare reads everything about the file into
// one FormWorkspaceLoad without touching the store, and adopt then moves that value into the
// members. A file that cannot be opened therefore throws while the earlier form is still in place.
// Both adopt and unload save the outgoing form first, while the members still describe it, and
// only then overwrite or clear them. The status text comes last on a load because it is worked out
// from the members adopt has just set.
constexpr std::string_view keyringUnreadableSentence =
    "The keyring could not be read: sensitive values stay empty for now and their saved values "
    "are kept.";

constexpr std::string_view leftOutPageTextSentence =
    "Part of the page text was not read because the page is larger than the text reader's "
    "limits; form recognition and suggestions may miss it.";

} // namespace

// Takes the two stores by value, so the loader holds its own instead of pointing back at a
// FormWorkspaceStore. The adapter and the catalogue may be null: prepare then skips the bookmark,
// or scans with an empty catalogue.
FormWorkspaceLoader::FormWorkspaceLoader(
    FormAutosaveStore autosaveStore, VisualFieldTemplateStore visualTemplateStore,
    std::shared_ptr<const FormFileAccessAdapting> fileAccessAdapter,
    std::shared_ptr<const CuratedFormSemanticsCatalog> curatedCatalogue)
    : m_autosaveStore(std::move(autosaveStore)),
      m_visualTemplateStore(std::move(visualTemplateStore)),
      m_fileAccessAdapter(std::move(fileAccessAdapter)),
      m_curatedCatalogue(std::move(curatedCatalogue))
{
}

// Builds the whole result in a local value, so a throw halfway discards it and leaves no partly
// loaded form behind. An Error from any reader reaches the caller as cannotOpen; exceptions of
// other types pass through unchanged.
FormWorkspaceLoad FormWorkspaceLoader::prepare(const std::filesystem::path& url) const
{
    FormWorkspaceLoad load;
    load.url = url;
    // Created before the file is opened and handed on with the load, so that access lasts from the
    // first read until the store lets go of the form. On a throw it is released together with the
    // load.
    load.accessScope = std::make_unique<FormFileAccessScope>(url);
    try {
        load.document = std::make_shared<PdfDocument>(PdfDocument::open(url));
    } catch (const Error&) {
        throw storeError(FormWorkspaceStoreError::cannotOpen);
    }
    // The readers below work around damage; a document so broken that they still fail does not
    // open as a form.
    try {
        const PdfDocument& document = *load.document;
        const std::string sourceName = url.filename().string();
        PDFFormScan scanned = PDFFormScanner::scanWithWidgets(
            document, m_curatedCatalogue ? *m_curatedCatalogue : CuratedFormSemanticsCatalog{});
        // The scan result is taken apart in steps: widgets and template move out here, while
        // scanned.fields must stay whole until the diagnostics and the count of unmatched values
        // have read it.
        load.widgets = std::move(scanned.widgets);
        load.curatedTemplate = std::move(scanned.curatedTemplate);
        // A template bound by its exact identity names the form better than any text does.
        load.formID = load.curatedTemplate ? std::optional(load.curatedTemplate->formID)
                                           : FormIdentifier::identify(document, sourceName);
        // Looks at the fields as the PDF holds them, before any autosaved values are put over
        // them.
        load.diagnostic = PDFFormDiagnostics::analyze(document, scanned.fields);
        if (m_fileAccessAdapter) {
            load.bookmark = m_fileAccessAdapter->bookmarkData(url);
        }
        load.fingerprint = Hashing::fileFingerprint(document.bytes());
        load.autosave = m_autosaveStore.readSnapshot(url);
        // Applied also when the file's bytes changed since (an export over its own source, another
        // program rewriting it): values go to the fields that are still there, the rest are
        // counted in the status, and the series goes on instead of being replaced unannounced.
        const auto& snapshot = load.autosave.snapshot;
        if (snapshot) {
            // Has to come before the next line, which moves scanned.fields away. With ten saved
            // values of which two have no field left, this is where the two are counted.
            load.skippedValues = snapshot->unmatchedValueCount(scanned.fields);
            load.fields = snapshot->applying(std::move(scanned.fields));
            load.restoredVisualFields = snapshot->visualFields;
        } else {
            load.fields = std::move(scanned.fields);
        }
        // From here on load.fields is the list to use: scanned.fields has been moved from in both
        // branches, and load.fields already carries the restored values.
        load.contexts = PDFFieldContextExtractor::contexts(
            document, load.fields, PDFFieldContextExtractor::workspaceCharactersPerPage);
        load.leftOutPageText = PdfTextExtractor::leftOutText(document);
        // Looked up even when the snapshot brought visual fields of its own; adopt decides whether
        // the match is offered.
        load.templateMatch = m_visualTemplateStore.bestTemplateMatch(sourceName, load.formID);
        load.sensitiveFieldIDs = FormFieldDataExporter::sensitiveFieldIDs(load.fields);
        load.snapshotURL = m_autosaveStore.snapshotURL(url);
    } catch (const Error&) {
        throw storeError(FormWorkspaceStoreError::cannotOpen);
    }
    return load;
}

FormWorkspaceLoader FormWorkspaceStore::loader() const
{
    return FormWorkspaceLoader(m_collaborators.autosaveStore, m_collaborators.visualTemplateStore,
                               m_collaborators.fileAccessAdapter, m_collaborators.curatedCatalogue);
}

// The argument is prepared in full before adopt starts, so when prepare throws, the current form
// stays open and its unsaved changes are untouched.
void FormWorkspaceStore::load(const std::filesystem::path& url)
{
    adopt(loader().prepare(url));
}

// Takes the load by value and empties it member by member. The order matters: the old form is
// saved first, the new members are set next, and the steps that read those members (writing the
// fields, choosing the selection, the status) follow.
void FormWorkspaceStore::adopt(FormWorkspaceLoad load)
{
    // These two are references into load, which lives until the end of the function. What they
    // refer to is read again further down, so it is copied into the members and must not be moved
    // out.
    const std::optional<FormWorkspaceSnapshot>& snapshot = load.autosave.snapshot;
    const std::vector<VisualFormField>& restored = load.restoredVisualFields;

    ChangeScope scope(*this);
    // The form going away gets its last chance to store what is only in memory; the window
    // asked before a load when that was needed.
    saveUnsavedChanges();
    // Cleared after the save above, so that however saving the old form ended, it does not carry
    // over to the new one.
    m_sensitiveChangesWaiting = false;
    m_autosaveFailed = false;
    m_document = std::move(load.document);
    // The previous form's access scope is replaced only here, after its last save has run.
    m_sourceAccessScope = std::move(load.accessScope);
    m_sourceURL = load.url;
    m_fields = std::move(load.fields);
    m_widgets = std::move(load.widgets);
    m_drawingProblems.clear();
    m_formID = std::move(load.formID);
    m_curatedTemplate = std::move(load.curatedTemplate);
    m_pdfDiagnostic = std::move(load.diagnostic);
    m_validationIssues.clear();
    m_hasRunFullValidation = false;
    m_editedFieldIDs.clear();
    m_sourceURLBookmark = std::move(load.bookmark);
    m_sourceFingerprint = std::move(load.fingerprint);
    m_currentSnapshot = snapshot;
    m_snapshotFileUnreadable = load.autosave.isUnreadable;
    m_unreadableKeyringItems = load.autosave.unreadableKeyringItems;
    m_sensitiveFieldIDs = {load.sensitiveFieldIDs.begin(), load.sensitiveFieldIDs.end()};
    m_fieldContexts = std::move(load.contexts);
    m_visualFields = reusableRestoredVisualFields(restored);
    // Needs m_visualFields from the line above. Three restored fields with none confirmed leave
    // that list empty, so the template match is offered; with one of them confirmed all three are
    // kept and the match is dropped.
    m_pendingVisualTemplateMatch = m_visualFields.empty() ? load.templateMatch : std::nullopt;
    // Gets both the restored and the active list, so the summary shows when restored fields were
    // discarded, such as restored=3 beside active=0.
    m_visualFieldsDebugSummary =
        visualFieldsDebugSummary(restored, m_visualFields, load.templateMatch, load.snapshotURL);
    m_confirmedProfileMappings =
        snapshot ? snapshot->profileMappings : std::map<std::string, std::string>{};
    m_batchMappings = snapshot ? snapshot->batchMappings : std::vector<BatchFieldMapping>{};

    // Every value goes into the widgets, so restored values show and read-only ones are rewritten
    // as they were read (the writer leaves unchanged values alone).
    std::vector<std::size_t> all(m_fields.size());
    // Fills the list with each index in turn: 0, 1, 2 for three fields. The document, fields and
    // widgets of the new form must already be in place for the write that follows.
    std::iota(all.begin(), all.end(), std::size_t{0});
    writeFields(all);

    m_selectedFieldID.reset();
    // The saved selection counts only if a field with that id still exists, since the file may
    // have changed after the snapshot was stored. Otherwise the first field is selected, and a
    // form without fields has no selection.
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
    // Last, because the message depends on the fields, the pending match, the visual fields and
    // the unreadable flags set above.
    setStatus(loadStatusMessage(snapshot.has_value(), load.skippedValues, load.leftOutPageText));
}

// Picks one main sentence, where the first matching case wins, and then appends a sentence for
// each condition that holds. The appended ones are independent of each other, so several can
// follow the same main sentence.
std::string FormWorkspaceStore::loadStatusMessage(bool hasSnapshot, std::size_t skippedValues,
                                                  bool leftOutPageText) const
{
    const auto fieldCount = std::to_string(m_fields.size());
    std::string status;
    if (!m_fields.empty()) {
        // A snapshot takes precedence over a pending template: twelve fields with both give
        // "Restored 12 fields from autosave." and the template goes unmentioned.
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
        // adopt keeps a pending match only while m_visualFields is empty, so after a load this
        // case and the one before it cannot both apply.
        status = "No AcroForm fields were found. Loaded " +
                 plural(static_cast<std::int64_t>(m_visualFields.size()), "verified visual field") +
                 ".";
    } else {
        status = "No interactive AcroForm fields were found.";
    }
    // Zero adds nothing, and one has its own wording because verb and pronoun change along with
    // the noun.
    if (skippedValues == 1) {
        status += " 1 saved value was skipped because the form no longer has its field.";
    } else if (skippedValues > 1) {
        status += " " + std::to_string(skippedValues) +
                  " saved values were skipped because the form no longer has their fields.";
    }
    if (leftOutPageText) {
        status += ' ';
        status += leftOutPageTextSentence;
    }
    if (m_snapshotFileUnreadable) {
        status += " The autosave file could not be read; it will be kept beside the new one.";
    }
    if (!m_unreadableKeyringItems.empty()) {
        status += ' ';
        status += keyringUnreadableSentence;
    }
    // Asked only when there are fields; without them there would be no values to write into the
    // PDF.
    if (!m_fields.empty() && !canWriteDocument()) {
        status += " This PDF does not allow form filling: values are kept in autosave but not "
                  "written into the PDF.";
    }
    return status;
}

// Saves the form and then returns each member that adopt sets to its empty state. A new per-form
// member has to be cleared here as well, or it would outlive its form. The caller's status is
// stored at the end, so it replaces whatever text was there before.
void FormWorkspaceStore::unload(std::string status)
{
    ChangeScope scope(*this);
    saveUnsavedChanges();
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
    m_curatedTemplate.reset();
    m_currentSnapshot.reset();
    m_sourceURLBookmark.reset();
    m_sourceFingerprint.reset();
    m_sensitiveFieldIDs.clear();
    m_snapshotFileUnreadable = false;
    m_unreadableKeyringItems.clear();
    m_sensitiveChangesWaiting = false;
    m_autosaveFailed = false;
    m_widgets = {};
    m_drawingProblems.clear();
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

} // namespace orvane
