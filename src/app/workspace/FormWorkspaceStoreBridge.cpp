#include "app/workspace/FormWorkspaceStoreBridge.h"

#include "core/common/Error.h"

namespace orvane::app {

FormWorkspaceStoreBridge::FormWorkspaceStoreBridge(std::unique_ptr<FormWorkspaceStore> store,
                                                   QObject* parent)
    : QObject(parent), m_store(std::move(store))
{
    m_worker.setMaxThreadCount(1);
    m_subscription = m_store->subscribe([this](FormWorkspaceChanges) {
        // During a load the store reports from the worker; the load's end refreshes instead.
        if (!m_loading) {
            refresh();
        }
    });
    refresh();
}

FormWorkspaceStoreBridge::~FormWorkspaceStoreBridge()
{
    m_worker.waitForDone();
    m_subscription.reset();
}

void FormWorkspaceStoreBridge::refresh()
{
    m_document = m_store->document();
    m_fields = m_store->fields();
    m_issues = m_store->validationIssues();
    m_selectedFieldID = m_store->selectedFieldID();
    m_formID = m_store->formID();
    m_diagnostic = m_store->pdfDiagnostic();
    m_statusMessage = m_store->statusMessage();
    m_isAutosaved = m_store->autosaveUpdatedAt().has_value();
    m_filledCount = m_store->filledCount();
    m_requiredUnfilledCount = m_store->requiredUnfilledCount();
    m_confirmedVisualFieldCount = m_store->confirmedVisualFieldCount();
    m_visualTemplateOffer.reset();
    if (const auto& match = m_store->pendingVisualTemplateMatch()) {
        m_visualTemplateOffer = VisualTemplateOffer{
            match->summary(), static_cast<std::int64_t>(match->templateValue.fields.size())};
    }
    emit changed();
    if (onChange) {
        onChange();
    }
}

void FormWorkspaceStoreBridge::selectField(const std::string& fieldID)
{
    if (!m_loading) {
        m_store->selectField(fieldID);
    }
}

void FormWorkspaceStoreBridge::applyPendingVisualTemplate()
{
    if (!m_loading) {
        m_store->applyPendingVisualTemplate();
    }
}

void FormWorkspaceStoreBridge::dismissPendingVisualTemplate()
{
    if (!m_loading) {
        m_store->dismissPendingVisualTemplate();
    }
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
    m_worker.start([this, file, loaded = std::move(loaded), failed = std::move(failed)] {
        std::optional<std::string> error;
        try {
            m_store->load(file);
        } catch (const Error& e) {
            // A failed load leaves the store as it was.
            error = e.what();
        }
        QMetaObject::invokeMethod(
            this,
            [this, file, error, loaded, failed] {
                m_loading = false;
                emit loadingChanged(false);
                refresh();
                if (error) {
                    failed(*error);
                    return;
                }
                const FormWorkspaceStore& s = *m_store;
                loaded(FormLoadSummary::pdf(
                    file.filename().string(), s.totalCount(), s.requiredUnfilledCount(), s.formID(),
                    s.autosaveUpdatedAt().has_value(),
                    static_cast<std::int64_t>(s.effectiveVisualFields().size()),
                    s.visualFieldsDebugSummary(), s.pdfDiagnostic()));
            },
            Qt::QueuedConnection);
    });
}

} // namespace orvane::app
