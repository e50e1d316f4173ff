#pragma once

#include "app/common/InterfaceLocalization.h"
#include "app/wizard/BusinessWizardCancellation.h"
#include "app/wizard/BusinessWizardSession.h"
#include "app/wizard/BusinessWizardText.h"
#include "core/batch/BatchMappingTemplateStore.h"
#include "core/business/BusinessPackageManifest.h"
#include "core/business/WebsiteExportRecoveryStore.h"
#include "core/common/Uuid.h"
#include "core/documents/PDFFormField.h"
#include "core/documents/PDFFormWidgetIndex.h"
#include "core/docx/DocxFormTemplate.h"
#include "core/pdf/PdfDocument.h"
#include "core/semantics/CuratedFormSemanticsCatalog.h"
#include "core/visualfields/VisualFormField.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// How a step is added to the wizard
// The frame model owns the navigation (step order, the primary button, the footer sentence) and
// the wizard's shared view state (`BusinessWizardViewState`). A step is
//   1. a view-model of its own that takes `BusinessWizardFrameModel&` and reads/writes
//      `frame.session()` and `frame.view`, calling `frame.changed()` after each change;
//   2. when the frame must call into it (run, dry run, recovery, prepared exports), a function
//      set in `frame.laterSteps` by whoever builds that step (an unset hook does nothing);
//   3. a widget derived from `BusinessWizardPage`, handed to `BusinessWizardView::setStepPage`
//      for its step, for one task or for both (the run step; the recover review); a panel that
//      belongs under a page of steps 3 and 4 (the dry run's) goes into
//      `BusinessWizardView::dataValidationSlot()` / `reviewValidationSlot()`.
// The frame never needs to know more of a step than those hooks.

namespace orvane::app {

class BusinessWizardDataStepModel;
class BusinessWizardReviewModel;
class BusinessWizardWorker;

// The Business template and its options as the workspace hands them to the wizard.
struct BusinessWizardInputs {
    std::shared_ptr<const PdfDocument> document;
    std::vector<PDFFormField> fields;
    // Where the fields' widgets sit: the window's scan, which a run writes values by.
    PDFFormWidgetIndex widgets;
    std::optional<std::string> formID;
    // The line of page text printed beside each box, by field id (none for a box without one).
    std::map<std::string, std::string> printedLabels;
    std::optional<CuratedFormSemanticTemplate> curatedTemplate;
    // The catalogue the template's store scans with, for the runs' own scans.
    std::shared_ptr<const CuratedFormSemanticsCatalog> curatedCatalogue;
    // The PDF template's file name; "Open PDF Template" when it has none.
    std::string sourceName = interfaceKey("Open PDF Template");
    std::optional<std::filesystem::path> templateURL;
    // "sha256:…" of the bytes the template was opened from: what a run fills, whatever the file
    // on disk holds by then.
    std::optional<std::string> templateFingerprint;
    std::shared_ptr<const DocxFormTemplate> docxTemplate;
    std::vector<VisualFormField> visualFields;
    std::optional<std::filesystem::path> forcedOutputDirectory;
    std::optional<std::string> outputLockMessage;
    std::optional<BusinessPackageExtensions> packageExtensions;
};

// What the wizard asks of the workspace that hosts it.
struct BusinessWizardHost {
    std::function<void()> onOpenTemplate;
    std::function<void()> onConfigureVisualFields;
    std::function<void(const std::vector<BatchFieldMapping>&)> onMappingsChanged;
    std::function<void(BusinessWizardTask)> onTaskChanged;
    std::function<void(bool running)> onRunStateChanged;
    // Optional: called before a run starts; a thrown orvane::Error stops it.
    std::function<void()> onValidateBeforeRun;
    // Optional: told where a finished package was written.
    std::function<void(const std::filesystem::path&)> onPackageCompleted;
};

// A mapping suggestion list waiting for "Apply automatic field corrections?".
struct PendingMappingCorrection {
    std::vector<BatchFieldMapping> suggestedMappings;
    std::vector<BatchFieldMapping> corrections;

    bool operator==(const PendingMappingCorrection&) const = default;
};

// The wizard's own state: lives as long as the wizard's widgets, unlike the session.
struct BusinessWizardViewState {
    std::optional<BusinessWizardTask> pendingTaskChange;
    std::optional<std::string> resultMessage;
    std::optional<std::filesystem::path> completedPackageURL;
    bool didCompleteRun = false;
    // The text of the "Business Wizard" alert; shown until dismissed.
    std::optional<std::string> errorMessage;
    bool isRunning = false;
    bool isCancelling = false;
    std::string runPhase;
    std::int64_t runCompleted = 0;
    std::int64_t runTotal = 0;
    std::shared_ptr<BusinessWizardCancellation> activeCancellation;
    // The newest dry run; a run whose token is no longer this one drops its rows.
    std::string validationToken = Uuid::generate();
    // The newest data import or worksheet reload; an older one's result is dropped.
    std::string importToken = Uuid::generate();
    bool isAdvancedImportExpanded = false;
    bool includeRecoveryUTF8BOM = false;
    std::optional<PendingMappingCorrection> pendingMappingCorrection;
    bool showingBatchHelp = false;
    // Completed PDFs being gathered and checked on a worker (records checked of all).
    bool isCheckingRecoveryInputs = false;
    std::int64_t recoveryCheckCompleted = 0;
    std::int64_t recoveryCheckTotal = 0;
    std::vector<WebsiteRecoverableExport> recoverableExports;
    std::optional<WebsiteRecoverableExport> pendingExport;
    std::string statisticsColumn;
    bool statisticsNumeric = false;
    bool statisticsExpanded = false;
};

// The marker of one step in the step strip.
enum class BusinessWizardStepState { complete, current, upcoming, blocked, warning };

namespace BusinessWizardStepStates {
// "Completed", "Current", "Upcoming", "Blocked", "Warning".
std::string_view accessibilityValue(BusinessWizardStepState state);
// "checkmark" for complete, "exclamationmark" for blocked and warning, empty otherwise.
std::string_view systemImage(BusinessWizardStepState state);
} // namespace BusinessWizardStepStates

// Calls the frame makes into steps built elsewhere; each is set by the code that builds the step
// and does nothing while unset.
struct BusinessWizardLaterSteps {
    // The run step's primary button.
    std::function<void()> run;
    // Starts a dry run for the current mapping (after every mapping change).
    std::function<void()> refreshValidation;
    // Refreshes `view.recoverableExports` from the prepared-package store.
    std::function<void()> reloadRecoverableExports;
    // "Resume Export" with the first prepared package.
    std::function<void(const WebsiteRecoverableExport&)> resumePreparedExport;
    // The recover task's "Select Completed PDFs", and Cancel while they are checked.
    std::function<void()> chooseRecoveryPDFs;
    std::function<void()> cancelRecoveryInputs;
    // The frame's reset: the run forgets its result and pending package.
    std::function<void()> resetRun;
};

// The wizard's frame: inputs, navigation, task choice and reset, the template-change rule and the
// shared view state. Plain C++ on the GUI thread; the widgets render it and forward actions.
class BusinessWizardFrameModel {
  public:
    struct Services {
        BusinessWizardWorker& worker;
        // The saved mapping templates.
        std::filesystem::path mappingTemplateFile;
        // A private folder (S4) for unpacked ZIPs and workbook members.
        std::filesystem::path temporaryFolder;
    };

    BusinessWizardFrameModel(BusinessWizardSession& session, BusinessWizardHost host,
                             Services services);
    ~BusinessWizardFrameModel();
    BusinessWizardFrameModel(const BusinessWizardFrameModel&) = delete;
    BusinessWizardFrameModel& operator=(const BusinessWizardFrameModel&) = delete;

    BusinessWizardSession& session() { return m_session; }
    const BusinessWizardSession& session() const { return m_session; }
    const BusinessWizardInputs& inputs() const { return m_inputs; }
    // New inputs from the host; a change of the active template's path drops the mappings, the
    // dry run, the package and the recovery inputs (the table, task and step stay), cancels an
    // import, and maps a kept table to the new template's fields and checks it again.
    void setInputs(BusinessWizardInputs inputs);
    const BusinessWizardHost& host() const { return m_host; }
    BusinessWizardWorker& worker() { return m_services.worker; }
    const BatchMappingTemplateStore& mappingTemplateStore() const { return m_templates; }
    const std::filesystem::path& temporaryFolder() const { return m_services.temporaryFolder; }

    BusinessWizardDataStepModel& data() { return *m_data; }
    BusinessWizardReviewModel& review() { return *m_review; }
    const BusinessWizardReviewModel& review() const { return *m_review; }

    BusinessWizardViewState view;
    BusinessWizardLaterSteps laterSteps;

    // Derived values
    // The DOCX template's file when there is one, else the PDF template's.
    std::optional<std::filesystem::path> activeTemplateURL() const;
    // "sha256:…" of the active template as it was opened (else as its file reads now); none when
    // there is none or it cannot be read.
    std::optional<std::string> activeTemplateFingerprint() const;
    // The sentence that says the template's file now holds other bytes than the ones opened and
    // mapped; none when it is unchanged, gone or unreadable (a run fills the opened copy).
    std::optional<std::string> templateChangedOnDiskSentence() const;
    // What a table just imported was made for: its package's form, else the active template.
    std::optional<BatchTableOrigin> originOfNewTable() const;
    // The active template and where the session's table came from, for mapping suggestions.
    BatchMappingContext mappingContext() const;
    std::vector<VisualFormField> confirmedVisualFields() const;
    bool hasUsableTemplate() const;
    std::optional<BusinessWizardTask> task() const { return m_session.draft.task; }
    BusinessWizardStep step() const { return m_session.draft.step; }
    // Recovery PDFs for recover, the table's rows otherwise.
    std::int64_t recordCount() const;
    // Whether a row of the newest dry run has an error.
    bool hasValidationErrors() const;
    // Rows with an error the data itself holds: an error on a field the mapping leaves unfilled
    // comes from the mapping, which only the review step can mend, so it never holds the way
    // there.
    std::size_t dataErrorRowCount() const;
    // Fields the mapping leaves unfilled on which the newest dry run found an error (a field the
    // form's rules require): only a column for them lets the run start.
    std::set<std::string> mappingErrorFieldIDs() const;
    // The newest dry run's summary when it was read for the rows held and for these unfilled
    // fields (the review's `unfilledFieldIDs`); null otherwise.
    const BusinessDryRunValidation::Summary*
    dryRunSummary(const std::set<std::string>& unfilledFieldIDs) const;

    BusinessWizardStepState stepState(BusinessWizardStep step) const;
    bool canAdvance() const;
    // The footer's sentence; none while the primary button may act.
    std::optional<BusinessWizardText> blockingReason() const;
    bool isPrimaryEnabled() const { return canAdvance() && !view.isRunning; }
    // While a run or a repeated export is under way the workflow stays put: Back, the choice of a
    // task, "Start New" and another template wait for it to end, so no run goes on out of sight.
    bool isWorkflowLocked() const { return view.isRunning; }
    // A run or the check of completed PDFs reports progress many times a second.
    bool isReportingProgress() const { return view.isRunning || view.isCheckingRecoveryInputs; }
    bool isBackEnabled() const { return step() != BusinessWizardStep::task && !isWorkflowLocked(); }
    // "Next", or "Generate Package" / "Recover & Export" on the run step.
    std::string_view primaryTitle() const;
    // "business-next" or "business-run-primary".
    std::string_view primaryIdentifier() const;
    // The header's subtitle.
    std::string_view subtitle() const;

    // Actions
    void advance();
    void back();
    // Resets at once, or waits in `view.pendingTaskChange` for "Change workflow?".
    void requestTaskChange(BusinessWizardTask task);
    void confirmPendingTaskChange();
    void cancelPendingTaskChange();
    void reset(BusinessWizardTask task);
    // The task step with no task chosen.
    void startNew();
    void showError(std::string sentence);
    void dismissError();

    // Tells the widgets to redraw.
    void changed() { m_session.announce(); }

  private:
    void templateChanged();

    // The dry run's error rows, counted once per dry run and mapping: every redraw asks for them
    // several times, and reading 20,000 records each time held the window.
    const BusinessDryRunValidation::Summary& dryRunErrorCounts() const;
    struct CountedDryRun {
        std::string token;
        const BatchRowResult* rows = nullptr;
        std::size_t rowCount = 0;
        BusinessDryRunValidation::Summary counts;
    };
    mutable std::optional<CountedDryRun> m_countedDryRun;

    BusinessWizardSession& m_session;
    BusinessWizardHost m_host;
    Services m_services;
    BatchMappingTemplateStore m_templates;
    BusinessWizardInputs m_inputs;
    std::unique_ptr<BusinessWizardDataStepModel> m_data;
    std::unique_ptr<BusinessWizardReviewModel> m_review;
};

} // namespace orvane::app
