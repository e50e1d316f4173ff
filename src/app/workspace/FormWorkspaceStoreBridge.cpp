#include "app/workspace/FormWorkspaceStoreBridge.h"

#include "core/common/Error.h"

namespace orvane::app {

struct FormWorkspaceStoreBridge::PendingLoad {
    std::filesystem::path file;
    std::function<void(FormLoadSummary)> loaded;
    std::function<void(std::string)> failed;
    std::optional<FormWorkspaceLoad> result;
    std::optional<std::string> error;
};

FormWorkspaceStoreBridge::FormWorkspaceStoreBridge(std::unique_ptr<FormWorkspaceStore> store,
                                                   QObject* parent)
    : PersonalFormSource(parent), m_store(std::move(store))
{
    m_subscription = m_store->subscribe([this](FormWorkspaceChanges changes) { refresh(changes); });
    refresh({});
}

FormWorkspaceStoreBridge::~FormWorkspaceStoreBridge()
{
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_subscription.reset();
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
        m_fields = m_store->fields();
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
        m_isAutosaved = m_store->autosaveUpdatedAt().has_value();
    }
    if (has(Change::visualFields)) {
        m_effectiveVisualFields = m_store->effectiveVisualFields();
        m_confirmedVisualFieldCount = m_store->confirmedVisualFieldCount();
        m_visualTemplateOffer.reset();
        if (const auto& match = m_store->pendingVisualTemplateMatch()) {
            m_visualTemplateOffer = VisualTemplateOffer{
                match->summary(), static_cast<std::int64_t>(match->templateValue.fields.size())};
        }
    }
    emit changed(changes);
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

std::optional<std::string>
FormWorkspaceStoreBridge::replaceVisualFields(std::vector<VisualFormField> fields,
                                              const std::optional<std::string>& status,
                                              bool persistTemplate)
{
    if (m_loading) {
        return persistTemplate
                   ? std::optional<std::string>("Visual field template could not be saved.")
                   : std::nullopt;
    }
    return m_store->replaceVisualFields(std::move(fields), status, persistTemplate);
}

void FormWorkspaceStoreBridge::showStatus(std::string status)
{
    m_statusMessage = std::move(status);
    emit changed(FormWorkspaceChange::status);
}

void FormWorkspaceStoreBridge::load(const std::filesystem::path& file,
                                    std::function<void(FormLoadSummary)> loaded,
                                    std::function<void(std::string)> failed)
{
    if (m_loading) {
        return;
    }
    m_loading = true;
    emit loadingChanged(true);
    m_pending = std::make_unique<PendingLoad>(
        PendingLoad{file, std::move(loaded), std::move(failed), std::nullopt, std::nullopt});
    // The worker owns a copy of the loader and reads the file itself; it never sees the store.
    m_worker = std::thread([this, pending = m_pending.get(), loader = m_store->loader()] {
        try {
            pending->result = loader.prepare(pending->file);
        } catch (const Error& e) {
            // A failed load leaves the store as it was.
            pending->error = e.what();
        }
        QMetaObject::invokeMethod(this, "finishLoad", Qt::QueuedConnection);
    });
}

void FormWorkspaceStoreBridge::finishLoad()
{
    // The worker has posted its last word; joining orders its writes before the reads below.
    m_worker.join();
    const std::unique_ptr<PendingLoad> pending = std::move(m_pending);
    m_loading = false;
    emit loadingChanged(false);
    if (!pending->result) {
        refresh({});
        pending->failed(pending->error.value_or(sentence(FormWorkspaceStoreError::cannotOpen)));
        return;
    }
    m_store->adopt(std::move(*pending->result));
    const FormWorkspaceStore& s = *m_store;
    pending->loaded(FormLoadSummary::pdf(
        pending->file.filename().string(), s.totalCount(), s.requiredUnfilledCount(), s.formID(),
        s.autosaveUpdatedAt().has_value(),
        static_cast<std::int64_t>(s.effectiveVisualFields().size()), s.visualFieldsDebugSummary(),
        s.pdfDiagnostic()));
}

} // namespace orvane::app
