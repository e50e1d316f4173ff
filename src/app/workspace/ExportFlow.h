#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/common/WindowPanels.h"
#include "app/workspace/ExportAction.h"
#include "core/assistant/FormExportReviewEngine.h"
#include "core/assistant/FormExportReviewWarning.h"
#include "core/validation/FormAssistantGuidanceItem.h"
#include "core/validation/ValidationIssue.h"
#include "core/workspace/FormOutputWriting.h"

namespace orvane {
class FormWorkspaceStore;
}

namespace orvane::app {

namespace ExportFileNames {
// The source's file name without its last extension; "Filled Form" without a source.
QString baseName(const std::optional<std::filesystem::path>& source);
// "<base>-editable.pdf", "<base>-flattened.pdf", "<base>-fields.fdf", "<base>-field-data.csv", …
QString proposedName(ExportAction action, const std::optional<std::filesystem::path>& source);
} // namespace ExportFileNames

// The "Check Before Export" sheet's content: three sections by severity, then the checklist.
struct ExportReviewRow {
    enum class Kind { placeholder, warning, issue, checklist };
    Kind kind = Kind::warning;
    std::string id;
    QString text;   // shown as given (already localised where it should be)
    QString detail; // issues: "Locate field: …"; checklist: the item's detail
    QString iconName;
    // None for placeholders, which are green.
    std::optional<ValidationIssue::Severity> severity;
    std::string fieldID; // issues only
};

struct ExportReviewSection {
    QString title;
    std::vector<ExportReviewRow> rows;
};

struct ExportReviewContent {
    QString continueTitle; // "Continue Flattened PDF"
    std::vector<ExportReviewSection> sections;

    static ExportReviewContent make(const std::vector<FormExportReviewWarning>& warnings,
                                    const std::vector<ValidationIssue>& issues,
                                    const std::vector<FormAssistantGuidanceItem>& guidance,
                                    const QString& actionTitle);
    // "info.circle", "exclamationmark.triangle", "xmark.octagon".
    static QString iconName(ValidationIssue::Severity severity);
};

// Every single-form export: full validation, the export review, the review sheet when the review
// says anything, then the save panel and the store's export through the output writer. Failures
// go to errorRaised; a cancelled panel says nothing. The flattened PDF, whose drawing can take
// long, is drawn off the window's thread over copies of the form (exportStarted, then
// exportFinished); Cancel drops that drawing and writes nothing.
class ExportFlow : public QObject {
    Q_OBJECT

  public:
    // Store, panel and writer must outlive the flow.
    ExportFlow(FormWorkspaceStore& store, WindowPanels& panel, const FormOutputWriting& writer,
               QObject* parent = nullptr);

    // The parent of the save panel.
    void setPanelParent(QWidget* parent) { m_panelParent = parent; }

    const std::optional<ExportAction>& pendingExportAction() const { return m_pendingAction; }
    const std::vector<FormExportReviewWarning>& pendingExportWarnings() const
    {
        return m_pendingWarnings;
    }
    bool isShowingExportReviewSheet() const { return m_showingReviewSheet; }
    // Built from the store's current issues each time, so an open sheet follows the store.
    ExportReviewContent exportReviewContent() const;

    void requestExport(ExportAction action);
    void performPendingExport();

    // The review sheet's three actions; each closes the sheet.
    void cancelExportReview();
    void continueExportReview();
    // Selects the field; the export waits for a new request.
    void locateField(const std::string& fieldID);

    // Whether an export is being drawn off the window's thread.
    bool isExporting() const { return m_running != 0; }
    // Drops the export under way: nothing is written and no status changes.
    void cancelExport();

  signals:
    void exportReviewShown();
    void exportReviewClosed();
    void errorRaised(const QString& message);
    void exportStarted();
    void exportFinished();

  private:
    void closeReviewSheet();
    void exportThroughPanel(ExportAction action);
    void exportTo(ExportAction action, const std::filesystem::path& destination);
    void exportFlattenedInBackground(const std::filesystem::path& destination);

    FormWorkspaceStore& m_store;
    WindowPanels& m_panel;
    const FormOutputWriting& m_writer;
    QPointer<QWidget> m_panelParent;
    std::optional<ExportAction> m_pendingAction;
    std::vector<FormExportReviewWarning> m_pendingWarnings;
    bool m_showingReviewSheet = false;
    // The export under way (0 for none); a result whose token is not this one is dropped.
    std::uint64_t m_running = 0;
    std::uint64_t m_lastToken = 0;
    // Set by Cancel for the export under way; its drawing stops when it next looks.
    std::shared_ptr<std::atomic<bool>> m_cancelRunning;
};

} // namespace orvane::app
