#pragma once

#include "app/workspace/PersonalFormSource.h"
#include "core/common/Subscription.h"
#include "core/workspace/FormWorkspaceStore.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <vector>

namespace orvane::app {

// The Personal form's store as the window reads it. Values are copied out after every change,
// so views draw from the copies; a load runs on a worker thread with the store checked out:
// until it ends nothing on the GUI thread may call the store (the window shows its busy state
// and takes no action), and the copies keep showing the previous form.
class FormWorkspaceStoreBridge : public QObject, public PersonalFormSource {
    Q_OBJECT

  public:
    explicit FormWorkspaceStoreBridge(std::unique_ptr<FormWorkspaceStore> store,
                                      QObject* parent = nullptr);
    // Waits for a load that is still running.
    ~FormWorkspaceStoreBridge() override;

    bool isLoading() const { return m_loading; }
    // For the store's other operations; only on the GUI thread and never while loading.
    FormWorkspaceStore& store() { return *m_store; }

    const PdfDocument* document() const override { return m_document.get(); }
    std::span<const PDFFormField> fields() const override { return m_fields; }
    std::span<const ValidationIssue> validationIssues() const override { return m_issues; }
    std::optional<std::string> selectedFieldID() const override { return m_selectedFieldID; }
    std::optional<std::string> formID() const override { return m_formID; }
    std::optional<PDFFormDiagnosticReport> pdfDiagnostic() const override { return m_diagnostic; }
    std::string statusMessage() const override { return m_statusMessage; }
    bool isAutosaved() const override { return m_isAutosaved; }
    std::int64_t filledCount() const override { return m_filledCount; }
    std::int64_t requiredUnfilledCount() const override { return m_requiredUnfilledCount; }
    std::int64_t confirmedVisualFieldCount() const override { return m_confirmedVisualFieldCount; }
    std::optional<VisualTemplateOffer> pendingVisualTemplateOffer() const override
    {
        return m_visualTemplateOffer;
    }
    void applyPendingVisualTemplate() override;
    void dismissPendingVisualTemplate() override;

    void selectField(const std::string& fieldID) override;
    void load(const std::filesystem::path& file, std::function<void(FormLoadSummary)> loaded,
              std::function<void(std::string)> failed) override;

  signals:
    // The copies changed.
    void changed();
    // A load starts (before the worker touches the store) or has ended (before `changed`).
    void loadingChanged(bool loading);

  private:
    void refresh();

    std::unique_ptr<FormWorkspaceStore> m_store;
    Subscription m_subscription;
    std::atomic<bool> m_loading = false;
    // Declared after the store so it is destroyed (and waited for) first.
    QThreadPool m_worker;

    std::shared_ptr<const PdfDocument> m_document;
    std::vector<PDFFormField> m_fields;
    std::vector<ValidationIssue> m_issues;
    std::optional<std::string> m_selectedFieldID;
    std::optional<std::string> m_formID;
    std::optional<PDFFormDiagnosticReport> m_diagnostic;
    std::string m_statusMessage;
    bool m_isAutosaved = false;
    std::int64_t m_filledCount = 0;
    std::int64_t m_requiredUnfilledCount = 0;
    std::int64_t m_confirmedVisualFieldCount = 0;
    std::optional<VisualTemplateOffer> m_visualTemplateOffer;
};

} // namespace orvane::app
