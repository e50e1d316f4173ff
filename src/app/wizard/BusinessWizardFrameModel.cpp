/*
 * Moves the wizard through its steps for two workflows, generating forms from data and recovering
 * data from completed PDFs. Answers are worked out from the session, the template inputs and the
 * view state: canAdvance decides whether a step may be left, while blockingReason and stepState
 * put the same state into words and markers. A new template or task clears what depended on the
 * old one, cancels reading under way and hands large objects to the worker to be freed. Import and
 * review logic live in two step models that this class owns and that work back on it.
 */
#include "app/wizard/BusinessWizardFrameModel.h"

#include "app/common/InterfaceLocalization.h"
#include "app/wizard/BusinessDryRunValidation.h"
#include "app/wizard/BusinessWizardDataStepModel.h"
#include "app/wizard/BusinessWizardReviewModel.h"
#include "core/batch/BatchFormEngine.h"
#include "core/business/BusinessPackageArchive.h"
#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/Uuid.h"

#include <algorithm>
#include <utility>

namespace orvane::app {

namespace {

using Step = BusinessWizardStep;
using Task = BusinessWizardTask;

// Steps are compared by raw value, so the raw values must rise in the order in which the steps are
// walked; advance and back add or subtract one on the same numbers.
int position(Step step)
{
    return static_cast<int>(BusinessWizardSteps::rawValue(step));
}

} // namespace

namespace BusinessWizardStepStates {

std::string_view accessibilityValue(BusinessWizardStepState state)
{
    switch (state) {
    case BusinessWizardStepState::complete:
        return interfaceKey("Completed");
    case BusinessWizardStepState::current:
        return interfaceKey("Current");
    case BusinessWizardStepState::upcoming:
        return interfaceKey("Upcoming");
    case BusinessWizardStepState::blocked:
        return interfaceKey("Blocked");
    case BusinessWizardStepState::warning:
        return interfaceKey("Warning");
    }
    // Reached only for a value outside the enumeration. The switch has no default, which lets a
    // compiler warn when a new state is not handled.
    return "";
}

std::string_view systemImage(BusinessWizardStepState state)
{
    switch (state) {
    case BusinessWizardStepState::complete:
        return "checkmark";
    case BusinessWizardStepState::blocked:
    // Blocked and warning share one symbol, so the accessibility value is what tells them apart in
    // text.
    case BusinessWizardStepState::warning:
        return "exclamationmark";
    case BusinessWizardStepState::current:
    case BusinessWizardStepState::upcoming:
        break;
    }
    return "";
}

} // namespace BusinessWizardStepStates

// Both step models receive this frame while it is still being constructed. Their constructors may
// keep the reference but must not call into the frame yet.
BusinessWizardFrameModel::BusinessWizardFrameModel(BusinessWizardSession& session,
                                                   BusinessWizardHost host, Services services)
    : m_session(session), m_host(std::move(host)), m_services(std::move(services)),
      m_templates(m_services.mappingTemplateFile),
      m_data(std::make_unique<BusinessWizardDataStepModel>(*this)),
      m_review(std::make_unique<BusinessWizardReviewModel>(*this))
{
}

// Defaulted here, where both step models are complete types, because unique_ptr needs the full
// type to delete its object.
BusinessWizardFrameModel::~BusinessWizardFrameModel() = default;

void BusinessWizardFrameModel::setInputs(BusinessWizardInputs inputs)
{
    // Taken before the move below, which overwrites the inputs it is read from.
    const auto before = activeTemplateURL();
    m_inputs = std::move(inputs);
    // Only a different path counts as a new template. New fields or labels for the same path keep
    // the table, the mappings and the dry run.
    if (activeTemplateURL() != before) {
        templateChanged();
    }
    changed();
}

// Call it after the new inputs are in place, because mapTable at the end maps the kept table to
// the current fields. It does not announce the change itself; setInputs does so afterwards.
void BusinessWizardFrameModel::templateChanged()
{
    m_session.mappings.clear();
    m_session.draft.mappings.clear();
    m_session.recoveryURLs.clear();
    m_session.removeRecoveryTemporaryRoots();
    m_session.recoveryCompatibilityMessage.reset();
    m_session.recoveryInputsMatchTemplate = false;
    // exchange empties the session's pointer at once, and the old object goes to the worker, so
    // freeing a large recovery does not hold up the GUI.
    m_services.worker.discard(std::exchange(m_session.recovery, nullptr));
    m_session.recoveryColumnAliases.clear();
    m_session.draft.selectedRecoveryColumns.clear();
    view.resultMessage.reset();
    view.statisticsColumn.clear();
    view.statisticsNumeric = false;
    view.statisticsExpanded = false;
    // An import still reading was started for the old template (F20), and so were the completed
    // PDFs being checked.
    m_data->cancelImport();
    if (laterSteps.cancelRecoveryInputs) {
        laterSteps.cancelRecoveryInputs();
    }
    // The dry run checked the old template's fields: its errors must not hold the new one.
    view.pendingMappingCorrection.reset();
    // Renewing the token also makes the counts kept by dryRunErrorCounts, and any summary made
    // under the old token, stop matching.
    view.validationToken = Uuid::generate();
    m_services.worker.discard(std::exchange(m_session.validationRows, {}));
    m_session.isValidating = false;
    // A table that stays is mapped and checked again, for the new template's fields. A package's
    // table keeps its package, so the line above the table tells again whether the package's own
    // mapping applies: it does only to the template the package was made for.
    if (task() == Task::generate && m_session.table) {
        m_data->mapTable();
    } else {
        m_session.packageContents.reset();
    }
}

// Prefers the fingerprint that came with the inputs. Without one the whole template file is read
// and fingerprinted on each call, so avoid needless calls; no path or a failed read gives no
// fingerprint.
std::optional<std::string> BusinessWizardFrameModel::activeTemplateFingerprint() const
{
    if (m_inputs.templateFingerprint) {
        return m_inputs.templateFingerprint;
    }
    const auto templateURL = activeTemplateURL();
    if (!templateURL) {
        return std::nullopt;
    }
    try {
        return BusinessPackageArchive::templateFingerprint(FileIO::readFile(*templateURL));
    } catch (const Error&) {
        return std::nullopt;
    }
}

// Compares the file as it is now with the fingerprint in the inputs. It has nothing to say without
// that fingerprint or when the file cannot be read, so an empty result does not prove that the
// file is unchanged.
std::optional<std::string> BusinessWizardFrameModel::templateChangedOnDiskSentence() const
{
    const auto templateURL = activeTemplateURL();
    if (!m_inputs.templateFingerprint || !templateURL) {
        return std::nullopt;
    }
    std::string onDisk;
    try {
        onDisk = BusinessPackageArchive::templateFingerprint(FileIO::readFile(*templateURL));
    } catch (const Error&) {
        return std::nullopt;
    }
    if (onDisk == *m_inputs.templateFingerprint) {
        return std::nullopt;
    }
    return BusinessPackageArchive::templateChangedSentence(templateURL->filename().string());
}

// A package names its own template, which outranks the one now open. Otherwise the open template
// is the origin, provided that at least a fingerprint or a form id is known.
std::optional<BatchTableOrigin> BusinessWizardFrameModel::originOfNewTable() const
{
    if (m_session.packageContents) {
        const auto& manifest = m_session.packageContents->manifest;
        return BatchTableOrigin{manifest.templateFingerprint, manifest.formID};
    }
    // A table imported before any template was chosen was made for whichever comes.
    if (!activeTemplateURL()) {
        return std::nullopt;
    }
    BatchTableOrigin origin{activeTemplateFingerprint(), m_inputs.formID};
    if (!origin.templateFingerprint && !origin.formID) {
        return std::nullopt;
    }
    return origin;
}

BatchMappingContext BusinessWizardFrameModel::mappingContext() const
{
    BatchMappingContext context;
    context.formID = m_inputs.formID;
    context.printedLabels = m_inputs.printedLabels;
    context.tableOrigin = m_session.tableOrigin;
    // The fingerprint matters only for comparison with the table's origin, so the possible file
    // read is skipped when there is no origin.
    if (context.tableOrigin) {
        context.templateFingerprint = activeTemplateFingerprint();
    }
    return context;
}

// A DOCX template wins even when a PDF path is set too.
std::optional<std::filesystem::path> BusinessWizardFrameModel::activeTemplateURL() const
{
    if (m_inputs.docxTemplate) {
        return m_inputs.docxTemplate->sourceURL;
    }
    return m_inputs.templateURL;
}

std::vector<VisualFormField> BusinessWizardFrameModel::confirmedVisualFields() const
{
    std::vector<VisualFormField> confirmed;
    std::ranges::copy_if(m_inputs.visualFields, std::back_inserter(confirmed),
                         [](const VisualFormField& field) { return field.isConfirmed; });
    return confirmed;
}

bool BusinessWizardFrameModel::hasUsableTemplate() const
{
    const bool hasDocument = m_inputs.document != nullptr;
    // Recovery reads form fields out of PDFs, so neither visual fields nor a DOCX template is
    // enough for it.
    if (task() == Task::recover) {
        return hasDocument && !m_inputs.fields.empty();
    }
    if (hasDocument && (!m_inputs.fields.empty() || !confirmedVisualFields().empty())) {
        return true;
    }
    return m_inputs.docxTemplate && !m_inputs.docxTemplate->fields.empty();
}

std::int64_t BusinessWizardFrameModel::recordCount() const
{
    if (task() == Task::recover) {
        return static_cast<std::int64_t>(m_session.recoveryURLs.size());
    }
    return m_session.table ? m_session.table->rowCount() : 0;
}

// Counts rows with an error of any kind, including errors on fields the mapping leaves unfilled.
// dataErrorRowCount is the narrower count that holds the data step.
bool BusinessWizardFrameModel::hasValidationErrors() const
{
    return dryRunErrorCounts().errorRows > 0;
}

std::size_t BusinessWizardFrameModel::dataErrorRowCount() const
{
    return static_cast<std::size_t>(dryRunErrorCounts().panel.errorRowCount);
}

std::set<std::string> BusinessWizardFrameModel::mappingErrorFieldIDs() const
{
    return dryRunErrorCounts().mappingErrorFieldIDs;
}

// Returns a reference into the stored counts. A later call may replace them when the rows, the
// token or the mapping have changed, so copy what must outlive that.
const BusinessDryRunValidation::Summary& BusinessWizardFrameModel::dryRunErrorCounts() const
{
    // A dry run's rows arrive once under its token; a new dry run or a cleared table renews it.
    const auto& rows = m_session.validationRows;
    // The set of unfilled fields is part of the key, because a changed mapping sorts the same
    // rows' errors differently. It is worked out on each call, even when the stored counts are
    // still good.
    auto unfilled = m_review->unfilledFieldIDs();
    if (m_countedDryRun && m_countedDryRun->token == view.validationToken &&
        m_countedDryRun->rows == rows.data() && m_countedDryRun->rowCount == rows.size() &&
        m_countedDryRun->counts.unfilledFieldIDs == unfilled) {
        return m_countedDryRun->counts;
    }
    // The worker's reading when it was made for these rows and this mapping, else the rows read.
    const auto* summary = dryRunSummary(unfilled);
    // `unfilled` may be moved from here only because dryRunSummary has already finished with it.
    m_countedDryRun = CountedDryRun{
        view.validationToken, rows.data(), rows.size(),
        summary ? *summary : BusinessDryRunValidation::summarize(rows, std::move(unfilled))};
    return m_countedDryRun->counts;
}

// Gives the worker's summary only if it fits the present token, row count and unfilled fields and
// no check is running. The pointer belongs to the session's summary and must not be kept; null
// tells the caller to count the rows itself.
const BusinessDryRunValidation::Summary*
BusinessWizardFrameModel::dryRunSummary(const std::set<std::string>& unfilledFieldIDs) const
{
    const auto& summary = m_session.validationSummary;
    if (!summary || m_session.isValidating || summary->validationToken != view.validationToken ||
        summary->rowCount != m_session.validationRows.size() ||
        summary->unfilledFieldIDs != unfilledFieldIDs) {
        return nullptr;
    }
    return summary.get();
}

BusinessWizardStepState BusinessWizardFrameModel::stepState(BusinessWizardStep which) const
{
    const Step current = step();
    // Later steps are upcoming whatever their state, so blocked and warning appear only on the
    // current step and those before it.
    if (position(which) > position(current)) {
        return BusinessWizardStepState::upcoming;
    }
    // Blocked is tested before warning, so a review that is not ready shows as blocked even if it
    // also has points for attention. A review with neither falls through to the plain states at
    // the end.
    if (which == Step::review) {
        if (task() == Task::recover && !m_session.recoveryInputsMatchTemplate) {
            return BusinessWizardStepState::blocked;
        }
        if (task() == Task::generate && !m_review->isGenerateReviewReady()) {
            return BusinessWizardStepState::blocked;
        }
        if (!m_review->reviewAttention().empty()) {
            return BusinessWizardStepState::warning;
        }
    }
    if (which == Step::data) {
        const auto has = [this](SpreadsheetDiagnosticSeverity severity) {
            return std::ranges::any_of(m_session.importDiagnostics, [severity](const auto& d) {
                return d.severity == severity;
            });
        };
        // One error outranks any number of warnings.
        if (has(SpreadsheetDiagnosticSeverity::error)) {
            return BusinessWizardStepState::blocked;
        }
        if (has(SpreadsheetDiagnosticSeverity::warning)) {
            return BusinessWizardStepState::warning;
        }
    }
    return which == current ? BusinessWizardStepState::current : BusinessWizardStepState::complete;
}

bool BusinessWizardFrameModel::canAdvance() const
{
    const auto& draft = m_session.draft;
    // The cheap flags come first, so the error rows are not counted while an import or a check is
    // still running.
    if (draft.task == Task::generate && draft.step == Step::data &&
        (m_session.isImporting || m_session.isValidating || dataErrorRowCount() > 0)) {
        return false;
    }
    switch (draft.step) {
    case Step::task:
        return draft.task.has_value();
    case Step::template_:
        return hasUsableTemplate();
    case Step::data:
        // Completed PDFs that failed the template check have nothing to review.
        if (draft.task == Task::recover &&
            (view.isCheckingRecoveryInputs || !m_session.recoveryInputsMatchTemplate)) {
            return false;
        }
        return recordCount() > 0;
    case Step::review:
        if (draft.task == Task::recover) {
            return m_session.recoveryInputsMatchTemplate && !draft.selectedRecoveryColumns.empty();
        }
        return m_review->isGenerateReviewReady();
    // The last step has no condition of its own here; whatever else holds the primary button must
    // come from isPrimaryEnabled.
    case Step::run:
        return true;
    }
    return false;
}

// Must follow canAdvance: the reasons are tested in turn and the first that holds is shown, with a
// general sentence at the end of each step's list. A new condition in canAdvance needs its own
// reason here, or the user reads the general one.
std::optional<BusinessWizardText> BusinessWizardFrameModel::blockingReason() const
{
    if (canAdvance()) {
        return std::nullopt;
    }
    const bool recover = task() == Task::recover;
    const auto plain = [](std::string english) {
        return BusinessWizardText{std::move(english), {}};
    };
    // The count stays apart from the sentence as its argument, so the sentence remains a fixed
    // key; three rows give the argument "3" for the %@.
    const auto errorRows = [](std::size_t count) {
        return BusinessWizardText{
            interfaceKey(
                "Correct the %@ records with data errors, then import the source table again."),
            {std::to_string(count)}};
    };
    switch (step()) {
    case Step::task:
    case Step::run:
        return std::nullopt;
    case Step::template_:
        return recover
                   ? plain(interfaceKey("Choose an AcroForm PDF with interactive fields."))
                   : plain(interfaceKey("Choose a PDF or DOCX template with supported fields."));
    case Step::data:
        if (recover) {
            // A stored compatibility message is more exact than the general request for a PDF, so
            // it goes first.
            if (m_session.recoveryCompatibilityMessage) {
                return plain(*m_session.recoveryCompatibilityMessage);
            }
            return plain(interfaceKey("Select at least one completed PDF."));
        }
        if (m_session.isImporting) {
            return plain(interfaceKey("Importing data..."));
        }
        if (m_session.isValidating) {
            return plain(interfaceKey("Checking imported data before generation."));
        }
        if (const auto errors = dataErrorRowCount(); errors > 0) {
            return errorRows(errors);
        }
        return plain(interfaceKey("Import at least one record."));
    case Step::review: {
        if (recover) {
            if (m_session.draft.selectedRecoveryColumns.empty()) {
                return plain(interfaceKey("Choose at least one recovered column to export."));
            }
            if (m_session.recoveryCompatibilityMessage) {
                return plain(*m_session.recoveryCompatibilityMessage);
            }
            return plain(interfaceKey("Confirm template compatibility."));
        }
        // Puts the separator before each name but the first, so "Name" and "City" become "Name,
        // City".
        const auto join = [](const std::vector<std::string>& names) {
            std::string joined;
            for (const auto& name : names) {
                joined += (joined.empty() ? "" : ", ") + name;
            }
            return joined;
        };
        // Mapping problems come before the checks of the data, since the user can settle them on
        // this very step.
        if (const auto missing = m_review->missingRequiredMappingNames(); !missing.empty()) {
            return BusinessWizardText{interfaceKey("Map required fields: %@."), {join(missing)}};
        }
        if (const auto duplicates = m_review->duplicateSourceColumns(); !duplicates.empty()) {
            return BusinessWizardText{interfaceKey("Use each source column only once: %@."),
                                      {join(duplicates)}};
        }
        if (m_session.isValidating) {
            return plain(interfaceKey("Checking imported data before generation."));
        }
        if (const auto errors = dataErrorRowCount(); errors > 0) {
            return errorRows(errors);
        }
        if (hasValidationErrors()) {
            // Every error is on a field the mapping leaves unfilled: new data would not help.
            return plain(interfaceKey(
                "Choose at least one field to fill and resolve mappings before generating."));
        }
        // A table of exactly 1000 rows does not reach this sentence; 1001 rows do until the
        // summary is confirmed.
        if (m_session.table && m_session.table->rowCount() > 1000 &&
            !m_session.largeBatchConfirmed) {
            return plain(interfaceKey("Confirm the large batch summary before generating."));
        }
        return plain(interfaceKey(
            "Choose at least one field to fill and resolve mappings before generating."));
    }
    }
    return std::nullopt;
}

std::string_view BusinessWizardFrameModel::primaryTitle() const
{
    if (step() != Step::run) {
        return interfaceKey("Next");
    }
    return task() == Task::recover ? interfaceKey("Recover & Export")
                                   : interfaceKey("Generate Package");
}

std::string_view BusinessWizardFrameModel::primaryIdentifier() const
{
    return step() == Step::run ? "business-run-primary" : "business-next";
}

std::string_view BusinessWizardFrameModel::subtitle() const
{
    if (!task()) {
        return interfaceKey("Choose a batch workflow");
    }
    return *task() == Task::recover ? interfaceKey("Recover completed PDF field data")
                                    : interfaceKey("Generate forms from a template and data");
}

// Leaving the data step is the moment when a generate task without mappings gets its first ones.
// Elsewhere the step simply moves on by one, and on the run step the button starts the run
// instead.
void BusinessWizardFrameModel::advance()
{
    if (!isPrimaryEnabled()) {
        return;
    }
    auto& draft = m_session.draft;
    if (draft.step == Step::run) {
        if (laterSteps.run) {
            laterSteps.run();
        }
        return;
    }
    // Mappings already present, such as those restored from a package, are kept as they are.
    if (draft.step == Step::data && draft.task == Task::generate && m_session.table &&
        m_session.mappings.empty()) {
        // A saved mapping has precedence; suggestions are worked out only when none was applied.
        // They follow the same order of sources as the data templates: DOCX, PDF fields, then
        // confirmed visual fields.
        if (!m_review->applySavedMapping()) {
            const auto& headers = m_session.table->headers;
            std::vector<BatchFieldMapping> suggestions;
            if (m_inputs.docxTemplate) {
                suggestions = BatchFormEngine::suggestMappings(
                    std::span<const DocxFormField>(m_inputs.docxTemplate->fields), headers);
            } else if (!m_inputs.fields.empty()) {
                suggestions = BatchFormEngine::suggestMappings(
                    std::span<const PDFFormField>(m_inputs.fields), headers, mappingContext());
            } else {
                const auto visual = confirmedVisualFields();
                suggestions = BatchFormEngine::suggestMappings(
                    std::span<const VisualFormField>(visual), headers);
            }
            m_review->setReviewMappings(suggestions);
            m_session.mappingTemplateMessage.reset();
        }
    }
    // The run step returned above, so there is a following step and the optional can be
    // dereferenced.
    draft.step = *BusinessWizardSteps::fromRawValue(BusinessWizardSteps::rawValue(draft.step) + 1);
    changed();
}

void BusinessWizardFrameModel::back()
{
    auto& draft = m_session.draft;
    if (!isBackEnabled()) {
        return;
    }
    // Relies on isBackEnabled being false on the first step, because the raw value below it would
    // yield an empty optional.
    draft.step = *BusinessWizardSteps::fromRawValue(BusinessWizardSteps::rawValue(draft.step) - 1);
    changed();
}

void BusinessWizardFrameModel::requestTaskChange(BusinessWizardTask newTask)
{
    if (task() == newTask || isWorkflowLocked()) {
        return;
    }
    // With a table, completed PDFs or a usable template at hand, the new task is only noted until
    // it is confirmed or cancelled. With nothing to lose the reset happens at once.
    if (m_session.table || !m_session.recoveryURLs.empty() || hasUsableTemplate()) {
        view.pendingTaskChange = newTask;
        changed();
        return;
    }
    reset(newTask);
}

void BusinessWizardFrameModel::confirmPendingTaskChange()
{
    // The lock is tested again because a run may have started since the question was asked. The
    // local copy of the task stays valid whatever reset does to the view.
    if (const auto pending = view.pendingTaskChange; pending && !isWorkflowLocked()) {
        reset(*pending);
        view.pendingTaskChange.reset();
        changed();
    }
}

void BusinessWizardFrameModel::cancelPendingTaskChange()
{
    view.pendingTaskChange.reset();
    changed();
}

// Does not look at the workflow lock; its callers do that first. The template inputs stay as they
// are here, and the host learns of the new task through its callback.
void BusinessWizardFrameModel::reset(BusinessWizardTask newTask)
{
    m_session.removeRecoveryTemporaryRoots();
    view.statisticsColumn.clear();
    view.statisticsNumeric = false;
    view.statisticsExpanded = false;
    auto& draft = m_session.draft;
    draft.task = newTask;
    draft.step = Step::task;
    draft.inputDataLayout = BusinessDataLayout::multipleRecordsPerFile;
    draft.recoveryOutputLayout = BusinessDataLayout::multipleRecordsPerFile;
    // Runs after the draft has its new task, step and layouts, so whatever it triggers already
    // sees the new workflow.
    m_data->clearImportedData();
    m_session.recoveryURLs.clear();
    m_session.recoveryCompatibilityMessage.reset();
    m_session.recoveryInputsMatchTemplate = false;
    m_services.worker.discard(std::exchange(m_session.recovery, nullptr));
    m_session.recoveryColumnAliases.clear();
    draft.selectedRecoveryColumns.clear();
    view.resultMessage.reset();
    view.completedPackageURL.reset();
    view.didCompleteRun = false;
    m_session.mappingTemplateMessage.reset();
    m_session.largeBatchConfirmed = false;
    view.pendingExport.reset();
    if (laterSteps.cancelRecoveryInputs) {
        laterSteps.cancelRecoveryInputs();
    }
    if (laterSteps.resetRun) {
        laterSteps.resetRun();
    }
    // The callbacks come after the session has been cleared, so a host that reads the state from
    // within them finds no leftovers. Each may be unset and is tested before the call.
    if (m_host.onMappingsChanged) {
        m_host.onMappingsChanged({});
    }
    if (m_host.onTaskChanged) {
        m_host.onTaskChanged(newTask);
    }
    changed();
}

void BusinessWizardFrameModel::startNew()
{
    if (isWorkflowLocked()) {
        return;
    }
    // reset needs some task, so the current one or generate is passed and then removed, which
    // leaves the wizard on its first step with nothing chosen.
    reset(task().value_or(Task::generate));
    m_session.draft.task.reset();
    changed();
}

// There is one slot for the alert, so a new sentence replaces one not yet dismissed.
void BusinessWizardFrameModel::showError(std::string sentence)
{
    view.errorMessage = std::move(sentence);
    changed();
}

void BusinessWizardFrameModel::dismissError()
{
    view.errorMessage.reset();
    changed();
}

} // namespace orvane::app
