/*
 * Loads the wizard's data table on a worker and installs it in the frame's session together with
 * column mappings and a description of the source. Each load puts a fresh token in
 * view.importToken and keeps a copy; the worker reads from captured copies, and the continuation
 * it returns changes the session only if the token still matches. Canceling, clearing or starting
 * another load therefore turns an older result into a no-op. Sheet and header-row choices reload
 * the remembered workbook in the same way, and the remaining methods derive the page's texts and
 * preview from the current state.
 */
#include "app/wizard/BusinessWizardDataStepModel.h"

#include "app/common/InterfaceLocalization.h"
#include "app/wizard/BusinessWizardFrameModel.h"
#include "app/wizard/BusinessWizardReviewModel.h"
#include "app/wizard/BusinessWizardWorker.h"
#include "core/batch/BatchFormEngine.h"
#include "core/business/BusinessInputInspector.h"
#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"
#include "core/spreadsheet/XLSXWorkbookReader.h"
#include "core/spreadsheet/XLSXWorkbookWriter.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <utility>

namespace orvane::app {

namespace {

// Drops the leading dot before lowercasing, so "People.XLSX" gives "xlsx" and a path without an
// extension gives an empty string.
std::string lowerExtension(const std::filesystem::path& url)
{
    std::string extension = url.extension().string();
    if (!extension.empty() && extension.front() == '.') {
        extension.erase(0, 1);
    }
    return Text::lowercased(extension);
}

std::string count(std::int64_t n)
{
    return std::to_string(n);
}

// The rows of the sheet that could hold its column names, first to last.
std::vector<std::int64_t> headerRowChoices(const SpreadsheetSheet& sheet)
{
    std::vector<std::int64_t> headerRows;
    // The cap counts rows accepted, not rows looked at, so blank rows above the column names do
    // not use up choices.
    for (std::size_t i = 0;
         i < sheet.rows.size() &&
         headerRows.size() < BusinessWizardDataStepModel::maximumHeaderRowChoices;
         ++i) {
        const auto& row = sheet.rows[i];
        // One cell starting with the marker rules out the whole row, which keeps a sample record
        // from being offered as column names.
        const bool isExample = std::ranges::any_of(row, [](const SpreadsheetCellValue& cell) {
            return cell.stringValue().starts_with(XLSXWorkbookWriter::exampleRowMarker);
        });
        // Cells holding just spaces or line breaks count as empty, and a row without cells fails
        // this test too.
        const bool hasText = std::ranges::any_of(row, [](const SpreadsheetCellValue& cell) {
            return !Text::trimmedOfWhiteSpaceAndLineBreaks(cell.stringValue()).empty();
        });
        if (!isExample && hasText) {
            // Row numbers are one-based: if index 0 is blank and index 1 holds the names, the
            // first choice is 2.
            headerRows.push_back(static_cast<std::int64_t>(i) + 1);
        }
    }
    return headerRows;
}

// Settles on the first usable worksheet and its first usable header row, then loads the table by
// path with that choice. The other sheets and rows travel in the outcome so the user can switch
// later. Throws when no worksheet qualifies, which the calling lambda turns into an error message.
BusinessWizardDataImportOutcome importWorkbook(const std::filesystem::path& url)
{
    const SpreadsheetImportResult read = XLSXWorkbookReader::read(url);
    std::vector<std::string> candidates;
    std::vector<std::string> hidden;
    for (const auto& sheet : read.workbook.sheets) {
        // The data template's guide sheet and the program's own mapping sheet are never data.
        if (sheet.rows.empty() || sheet.name == "Field Guide" ||
            sheet.name == XLSXWorkbookWriter::mappingSheetName) {
            continue;
        }
        // Hidden sheets hold lookups and the like: offered after the visible ones, marked.
        (sheet.isHidden ? hidden : candidates).push_back(sheet.name);
    }
    // Copied before the move below, which leaves the strings in hidden with unspecified contents.
    const std::vector<std::string> hiddenNames = hidden;
    // Visible sheets A and C with hidden sheet B give A, C, B, so front() is a hidden sheet just
    // when no visible one qualified.
    candidates.insert(candidates.end(), std::make_move_iterator(hidden.begin()),
                      std::make_move_iterator(hidden.end()));
    if (candidates.empty()) {
        throw Error(std::string(BusinessWizardDataStepModel::errorDomain),
                    BusinessWizardDataStepModel::noWorksheetErrorCode,
                    interfaceKey("This workbook has no non-empty worksheet available for import."));
    }
    const auto sheet = read.workbook.sheet(candidates.front());
    if (!sheet) {
        throw Error(std::string(BusinessWizardDataStepModel::errorDomain),
                    BusinessWizardDataStepModel::unreadableWorksheetErrorCode,
                    interfaceKey("The selected worksheet could not be read."));
    }
    const std::vector<std::int64_t> headerRows = headerRowChoices(*sheet);
    // A sheet without a usable header row leaves this empty, and loadDataTable() then gets nullopt
    // instead of a row number.
    const std::optional<std::int64_t> headerRow =
        headerRows.empty() ? std::nullopt : std::optional<std::int64_t>(headerRows.front());
    BusinessWizardDataImportOutcome outcome;
    outcome.table = XLSXWorkbookReader::loadDataTable(
        url, candidates.front(), headerRow ? std::optional<long long>(*headerRow) : std::nullopt);
    outcome.selectedDataURL = url;
    outcome.availableSheetNames = candidates;
    outcome.hiddenSheetNames = hiddenNames;
    outcome.selectedSheetName = candidates.front();
    outcome.availableHeaderRows = headerRows;
    outcome.selectedHeaderRow = headerRow;
    outcome.diagnostics = read.diagnostics;
    outcome.sourceDescription = count(outcome.table.rowCount()) + " records imported from " +
                                url.filename().string() + ", worksheet " + candidates.front() + ".";
    return outcome;
}

} // namespace

BusinessWizardDataStepModel::BusinessWizardDataStepModel(BusinessWizardFrameModel& frame)
    : m_frame(frame)
{
}

// Works from its arguments alone and leaves the session untouched, which lets the worker run it.
// The layout is tested before the extension, so a ZIP goes to loadOneRecordFiles() under
// oneRecordPerFile and to the package reader otherwise. An extension other than xlsx or zip,
// including none, is read as delimited text. Failures leave as exceptions.
BusinessWizardDataImportOutcome
BusinessWizardDataStepModel::importData(const std::filesystem::path& url, BusinessDataLayout layout,
                                        const std::filesystem::path& temporaryFolder)
{
    BusinessWizardDataImportOutcome outcome;
    if (layout == BusinessDataLayout::oneRecordPerFile) {
        const BusinessDataImport imported =
            BusinessInputInspector::loadOneRecordFiles(url, temporaryFolder);
        outcome.table = imported.table;
        outcome.sourceDescription = count(imported.table.rowCount()) + " records from " +
                                    std::to_string(imported.sourceFiles.size()) +
                                    " one-person files";
        return outcome;
    }
    const std::string extension = lowerExtension(url);
    if (extension == "xlsx") {
        return importWorkbook(url);
    }
    if (extension == "zip") {
        BusinessPackageContents contents = BusinessPackageArchive::read(url);
        outcome.table = BusinessPackageArchive::dataTable(contents, temporaryFolder);
        // Moved only after the table has been built from it. Having contents in the outcome is
        // what later makes mapTable() look for the package's exact mappings.
        outcome.packageContents = std::move(contents);
    } else {
        outcome.table = BatchFormEngine::loadDelimitedFile(url);
    }
    outcome.sourceDescription =
        count(outcome.table.rowCount()) + " records imported from " + url.filename().string();
    return outcome;
}

// Starts reading a chosen file or folder, and ignores the call while another import is running.
// The current data is cleared in the continuation, after the read has succeeded.
void BusinessWizardDataStepModel::importChosenData(const std::filesystem::path& url)
{
    auto& session = m_frame.session();
    if (session.isImporting) {
        return;
    }
    // The table there stays until the new one is read: a refused file leaves it in place.
    session.isImporting = true;
    m_frame.view.importToken = Uuid::generate();
    // The layout, token and folder are copied before the worker starts, so a later change to the
    // draft or the view does not reach a read in progress.
    const BusinessDataLayout layout = session.draft.inputDataLayout;
    const std::string token = m_frame.view.importToken;
    const std::filesystem::path temporaryFolder = m_frame.temporaryFolder();
    m_frame.changed();
    m_frame.worker().start(
        [this, url, layout, token, temporaryFolder]() -> BusinessWizardWorker::Continuation {
            try {
                // The shared pointer lets the returned lambda carry the outcome without copying
                // the table.
                auto outcome = std::make_shared<BusinessWizardDataImportOutcome>(
                    importData(url, layout, temporaryFolder));
                return [this, token, outcome] {
                    if (m_frame.view.importToken != token) {
                        return;
                    }
                    // The token check has to come before this call, because clearing replaces
                    // importToken and would make the comparison fail.
                    clearImportedData();
                    // Neither this message nor the large-batch confirmation is among the fields
                    // clearImportedData() resets, so both are reset here to keep them from
                    // carrying over to the new table.
                    m_frame.session().mappingTemplateMessage.reset();
                    m_frame.session().largeBatchConfirmed = false;
                    applyDataImport(std::move(*outcome));
                    m_frame.session().isImporting = false;
                    m_frame.changed();
                };
            } catch (const std::exception& error) {
                // The text is copied into a string now, since the exception no longer exists when
                // the continuation runs.
                return importFailed(token, error.what());
            }
        });
}

// Builds the continuation that all three loaders return when a read throws. A stale token makes it
// do nothing; otherwise it ends the importing state and shows the sentence. It does not touch the
// table, so whatever the loader had left in the session remains.
BusinessWizardWorker::Continuation BusinessWizardDataStepModel::importFailed(std::string token,
                                                                             std::string sentence)
{
    return [this, token = std::move(token), sentence = std::move(sentence)] {
        if (m_frame.view.importToken != token) {
            return;
        }
        m_frame.session().isImporting = false;
        m_frame.showError(sentence);
    };
}

// Installs a finished import. The outcome is taken by value so that its table and package contents
// can be moved into the session instead of copied. For a source other than a single workbook the
// sheet and header fields arrive unset, and copying them over removes the choices of an earlier
// workbook.
void BusinessWizardDataStepModel::applyDataImport(BusinessWizardDataImportOutcome outcome)
{
    auto& session = m_frame.session();
    discardTable();
    session.table = std::make_shared<const BatchDataTable>(std::move(outcome.table));
    session.packageContents = std::move(outcome.packageContents);
    session.tableOrigin = m_frame.originOfNewTable();
    session.selectedDataURL = outcome.selectedDataURL;
    session.availableSheetNames = outcome.availableSheetNames;
    session.hiddenSheetNames = outcome.hiddenSheetNames;
    session.selectedSheetName = outcome.selectedSheetName;
    session.availableHeaderRows = outcome.availableHeaderRows;
    session.selectedHeaderRow = outcome.selectedHeaderRow;
    session.importDiagnostics = outcome.diagnostics;
    // Set before mapTable(), which replaces this text when the data came from a package.
    session.dataSourceDescription = outcome.sourceDescription;
    mapTable();
    m_frame.changed();
}

// Chooses the mappings for the table just installed, which must already be in the session because
// it is dereferenced at once. Data without package contents is mapped automatically. A package is
// first asked for mappings that fit the active template's fingerprint and fields; if it has none,
// automatic mapping is the fallback and the description asks for a look at the result.
void BusinessWizardDataStepModel::mapTable()
{
    auto& session = m_frame.session();
    auto& review = m_frame.review();
    const BatchDataTable& table = *session.table;
    if (!session.packageContents) {
        review.applyAutomaticMappings(table);
        return;
    }
    // An unreadable template matches no package exactly.
    const std::string fingerprint =
        m_frame.activeTemplateFingerprint().value_or(std::string("sha256:unknown"));
    const auto& in = m_frame.inputs();
    // The kind of active template picks the lookup: a DOCX template passes its own fields, and
    // otherwise the PDF lookup gets the fields from the inputs.
    const auto exact = in.docxTemplate
                           ? BusinessPackageArchive::exactDOCXMappings(
                                 *session.packageContents, fingerprint, in.docxTemplate->fields)
                           : BusinessPackageArchive::exactPDFMappings(*session.packageContents,
                                                                      fingerprint, in.fields);
    const std::string records = count(table.rowCount());
    if (exact) {
        review.setReviewMappings(*exact);
        session.dataSourceDescription =
            records + " records. Exact mapping restored from this package.";
    } else {
        session.dataSourceDescription =
            records + " records. This package uses a different template, so mappings need review.";
        review.applyAutomaticMappings(table);
    }
}

// Does not stop the worker. The new token makes the pending continuation return early, on success
// and on failure alike, so the importing flag has to be reset here. The session's table is left as
// it is.
void BusinessWizardDataStepModel::cancelImport()
{
    m_frame.view.importToken = Uuid::generate();
    m_frame.session().isImporting = false;
    m_frame.changed();
}

// Switches the worksheet and reloads. Choosing the sheet already selected returns early and so
// avoids another read of the file.
void BusinessWizardDataStepModel::selectSheet(const std::string& sheetName)
{
    auto& session = m_frame.session();
    if (session.selectedSheetName == sheetName) {
        return;
    }
    session.selectedSheetName = sheetName;
    // Rows of the sheet left are no choice on this one; the reload offers the new sheet's own.
    session.availableHeaderRows.clear();
    // Reset together with the list above: the reload takes the empty list as its cue to find
    // header rows itself and then stores its own pick here.
    session.selectedHeaderRow.reset();
    reloadSelectedSheet();
}

// Takes a one-based row number, like the offered choices. The list of choices is kept, so with
// choices 2, 3 and 5, picking 3 loads row 3 and still offers all three.
void BusinessWizardDataStepModel::selectHeaderRow(std::int64_t headerRow)
{
    auto& session = m_frame.session();
    if (session.selectedHeaderRow == headerRow) {
        return;
    }
    session.selectedHeaderRow = headerRow;
    reloadSelectedSheet();
}

// Reads the remembered workbook again for the selected sheet and header row. It returns early when
// no file or sheet is remembered, as after a delimited import. Unlike importChosenData(), it also
// starts while another load is running, so quick changes of sheet or row are not lost.
void BusinessWizardDataStepModel::reloadSelectedSheet()
{
    auto& session = m_frame.session();
    if (!session.selectedDataURL || !session.selectedSheetName) {
        return;
    }
    session.isImporting = true;
    const auto url = *session.selectedDataURL;
    const auto sheetName = *session.selectedSheetName;
    const auto headerRow = session.selectedHeaderRow;
    // Decided before the worker starts: an empty list means the sheet's header rows still have to
    // be found, while a filled one means the row already chosen is used as it stands.
    const bool choosesHeaderRow = session.availableHeaderRows.empty();
    // A newer reload replaces this one; its result alone is kept.
    m_frame.view.importToken = Uuid::generate();
    const std::string token = m_frame.view.importToken;
    m_frame.changed();
    m_frame.worker().start([this, url, sheetName, headerRow, choosesHeaderRow,
                            token]() -> BusinessWizardWorker::Continuation {
        try {
            std::vector<std::int64_t> choices;
            std::optional<std::int64_t> row = headerRow;
            if (choosesHeaderRow) {
                const SpreadsheetImportResult read = XLSXWorkbookReader::read(url);
                // If the workbook holds no sheet of this name, choices stays empty and the row is
                // passed on as nullopt.
                if (const SpreadsheetSheet* sheet = read.workbook.find(sheetName)) {
                    choices = headerRowChoices(*sheet);
                }
                // The first usable row becomes the default, so choices of 2, 3 and 4 select row 2.
                row = choices.empty() ? std::nullopt : std::optional<std::int64_t>(choices.front());
            }
            auto table = std::make_shared<BatchDataTable>(XLSXWorkbookReader::loadDataTable(
                url, sheetName, row ? std::optional<long long>(*row) : std::nullopt));
            return [this, url, sheetName, headerRow, choosesHeaderRow, choices, row, token, table] {
                auto& current = m_frame.session();
                // The result must also still belong to the selected file, sheet and header row.
                // The comparison uses headerRow, the value from the start of the load, not row:
                // after a sheet change the session still holds no row while row may already be 2,
                // and comparing those would drop a valid result.
                if (m_frame.view.importToken != token || current.selectedDataURL != url ||
                    current.selectedSheetName != sheetName ||
                    current.selectedHeaderRow != headerRow) {
                    return;
                }
                discardTable();
                // Stored just when this load worked out the choices; after a change of header row
                // the session's list and selection are already right.
                if (choosesHeaderRow) {
                    current.availableHeaderRows = choices;
                    current.selectedHeaderRow = row;
                }
                current.table = table;
                current.tableOrigin = m_frame.originOfNewTable();
                // Mappings made for the former columns are removed from both the session and the
                // draft before new ones are worked out for this table.
                current.mappings.clear();
                current.draft.mappings.clear();
                current.dataSourceDescription =
                    count(current.table->rowCount()) + " records imported from " +
                    url.filename().string() + ", worksheet " + sheetName + ".";
                m_frame.review().applyAutomaticMappings(*current.table);
                current.isImporting = false;
                m_frame.changed();
            };
        } catch (const std::exception& error) {
            return importFailed(token, error.what());
        }
    });
}

// Returns the session to having no imported data, including what was derived from it: mappings,
// field selection, sheet choices, diagnostics and validation rows. The input layout is kept.
// Because it replaces importToken and ends the importing state, a loader that calls this first
// must set its own token and flag afterwards, as importFieldValueFiles() does.
void BusinessWizardDataStepModel::clearImportedData()
{
    auto& session = m_frame.session();
    // Renewed along with the reset of the validation rows and flag below, since they were worked
    // out from the table being cleared.
    m_frame.view.validationToken = Uuid::generate();
    // F20: an import still reading belongs to the data being cleared.
    m_frame.view.importToken = Uuid::generate();
    session.isImporting = false;
    discardTable();
    session.mappings.clear();
    session.draft.mappings.clear();
    session.draft.selectedFieldIDs.clear();
    session.packageContents.reset();
    session.dataSourceDescription.clear();
    session.selectedDataURL.reset();
    session.availableSheetNames.clear();
    session.hiddenSheetNames.clear();
    session.selectedSheetName.reset();
    session.availableHeaderRows.clear();
    session.selectedHeaderRow.reset();
    session.importDiagnostics.clear();
    // The exchange leaves the session with an empty list at once and passes the old rows on to the
    // worker's discard().
    m_frame.worker().discard(std::exchange(session.validationRows, {}));
    session.isValidating = false;
    // The host's callback is optional; when set, it receives an empty value because no mappings
    // remain.
    if (m_frame.host().onMappingsChanged) {
        m_frame.host().onMappingsChanged({});
    }
    m_frame.changed();
}

// Takes the table out of the session. Without a table it does nothing, so callers can use it
// before installing a new one without checking first.
void BusinessWizardDataStepModel::discardTable()
{
    // Bound as a reference so that the exchange below empties the session's own pointer and not a
    // local copy.
    auto& table = m_frame.session().table;
    if (!table) {
        return;
    }
    // The last holder frees it; a run under way may still hold it.
    m_frame.worker().discard(std::exchange(table, nullptr));
}

// Loads a folder of field value files. Unlike importChosenData(), it clears the current data
// before reading, so a failed or canceled read leaves the step without a table. The clearing has
// to come first, because it would otherwise replace the new token and reset the importing flag.
void BusinessWizardDataStepModel::importFieldValueFiles(const std::filesystem::path& folder)
{
    clearImportedData();
    auto& session = m_frame.session();
    session.isImporting = true;
    m_frame.view.importToken = Uuid::generate();
    const std::string token = m_frame.view.importToken;
    m_frame.changed();
    // A folder may hold any number of files of any size: read off the window's thread, over a
    // copy of the fields.
    m_frame.worker().start([this, folder, token,
                            fields =
                                m_frame.inputs().fields]() -> BusinessWizardWorker::Continuation {
        try {
            auto imported = std::make_shared<BatchFieldValueFileImport>(
                BatchFormEngine::loadFieldValueFiles(folder, fields));
            return [this, token, imported] { applyFieldValueFiles(token, std::move(*imported)); };
        } catch (const std::bad_alloc&) {
            // std::bad_alloc derives from std::exception, so its handler must stand before the
            // general one to be reached. It gives a sentence with the chosen folder's name in
            // place of the exception's own text.
            return importFailed(token, "The file \u201c" + folder.filename().string() +
                                           "\u201d needs more memory than is available, so it "
                                           "was not imported.");
        } catch (const std::exception& error) {
            return importFailed(token, error.what());
        }
    });
}

// Installs the field value import if its token is still current. The mappings come with the
// import, so they are set directly and no automatic mapping runs.
void BusinessWizardDataStepModel::applyFieldValueFiles(const std::string& token,
                                                       BatchFieldValueFileImport imported)
{
    if (m_frame.view.importToken != token) {
        return;
    }
    auto& session = m_frame.session();
    // Counted now because the table is moved out of imported two steps further on, while the
    // description that needs the number is written near the end.
    const auto records = imported.table.rowCount();
    discardTable();
    session.table = std::make_shared<const BatchDataTable>(std::move(imported.table));
    session.tableOrigin = m_frame.originOfNewTable();
    m_frame.review().setReviewMappings(imported.mappings);
    // With neither a file nor a sheet remembered, reloadSelectedSheet() returns early for this
    // table, which has no worksheet to switch.
    session.selectedDataURL.reset();
    session.availableSheetNames.clear();
    session.hiddenSheetNames.clear();
    session.selectedSheetName.reset();
    session.availableHeaderRows.clear();
    session.selectedHeaderRow.reset();
    session.dataSourceDescription = "Imported " + count(records) + " one-person field value files.";
    session.isImporting = false;
    m_frame.changed();
}

// The layout decides how a file is read, so it cannot change while a table is present;
// clearImportedData() removes the table and so unlocks it. A change during a first import does not
// affect that read, which took its own copy of the layout.
void BusinessWizardDataStepModel::setInputLayout(BusinessDataLayout layout)
{
    if (m_frame.session().table) {
        return;
    }
    m_frame.session().draft.inputDataLayout = layout;
    m_frame.changed();
}

void BusinessWizardDataStepModel::toggleAdvancedImport()
{
    m_frame.view.isAdvancedImportExpanded = !m_frame.view.isAdvancedImportExpanded;
    m_frame.changed();
}

// Tries three sources in order: the sentence stored by the import, then plain counts from the
// table, then a hint on file formats. A table with 12 rows and 4 headers but no stored sentence
// gives "12 records, 4 columns".
BusinessWizardText BusinessWizardDataStepModel::descriptionLine() const
{
    const auto& session = m_frame.session();
    if (!session.dataSourceDescription.empty()) {
        return {session.dataSourceDescription, {}};
    }
    if (session.table) {
        return {count(session.table->rowCount()) + " records, " +
                    std::to_string(session.table->headers.size()) + " columns",
                {}};
    }
    return {interfaceKey(
                "CSV is the simplest option: use one header row and one person per row. Excel uses "
                "the same columns; TSV and TXT must be tab-delimited."),
            {}};
}

// Held back during an import, because the table still in the session may be the one about to be
// replaced.
std::vector<std::string> BusinessWizardDataStepModel::loadWarnings() const
{
    const auto& session = m_frame.session();
    if (!session.table || session.isImporting) {
        return {};
    }
    return session.table->warnings;
}

std::string_view BusinessWizardDataStepModel::importButtonTitle() const
{
    return m_frame.session().draft.inputDataLayout == BusinessDataLayout::oneRecordPerFile
               ? interfaceKey("Import Folder or ZIP")
               : interfaceKey("Import & Check Data");
}

std::string_view BusinessWizardDataStepModel::openPanelMessage() const
{
    return openPanelAllowsFolders()
               ? interfaceKey(
                     "Choose a folder or ZIP containing one-record CSV, TSV, TXT, or XLSX files")
               : interfaceKey("Import CSV, TSV, tab-delimited TXT, XLSX, or a Recovery ZIP");
}

// The panel message and the layout caption use this same test, so their wording agrees with
// whether folders can be chosen.
bool BusinessWizardDataStepModel::openPanelAllowsFolders() const
{
    return m_frame.session().draft.inputDataLayout == BusinessDataLayout::oneRecordPerFile;
}

std::string_view BusinessWizardDataStepModel::layoutCaption() const
{
    return openPanelAllowsFolders()
               ? interfaceKey("Use a folder or ZIP containing one CSV, TSV, TXT, or XLSX file for "
                              "each person. "
                              "Each file needs one header row and one data row.")
               : interfaceKey(
                     "Use one CSV, TSV, tab-delimited TXT, XLSX, or Recovery ZIP. The first row "
                     "should name each column.");
}

// Copies the first rows and columns of the table as text, so the result does not depend on the
// table's lifetime. Cells are fetched by header name, not by position. An empty table gives no
// rows and a caption with zero counts.
BusinessWizardDataPreview BusinessWizardDataStepModel::preview(const BatchDataTable& table)
{
    BusinessWizardDataPreview preview;
    // Taking the smaller of the two counts keeps the end iterator below within the headers of a
    // narrow table.
    const std::size_t columns =
        std::min(table.headers.size(), BusinessWizardDataPreview::maximumColumns);
    preview.headers.assign(table.headers.begin(),
                           table.headers.begin() + static_cast<std::ptrdiff_t>(columns));
    const std::size_t rows = std::min(table.rows.size(), BusinessWizardDataPreview::maximumRows);
    for (std::size_t r = 0; r < rows; ++r) {
        std::vector<std::string> cells;
        for (const auto& header : preview.headers) {
            cells.push_back(table.rows[r].text(header));
        }
        preview.rows.push_back(std::move(cells));
    }
    // The four arguments must keep the order of the placeholders: rows shown, all records, columns
    // shown, all columns. A table of 2 records and 3 columns that stays within the limits reads
    // "first 2 of 2 records, first 3 of 3 columns".
    preview.caption = {interfaceKey("Preview: first %@ of %@ records, first %@ of %@ columns"),
                       {std::to_string(rows), count(table.rowCount()), std::to_string(columns),
                        std::to_string(table.headers.size())}};
    return preview;
}

} // namespace orvane::app
