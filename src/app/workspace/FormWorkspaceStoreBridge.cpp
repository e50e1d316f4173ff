/*
 * Stands between the form store and the window, keeping copies of the small values the window
 * reads often. A store change arrives through the subscription, the flagged groups are copied, and
 * only then are listeners told, so they read current values. Loading runs in two halves: a worker
 * prepares the file into one value, and the completion step hands it to the store. A single
 * loading flag refuses a second load and visual field edits in between.
 */
#include "app/workspace/FormWorkspaceStoreBridge.h"

#include "app/common/BackgroundWork.h"

namespace orvane::app {

FormWorkspaceStoreBridge::FormWorkspaceStoreBridge(std::unique_ptr<FormWorkspaceStore> store,
                                                   QObject* parent)
    : PersonalFormSource(parent), m_store(std::move(store))
{
    m_subscription = m_store->subscribe([this](FormWorkspaceChanges changes) { refresh(changes); });
    // The subscription reports later changes only through its callback, so the copies are filled
    // once here; empty flags mean everything.
    refresh({});
}

void FormWorkspaceStoreBridge::refresh(FormWorkspaceChanges changes)
{
    using Change = FormWorkspaceChange;
    // No flags (at start, after a failed load): copy everything.
    const bool all = changes.isEmpty();
    const auto has = [&](Change change) { return all || changes.contains(change); };
    if (has(Change::document)) {
        m_document = m_store->document();
        m_sourceURL = m_store->sourceURL();
        m_formID = m_store->formID();
        m_diagnostic = m_store->pdfDiagnostic();
    }
    if (has(Change::fields)) {
        m_filledCount = m_store->filledCount();
        m_requiredUnfilledCount = m_store->requiredUnfilledCount();
    }
    if (has(Change::issues)) {
        m_issues = m_store->validationIssues();
    }
    if (has(Change::selection)) {
        m_selectedFieldID = m_store->selectedFieldID();
    }
    if (has(Change::status)) {
        m_statusMessage = m_store->statusMessage();
    }
    if (has(Change::autosave)) {
        // After a failed write the snapshot on disk is older than the form: not "autosaved".
        m_isAutosaved =
            m_store->autosaveUpdatedAt().has_value() && !m_store->unsavedChanges().autosaveFailed;
    }
    if (has(Change::visualFields)) {
        m_effectiveVisualFields = m_store->effectiveVisualFields();
        m_confirmedVisualFieldCount = m_store->confirmedVisualFieldCount();
        // Cleared first, so an offer that was applied or dismissed disappears when the store no
        // longer has a pending match.
        m_visualTemplateOffer.reset();
        if (const auto& match = m_store->pendingVisualTemplateMatch()) {
            m_visualTemplateOffer = VisualTemplateOffer{
                match->summary(), static_cast<std::int64_t>(match->templateValue.fields.size())};
        }
    }
    // The store's pages are those of the change it notifies; another document's are all drawn.
    static const std::vector<int> none;
    // Tests the real flags, not the copy-everything shortcut, so a refresh with empty flags
    // reports no written pages. Fields together with a document change also report none, while
    // fields alone pass on the store's pages.
    const bool wrotePages =
        !changes.contains(Change::document) &&
        (changes.contains(Change::fields) || changes.contains(Change::documentContent));
    emit changed(changes, wrotePages ? m_store->valuePages() : none);
}

void FormWorkspaceStoreBridge::selectField(const std::string& fieldID)
{
    m_store->selectField(fieldID);
}

void FormWorkspaceStoreBridge::applyPendingVisualTemplate()
{
    m_store->applyPendingVisualTemplate();
}

void FormWorkspaceStoreBridge::dismissPendingVisualTemplate()
{
    m_store->dismissPendingVisualTemplate();
}

std::optional<std::string> FormWorkspaceStoreBridge::replaceVisualFields(
    std::vector<VisualFormField> fields, const std::optional<std::string>& status,
    bool persistTemplate, const std::vector<VisualTextObservation>* pageText)
{
    // The store is left alone while a load is on its way, since the adopted form replaces the one
    // these fields belong to. A request to save the template is answered with a failure sentence.
    if (m_loading) {
        return persistTemplate
                   ? std::optional<std::string>("Visual field template could not be saved.")
                   : std::nullopt;
    }
    return m_store->replaceVisualFields(std::move(fields), status, persistTemplate, pageText);
}

void FormWorkspaceStoreBridge::showStatus(std::string status)
{
    // Changes the bridge's copy only. The store's own message replaces it at the next status
    // change or full refresh.
    m_statusMessage = std::move(status);
    emit changed(FormWorkspaceChange::status, {});
}

void FormWorkspaceStoreBridge::load(const std::filesystem::path& file,
                                    std::function<void(FormLoadSummary)> loaded,
                                    std::function<void(std::string)> failed)
{
    // A second request during a load is dropped, and neither of its callbacks is called.
    if (m_loading) {
        return;
    }
    // Set before the signal goes out, so a listener that reacts by asking for another load is
    // already refused.
    m_loading = true;
    emit loadingChanged(true);
    // The worker owns a copy of the loader and reads the file itself; it never sees the store.
    BackgroundWork::run(
        this, [file, loader = m_store->loader()] { return loader.prepare(file); },
        [this, file, loaded = std::move(loaded),
         failed = std::move(failed)](BackgroundWork::Result<FormWorkspaceLoad> result) {
            // Cleared before either callback runs, so a callback may start the next load at once.
            m_loading = false;
            emit loadingChanged(false);
            if (result.error) {
                // A failed load leaves the store as it was.
                refresh({});
                failed(result.error->what());
                return;
            }
            // The form is adopted before the summary is built, because all the counts below are
            // read from the store and must describe the new form. The prepared value is moved out
            // and cannot be used again.
            m_store->adopt(std::move(*result.value));
            const FormWorkspaceStore& s = *m_store;
            loaded(FormLoadSummary::pdf(file.filename().string(), s.totalCount(),
                                        s.requiredUnfilledCount(), s.formID(),
                                        s.autosaveUpdatedAt().has_value(),
                                        static_cast<std::int64_t>(s.effectiveVisualFields().size()),
                                        s.visualFieldsDebugSummary(), s.pdfDiagnostic()));
        });
}

} // namespace orvane::app
