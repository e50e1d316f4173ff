#pragma once

#include "app/workspace/PersonalFormSource.h"
#include "core/common/Subscription.h"
#include "core/workspace/FormWorkspaceStore.h"

#include <QObject>

#include <memory>
#include <utility>
#include <vector>

namespace orvane::app {

// The Personal form's store as the window reads it. After each change the small values the
// store's change flags name are copied out; the field list is read from the store itself, as the
// sidebar reads it, never copied per keystroke. `changed` then tells every listener, with the same
// flags and the pages the change wrote. The store lives on the GUI thread only: a load is prepared
// on a worker thread as one value (from its own reading of the file) and the store adopts it in one
// step when it comes back, so the store never changes under the GUI thread's feet. While a load
// runs, the window disables every action (the bars' `loading` input).
class FormWorkspaceStoreBridge : public PersonalFormSource {
    Q_OBJECT

  public:
    explicit FormWorkspaceStoreBridge(std::unique_ptr<FormWorkspaceStore> store,
                                      QObject* parent = nullptr);

    bool isLoading() const { return m_loading; }
    // For the store's other operations, on the GUI thread.
    FormWorkspaceStore& store() { return *m_store; }

    const PdfDocument* document() const override { return m_document.get(); }
    // The same document for readers that keep it (the Business wizard's template).
    std::shared_ptr<const PdfDocument> sharedDocument() const override { return m_document; }
    const std::optional<std::filesystem::path>& sourceURL() const override { return m_sourceURL; }
    const std::vector<VisualFormField>& effectiveVisualFields() const override
    {
        return m_effectiveVisualFields;
    }
    std::span<const PDFFormField> fields() const override { return m_store->fields(); }
    const PDFFormWidgetIndex& widgets() const override { return m_store->widgets(); }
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
    std::optional<std::string>
    replaceVisualFields(std::vector<VisualFormField> fields,
                        const std::optional<std::string>& status, bool persistTemplate,
                        const std::vector<VisualTextObservation>* pageText) override;
    void showStatus(std::string status) override;

    void selectField(const std::string& fieldID) override;
    // A load still being prepared when the bridge goes ends on its own; nobody hears of it.
    void load(const std::filesystem::path& file, std::function<void(FormLoadSummary)> loaded,
              std::function<void(std::string)> failed) override;

  signals:
    // A load starts or has ended (before the adopted form's `changed`).
    void loadingChanged(bool loading);

  private:
    void refresh(FormWorkspaceChanges changes);

    std::unique_ptr<FormWorkspaceStore> m_store;
    Subscription m_subscription;
    bool m_loading = false;

    std::shared_ptr<const PdfDocument> m_document;
    std::optional<std::filesystem::path> m_sourceURL;
    std::vector<VisualFormField> m_effectiveVisualFields;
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
