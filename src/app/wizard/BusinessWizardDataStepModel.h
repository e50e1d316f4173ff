#pragma once

#include "app/wizard/BusinessWizardText.h"
#include "app/wizard/BusinessWizardWorker.h"
#include "core/batchdata/BatchDataTable.h"
#include "core/batchdata/BatchFieldValueFileImport.h"
#include "core/business/BusinessPackageArchive.h"
#include "core/business/BusinessWizardTask.h"
#include "core/spreadsheet/SpreadsheetWorkbookModel.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::app {

class BusinessWizardFrameModel;

// What one data import read, built off the GUI thread and applied on it.
struct BusinessWizardDataImportOutcome {
    BatchDataTable table;
    std::optional<BusinessPackageContents> packageContents;
    // XLSX only: the workbook, its candidate worksheets and header rows, its reader's findings.
    std::optional<std::filesystem::path> selectedDataURL;
    // Visible worksheets first; the hidden ones (also in hiddenSheetNames) are offered after them
    // and never chosen while a visible one holds data.
    std::vector<std::string> availableSheetNames;
    std::vector<std::string> hiddenSheetNames;
    std::optional<std::string> selectedSheetName;
    std::vector<std::int64_t> availableHeaderRows;
    std::optional<std::int64_t> selectedHeaderRow;
    std::vector<SpreadsheetImportDiagnostic> diagnostics;
    std::string sourceDescription;
};

// The first rows and columns of an imported table as the data step shows them.
struct BusinessWizardDataPreview {
    static constexpr std::size_t maximumRows = 20;
    static constexpr std::size_t maximumColumns = 40;

    std::vector<std::string> headers;
    // One cell per previewed header; empty where the record has no value.
    std::vector<std::vector<std::string>> rows;
    BusinessWizardText caption;
};

// The data step of the generate task: imports a data table, a business package, a folder or ZIP
// of one-record files or legacy field value files, keeps what is needed to read another worksheet
// or header row, restores a package's exact mapping, and hands everything else to the automatic
// mapping. Reading runs on the frame's worker with a busy state and Cancel; a result that arrives
// after Cancel, Clear, a reset or a template change is dropped (import token).
class BusinessWizardDataStepModel {
  public:
    // The wizard's own errors, domain "OrvaneDesk".
    static constexpr std::string_view errorDomain = "OrvaneDesk";
    static constexpr int noWorksheetErrorCode = 3;
    static constexpr int unreadableWorksheetErrorCode = 4;
    static constexpr std::size_t maximumHeaderRowChoices = 20;

    explicit BusinessWizardDataStepModel(BusinessWizardFrameModel& frame);

    // Reads the input; touches no wizard state, so it runs on any thread. ZIPs are unpacked into
    // `temporaryFolder`. Throws the readers' errors unchanged.
    static BusinessWizardDataImportOutcome importData(const std::filesystem::path& url,
                                                      BusinessDataLayout layout,
                                                      const std::filesystem::path& temporaryFolder);

    // The chosen file or folder: clears the data, then reads it off the GUI thread.
    void importChosenData(const std::filesystem::path& url);
    // Takes the outcome's table: a large table is never copied on the GUI thread.
    void applyDataImport(BusinessWizardDataImportOutcome outcome);
    // Maps the imported table to the template's fields: a package's own mapping when the template
    // is the one the package was made for, else the automatic mapping.
    void mapTable();
    // Drops the running import or reload and leaves the busy state.
    void cancelImport();
    void selectSheet(const std::string& sheetName);
    void selectHeaderRow(std::int64_t headerRow);
    // Reads the chosen worksheet with the chosen header row again, off the GUI thread.
    void reloadSelectedSheet();
    void clearImportedData();
    // A folder of field_id/value files: clears the data, then reads them off the GUI thread.
    void importFieldValueFiles(const std::filesystem::path& folder);
    // Only while no table is imported.
    void setInputLayout(BusinessDataLayout layout);
    void toggleAdvancedImport();

    // What the step shows
    BusinessWizardText descriptionLine() const;
    // What the reader left out of the table now imported (rows past its limit, formulas without
    // a value), shown with the description line: the reader's findings sit in a closed group and
    // a package's or another worksheet's table has none of its own there.
    std::vector<std::string> loadWarnings() const;
    std::string_view importButtonTitle() const;
    std::string_view openPanelMessage() const;
    bool openPanelAllowsFolders() const;
    std::string_view layoutCaption() const;
    static BusinessWizardDataPreview preview(const BatchDataTable& table);

  private:
    // The files read, unless another import or a clearing came since.
    void applyFieldValueFiles(const std::string& token, BatchFieldValueFileImport imported);
    // Hands the table being replaced to the worker, so freeing a large one never stalls the GUI.
    void discardTable();
    // The failure of the import or reload with this token: its sentence in the alert.
    BusinessWizardWorker::Continuation importFailed(std::string token, std::string sentence);

    BusinessWizardFrameModel& m_frame;
};

} // namespace orvane::app
