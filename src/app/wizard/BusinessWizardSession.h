#pragma once

#include "app/wizard/BusinessDryRunValidation.h"
#include "core/batch/BatchMappingContext.h"
#include "core/batchdata/BatchDataTable.h"
#include "core/batchdata/BatchFieldMapping.h"
#include "core/batchdata/BatchRecoveryResult.h"
#include "core/batchdata/BatchRowResult.h"
#include "core/business/BusinessPackageArchive.h"
#include "core/business/BusinessWizardModel.h"
#include "core/common/SharedList.h"
#include "core/common/Subscription.h"
#include "core/spreadsheet/SpreadsheetWorkbookModel.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::app {

// The Business wizard's lasting state: it outlives every rebuild of the wizard's widgets, so the
// workspace owns exactly one for its whole life. GUI thread only; whoever changes a property
// calls announce() afterwards so the wizard redraws. What belongs to one run (progress, result,
// cancellation) lives in the wizard's own state instead.
class BusinessWizardSession {
  public:
    BusinessWizardSession();

    // The wizard's position and choices.
    BusinessWizardDraft draft;
    // The imported data and what is needed to read the same workbook again.
    // Replaced whole, never changed in place, so a run or dry run under way shares it instead
    // of copying a large table on the GUI thread.
    std::shared_ptr<const BatchDataTable> table;
    std::vector<BatchFieldMapping> mappings;
    std::optional<BusinessPackageContents> packageContents;
    // The form the table was made for (its package's, or the template it was imported under):
    // under another template its columns are known by readable names only.
    std::optional<BatchTableOrigin> tableOrigin;
    std::string dataSourceDescription;
    std::optional<std::filesystem::path> selectedDataURL;
    std::vector<std::string> availableSheetNames;
    // Those of availableSheetNames hidden in the workbook, which the picker marks.
    std::vector<std::string> hiddenSheetNames;
    std::optional<std::string> selectedSheetName;
    std::vector<std::int64_t> availableHeaderRows;
    std::optional<std::int64_t> selectedHeaderRow;
    std::vector<SpreadsheetImportDiagnostic> importDiagnostics;
    bool isImporting = false;
    // The newest dry run.
    std::vector<BatchRowResult> validationRows;
    // What those rows show, read with them on the worker (see `BusinessWizardFrameModel`).
    std::shared_ptr<const BusinessDryRunValidation::Summary> validationSummary;
    bool isValidating = false;
    // Completed PDFs chosen for recovery, and the folders ZIPs of them were unpacked into.
    SharedList<std::filesystem::path> recoveryURLs;
    std::vector<std::filesystem::path> recoveryTemporaryRoots;
    std::optional<std::string> recoveryCompatibilityMessage;
    bool recoveryInputsMatchTemplate = false;
    // Shared read-only with the review and the run that made it: never copied on the GUI thread.
    std::shared_ptr<const BatchRecoveryResult> recovery;
    std::map<std::string, std::string> recoveryColumnAliases;
    std::optional<std::string> mappingTemplateMessage;
    bool largeBatchConfirmed = false;

    // Deletes every unpacked folder (errors ignored) and empties the list; nothing else changes.
    void removeRecoveryTemporaryRoots();

    [[nodiscard]] Subscription subscribe(SubscriberList::Observer observer)
    {
        return m_observers.subscribe(std::move(observer));
    }
    void announce() const { m_observers.notify(); }

  private:
    SubscriberList m_observers;
};

} // namespace orvane::app
