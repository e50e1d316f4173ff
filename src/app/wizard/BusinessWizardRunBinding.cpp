/*
 * Joins the wizard's view and frame model to the run, the dry run and the check of completed PDFs.
 * Results travel one way: signals and callbacks write into the frame's view state or session and
 * call its changed(). Requests travel the other way, through the hooks placed in the frame's
 * laterSteps, which end in request(), refreshValidation() or chooseRecoveryPDFs(). A subscription
 * to the session leads to schedulePanels, which paces the redrawing of the validation panels. A
 * token shared with the frame decides whether a dry run's result is still wanted.
 */
#include "app/wizard/BusinessWizardRunBinding.h"

#include "app/common/ApplicationEvents.h"
#include "app/common/InterfaceText.h"
#include "app/common/QtConversions.h"
#include "app/common/WindowPanels.h"
#include "app/wizard/BusinessBatchHelpSheet.h"
#include "app/wizard/BusinessDryRunPanels.h"
#include "app/wizard/BusinessRecoveryInputsFlow.h"
#include "app/wizard/BusinessRecoveryReview.h"
#include "app/wizard/BusinessRecoveryReviewPanel.h"
#include "app/wizard/BusinessWizardReviewModel.h"
#include "app/wizard/BusinessWizardRunStep.h"
#include "app/wizard/BusinessWizardView.h"
#include "core/common/FileIO.h"
#include "core/common/Uuid.h"

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <system_error>
#include <utility>

namespace orvane::app {

using namespace BusinessWizardWidgets;

namespace {

// Step 5: the run step's content under the frame's header and above its footer.
class BusinessWizardRunPage final : public BusinessWizardPage {
  public:
    // Running again comes in as a callback because the request is put together by the binding,
    // which this page does not know. Starting anew needs only the frame.
    BusinessWizardRunPage(BusinessWizardRunController& run, BusinessWizardFrameModel& frame,
                          std::function<void()> runAgain)
        : m_frame(frame)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        m_step = new BusinessWizardRunStep(run, this);
        column->addWidget(m_step);
        connect(m_step, &BusinessWizardRunStep::runAgainRequested, this, std::move(runAgain));
        connect(m_step, &BusinessWizardRunStep::startNewRequested, this,
                [this] { m_frame.startNew(); });
    }

    // Passes on only what the frame knows, the task and the output lock. The step was given the
    // run controller itself at construction.
    void refresh() override
    {
        m_step->setTask(m_frame.task());
        const auto& lock = m_frame.inputs().outputLockMessage;
        // An absent message is passed on as nullopt, so a lock that has been lifted also
        // disappears from the step.
        m_step->setOutputLockMessage(lock ? std::optional(toQString(*lock)) : std::nullopt);
    }

  private:
    BusinessWizardFrameModel& m_frame;
    BusinessWizardRunStep* m_step = nullptr;
};

// Step 4 of the recover task: the review title over the recovered columns.
class BusinessWizardRecoveryReviewPage final : public BusinessWizardPage {
  public:
    // `panel` is an output: the constructor stores the new panel in the caller's pointer, through
    // which the binding later resets the statistics and reads the byte order mark choice.
    BusinessWizardRecoveryReviewPage(BusinessWizardFrameModel& frame,
                                     BusinessRecoveryReviewPanel*& panel)
        : m_frame(frame)
    {
        auto* column =
            pageColumn(this, QStringLiteral("business-recovery-review-step"), 12, m_title);
        m_panel = new BusinessRecoveryReviewPanel(this);
        panel = m_panel;
        column->addWidget(m_panel);
        column->addStretch(1);
        // The three handlers below write the user's edits straight into the session's fields, so
        // each must call changed() itself for the rest of the wizard to follow.
        connect(m_panel, &BusinessRecoveryReviewPanel::columnSelectionChanged, this,
                [this](const QString& name, bool selected) {
                    auto& draft = m_frame.session().draft;
                    BusinessRecoveryReview::setColumnSelected(draft.selectedRecoveryColumns,
                                                              toStdString(name), selected);
                    m_frame.changed();
                });
        connect(m_panel, &BusinessRecoveryReviewPanel::columnAliasChanged, this,
                [this](const QString& name, const QString& alias) {
                    BusinessRecoveryReview::setColumnAlias(m_frame.session().recoveryColumnAliases,
                                                           toStdString(name), toStdString(alias));
                    m_frame.changed();
                });
        connect(m_panel, &BusinessRecoveryReviewPanel::layoutChanged, this,
                [this](BusinessDataLayout layout) {
                    m_frame.session().draft.recoveryOutputLayout = layout;
                    m_frame.changed();
                });
    }

    // Builds the whole content from the session each time instead of tracking single changes, so
    // the panel shows the session's values whichever part of it changed.
    void refresh() override
    {
        const auto& session = m_frame.session();
        m_title->setText(interfaceText("Review"));
        BusinessRecoveryReviewContent content;
        content.pdfCount = static_cast<std::int64_t>(session.recoveryURLs.size());
        content.matchesTemplate = session.recoveryInputsMatchTemplate;
        // Before any PDF has been checked there is no message, and the prompt to select one stands
        // in for it.
        content.compatibilityMessage = session.recoveryCompatibilityMessage.value_or(
            toStdString(interfaceLocalized(QStringLiteral("Select at least one completed PDF."))));
        content.recovery = session.recovery;
        content.selectedColumns = session.draft.selectedRecoveryColumns;
        content.aliases = session.recoveryColumnAliases;
        content.layout = session.draft.recoveryOutputLayout;
        m_panel->display(content);
    }

  private:
    BusinessWizardFrameModel& m_frame;
    QLabel* m_title = nullptr;
    BusinessRecoveryReviewPanel* m_panel = nullptr;
};

void removeFolders(const std::vector<std::filesystem::path>& folders)
{
    for (const auto& folder : folders) {
        FileIO::removeFolderQuietly(folder);
    }
}

} // namespace

// The order matters towards the end: the panels and pages must exist before the hooks, the
// subscription and the first drawing use them. The view is the parent, so the binding is destroyed
// along with it at the latest.
BusinessWizardRunBinding::BusinessWizardRunBinding(
    BusinessWizardView& view, std::shared_ptr<WebsiteExportRecoveryStore> store,
    const FormOutputWriting& writer)
    : QObject(&view), m_view(view), m_frame(view.model())
{
    // The run.
    m_run = new BusinessWizardRunController(std::move(store), writer, this);
    m_run->setChooseFolder([this](const QString& message,
                                  BusinessWizardRunController::Chosen done) {
        m_view.panels().chooseToOpen(
            m_view.window(), {message, {}, true, QStringLiteral("business-output-folder-panel")},
            std::move(done));
    });
    auto& model = m_run->model();
    // This and the next callback look up the host's function when the event comes instead of
    // copying it now, so a function the host sets later is still reached.
    model.onRunStateChanged = [this](bool running) {
        if (m_frame.host().onRunStateChanged) {
            m_frame.host().onRunStateChanged(running);
        }
    };
    model.onPackageCompleted = [this](const std::filesystem::path& package) {
        if (m_frame.host().onPackageCompleted) {
            m_frame.host().onPackageCompleted(package);
        }
    };
    model.onRunSucceeded = [this](const std::shared_ptr<const BatchRecoveryResult>& recovery) {
        // The exchange puts the new data in place first and hands the old data to the worker. A
        // generation run brings null, which clears an earlier recovery.
        m_frame.worker().discard(std::exchange(m_frame.session().recovery, recovery));
    };
    // Every change of the run's state is copied into the frame, which the other pages read.
    connect(m_run, &BusinessWizardRunController::changed, this, [this] { adoptRunState(); });
    connect(&ApplicationEvents::shared(), &ApplicationEvents::businessRunCancelRequested, this,
            [this] {
                // Set before the cancel, so it already holds when the cancelled run raises its
                // sentence. With nothing running it stays false, and later errors are still shown.
                m_cancelledByQuit = m_run->state().isRunning;
                m_run->model().cancelRun();
            });
    connect(m_run, &BusinessWizardRunController::errorRaised, this, [this](const QString& message) {
        // A cancelled run ends with an error sentence like a failed one. It is held back when the
        // cancel came through ApplicationEvents; a cancel made in the wizard is still reported.
        if (!m_cancelledByQuit) {
            m_frame.showError(toStdString(message));
        }
    });

    // The dry run, on a worker (large tables never freeze the window).
    m_dryRun = std::make_unique<BusinessDryRunScheduler>(m_frame.worker().backgroundPoster(),
                                                         m_frame.worker().mainPoster());
    m_dryRun->onUpdate = [this](bool isValidating, std::vector<BatchRowResult> rows,
                                BusinessDryRunValidation::Summary summary) {
        // Clearing the imported data renews the frame's token and empties the rows itself.
        if (m_frame.view.validationToken != m_dryRunToken) {
            return;
        }
        auto& session = m_frame.session();
        session.isValidating = isValidating;
        // While a dry run is under way only the flag changes; the earlier rows and summary stay in
        // the session until the final update replaces them together.
        if (!isValidating) {
            // The rows replaced are freed off the GUI thread.
            m_frame.worker().discard(std::exchange(session.validationRows, std::move(rows)));
            // Stamped before the summary becomes const, so that it carries the token of the dry
            // run it came from.
            summary.validationToken = m_dryRunToken;
            session.validationSummary =
                std::make_shared<const BusinessDryRunValidation::Summary>(std::move(summary));
        }
        m_frame.changed();
    };
    // Two displays of one dry run, the full panel in the data step and a status line in the review
    // step. refreshPanels feeds both.
    m_dataValidation = new BusinessDryRunPanel(&m_view);
    m_view.dataValidationSlot()->addWidget(m_dataValidation);
    m_reviewValidation = new BusinessDryRunReviewStatus(&m_view);
    m_view.reviewValidationSlot()->addWidget(m_reviewValidation);

    // The completed PDFs of the recover task.
    m_recoveryInputs = new BusinessRecoveryInputsFlow(m_frame.worker(), this);
    connect(m_recoveryInputs, &BusinessRecoveryInputsFlow::busyChanged, this, [this](bool busy) {
        // The counts go back to zero when a check begins and when it ends, so a new check never
        // opens with the numbers of the last one.
        m_frame.view.isCheckingRecoveryInputs = busy;
        m_frame.view.recoveryCheckCompleted = 0;
        m_frame.view.recoveryCheckTotal = 0;
        m_frame.changed();
    });
    connect(m_recoveryInputs, &BusinessRecoveryInputsFlow::progressed, this,
            [this](qint64 done, qint64 total) {
                m_frame.view.recoveryCheckCompleted = done;
                m_frame.view.recoveryCheckTotal = total;
                m_frame.changed();
            });
    // The choice arrives as one finished result; until then the session keeps its earlier PDFs.
    connect(m_recoveryInputs, &BusinessRecoveryInputsFlow::chosen, this,
            [this](const BusinessRecoveryChoice& choice) { adoptRecoveryChoice(choice); });
    connect(m_recoveryInputs, &BusinessRecoveryInputsFlow::failed, this,
            [this](const QString& message) { m_frame.showError(toStdString(message)); });

    // Pages.
    m_view.setStepPage(BusinessWizardStep::run, std::nullopt,
                       new BusinessWizardRunPage(*m_run, m_frame, [this] {
                           // Cleared before each start, or the errors of the new run would be held
                           // back after an earlier cancel.
                           m_cancelledByQuit = false;
                           m_run->runAgain(request());
                       }));
    // Constructing this page also fills m_recoveryReview, which adoptRecoveryChoice and the
    // snapshot use without testing it.
    m_view.setStepPage(BusinessWizardStep::review, BusinessWizardTask::recover,
                       new BusinessWizardRecoveryReviewPage(m_frame, m_recoveryReview));

    // These lambdas hold a plain `this`, which is why the destructor has to empty them.
    auto& hooks = m_frame.laterSteps;
    hooks.run = [this] {
        m_cancelledByQuit = false;
        m_run->run(request());
    };
    hooks.refreshValidation = [this] { refreshValidation(); };
    hooks.reloadRecoverableExports = [this] { m_run->model().reloadRecoverableExports(); };
    hooks.resumePreparedExport = [this](const WebsiteRecoverableExport& record) {
        m_run->resumePreparedExport(record);
    };
    hooks.chooseRecoveryPDFs = [this] { chooseRecoveryPDFs(); };
    hooks.cancelRecoveryInputs = [this] {
        // Set before the cancel, because a check that has just finished may still deliver its
        // choice; adoptRecoveryChoice then sees the flag and drops it.
        m_recoveryCancelled = true;
        m_recoveryInputs->cancel();
    };
    hooks.resetRun = [this] { m_run->model().reset(); };

    m_subscription = m_frame.session().subscribe([this] { schedulePanels(); });
    m_view.installEventFilter(this);
    // The first listing, so packages prepared earlier can be offered before any run has been
    // started here.
    m_run->model().reloadRecoverableExports();
    // Drawn directly rather than through the pacing, so the panels have their content from the
    // beginning.
    refreshPanels();
}

BusinessWizardRunBinding::~BusinessWizardRunBinding()
{
    // The subscription goes first, so no change of the session can schedule a drawing on a binding
    // that is being taken down. Empty hooks then keep the frame from calling into it.
    m_subscription.reset();
    auto& hooks = m_frame.laterSteps;
    hooks = BusinessWizardLaterSteps{};
}

bool BusinessWizardRunBinding::eventFilter(QObject* watched, QEvent* event)
{
    // Packages staged by another window or expired meanwhile: the list is read each time the
    // wizard is shown.
    if (watched == &m_view && event->type() == QEvent::Show && !m_run->state().isRunning) {
        m_run->model().reloadRecoverableExports();
    }
    return QObject::eventFilter(watched, event);
}

// The flags are read now, while the template check and the snapshot are handed over as functions,
// so their values are those of the moment they are called. Both hold the binding through a
// QPointer, as it may be gone by then.
BusinessWizardRunRequest BusinessWizardRunBinding::request()
{
    const auto& inputs = m_frame.inputs();
    BusinessWizardRunRequest request;
    request.task = m_frame.task();
    // A PDF without form fields does not count here, so it cannot start a recovery.
    request.hasPDFTemplateWithFields = inputs.document != nullptr && !inputs.fields.empty();
    request.hasUsableTemplate = m_frame.hasUsableTemplate();
    request.isGenerateReviewReady = m_frame.review().isGenerateReviewReady();
    request.forcedOutputDirectory = inputs.forcedOutputDirectory;
    request.validateBeforeRun = m_frame.host().onValidateBeforeRun;
    request.templateChangedOnDisk = [self = QPointer<BusinessWizardRunBinding>(this)] {
        return self ? self->m_frame.templateChangedOnDiskSentence() : std::nullopt;
    };
    request.snapshot = [self = QPointer<BusinessWizardRunBinding>(this)] {
        BusinessWizardRunSnapshot snapshot;
        // Without the binding there is nothing to read, and the caller receives a snapshot with
        // default values.
        if (!self) {
            return snapshot;
        }
        const auto& frame = self->m_frame;
        const auto& in = frame.inputs();
        const auto& session = frame.session();
        if (in.document) {
            try {
                // An unmodified document hands out the bytes it was opened from; only a modified
                // one is serialized again. If either throws, templateBytes stays empty.
                snapshot.templateBytes =
                    in.document->isModified() ? in.document->serialize() : in.document->bytes();
            } catch (const std::exception&) {
                // The run then says the template could not be opened.
            }
        }
        snapshot.confirmedVisualFields = frame.confirmedVisualFields();
        // The template's own fields win: with none and 3 confirmed visual fields this is true,
        // with 5 of its own and the same 3 it is false.
        snapshot.useVisualFields = in.fields.empty() && !snapshot.confirmedVisualFields.empty();
        snapshot.mappings = session.mappings;
        snapshot.formID = in.formID;
        snapshot.curatedCatalogue = in.curatedCatalogue;
        snapshot.docxTemplate = in.docxTemplate;
        // Shared, not copied: the table is never changed in place.
        snapshot.table = session.table;
        snapshot.recoveryURLs = session.recoveryURLs;
        // For a DOCX template these lists stay empty, and the template travels in docxTemplate
        // instead.
        if (!in.docxTemplate) {
            snapshot.fields = in.fields;
            snapshot.widgets = in.widgets;
        }
        if (session.recovery) {
            // Walks the recovery's columns rather than the selection, which keeps the data's order
            // and skips selected names the recovery does not have. With columns Name, City, Date
            // and a selection of Date and Name, the result is Name, Date.
            for (const auto& column : session.recovery->columns) {
                if (session.draft.selectedRecoveryColumns.contains(column)) {
                    snapshot.selectedColumns.push_back(column);
                }
            }
        }
        snapshot.displayNames = session.recoveryColumnAliases;
        const auto templateURL = frame.activeTemplateURL();
        // The bytes the run fills, never a file put in the template's place since.
        snapshot.templateFingerprint =
            frame.activeTemplateFingerprint().value_or(std::string("sha256:unknown"));
        // A template without a path still needs a name in the package, so a fixed one is used.
        snapshot.templateFileName =
            templateURL ? templateURL->filename().string() : std::string("template.pdf");
        snapshot.inputDataLayout = session.draft.inputDataLayout;
        snapshot.recoveryOutputLayout = session.draft.recoveryOutputLayout;
        // This choice is held by the panel and not by the session. Reading a widget ties the
        // making of the snapshot to the GUI thread.
        snapshot.includeRecoveryUTF8BOM = self->m_recoveryReview->includeUTF8BOM();
        snapshot.packageExtensions = in.packageExtensions;
        return snapshot;
    };
    return request;
}

// Gives nothing for the recover task or before a table is imported. refreshValidation passes that
// on too, so the scheduler also learns that there is no longer anything to check.
std::optional<BusinessDryRunInput> BusinessWizardRunBinding::dryRunInput() const
{
    const auto& session = m_frame.session();
    if (m_frame.task() != BusinessWizardTask::generate || !session.table) {
        return std::nullopt;
    }
    const auto& in = m_frame.inputs();
    BusinessDryRunInput input;
    input.table = session.table;
    input.mappings = session.mappings;
    input.fields = in.fields;
    input.formID = in.formID;
    // Bytes are taken from a PDF template only; a DOCX template contributes its list of fields
    // below. The shared pointer stays null if the document cannot be read, and the rest of the
    // input is still filled.
    if (in.document && !in.docxTemplate) {
        try {
            input.templateBytes = std::make_shared<const std::string>(
                in.document->isModified() ? in.document->serialize() : in.document->bytes());
        } catch (const std::exception&) {
            // Checked without measuring the values in their boxes.
        }
    }
    if (in.docxTemplate) {
        input.docxFields = in.docxTemplate->fields;
    }
    // The same rule as in the run's snapshot, so the dry run judges the batch by the fields the
    // run will fill.
    input.visualFieldsOnly = in.fields.empty() && !m_frame.confirmedVisualFields().empty();
    input.unfilledFieldIDs = m_frame.review().unfilledFieldIDs();
    return input;
}

void BusinessWizardRunBinding::refreshValidation()
{
    // Both copies of the token must be in place before the refresh, because an update that finds
    // them different is thrown away. It is renewed even when there is no input, so the change is
    // visible to refreshPanels.
    m_dryRunToken = Uuid::generate();
    m_frame.view.validationToken = m_dryRunToken;
    m_dryRun->refresh(dryRunInput());
}

// Copies the run's state field by field and notifies once at the end. The error sentence is left
// out, as it arrives through errorRaised and is shown once instead of being kept in the view.
void BusinessWizardRunBinding::adoptRunState()
{
    const auto& state = m_run->state();
    auto& view = m_frame.view;
    view.isRunning = state.isRunning;
    view.isCancelling = state.isCancelling;
    view.runPhase = state.runPhase;
    view.runCompleted = state.runCompleted;
    view.runTotal = state.runTotal;
    view.resultMessage = state.resultMessage;
    view.completedPackageURL = state.completedPackageURL;
    view.didCompleteRun = state.didCompleteRun;
    view.recoverableExports = state.recoverableExports;
    view.pendingExport = state.pendingExport;
    m_frame.changed();
}

void BusinessWizardRunBinding::chooseRecoveryPDFs()
{
    // A second choice during a check is ignored; the running check has to end or be cancelled
    // first.
    if (m_recoveryInputs->isBusy()) {
        return;
    }
    const QString message =
        interfaceText("Select completed PDFs, a PDF folder, or a ZIP containing PDFs");
    // The file chooser answers later, when the binding may already be gone. The menu actions have
    // `this` as their context and end with it, but the chooser's callbacks do not, so they test
    // this pointer.
    QPointer<BusinessWizardRunBinding> self(this);
    // A file chooser cannot offer files and folders at once here: two actions instead.
    auto* menu = new QMenu(&m_view);
    menu->setObjectName(QStringLiteral("business-recovery-input-menu"));
    // The menu is opened without waiting for it, so it has to delete itself once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(interfaceText("Choose Files…"), this, [this, self, message] {
        m_view.panels().chooseFilesToOpen(m_view.window(),
                                          {message,
                                           {interfaceText("PDF documents and ZIP archives") +
                                                QStringLiteral(" (*.pdf *.PDF *.zip *.ZIP)"),
                                            interfaceText("All files") + QStringLiteral(" (*)")},
                                           false,
                                           QStringLiteral("business-recovery-panel")},
                                          [self](std::vector<std::filesystem::path> files) {
                                              // An empty list means that nothing was chosen, and
                                              // the session's present PDFs are left alone.
                                              if (self && !files.empty()) {
                                                  self->checkRecoveryInputs(std::move(files));
                                              }
                                          });
    });
    menu->addAction(interfaceText("Choose Folder…"), this, [this, self, message] {
        m_view.panels().chooseToOpen(m_view.window(),
                                     {message, {}, true, QStringLiteral("business-recovery-panel")},
                                     [self](std::optional<std::filesystem::path> folder) {
                                         if (self && folder) {
                                             // A folder goes through the same check as files, as a
                                             // list with one entry.
                                             self->checkRecoveryInputs({*folder});
                                         }
                                     });
    });
    // Under the visible "Select Completed PDFs" button.
    QWidget* anchor = nullptr;
    // More than one button can carry this name, so visibility decides. If several are visible, the
    // last one found is used.
    for (auto* button : m_view.findChildren<QPushButton*>(QStringLiteral("business-import-data"))) {
        if (button->isVisible()) {
            anchor = button;
        }
    }
    // The menu's corner goes to the button's lower left: for a button 32 high, the point (0, 32)
    // mapped to the screen. With no visible button it opens at the middle of the view.
    const QPoint at = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height()))
                             : m_view.mapToGlobal(m_view.rect().center());
    menu->popup(at);
}

void BusinessWizardRunBinding::checkRecoveryInputs(std::vector<std::filesystem::path> chosen)
{
    const auto& in = m_frame.inputs();
    // Cleared for each new check, or the cancel of an earlier one would throw this one's result
    // away.
    m_recoveryCancelled = false;
    // The fields, form ID and catalogue of the present template go along, since the check has to
    // say whether the PDFs match it.
    m_recoveryInputs->choose(std::move(chosen), in.fields, in.formID, in.curatedCatalogue,
                             m_frame.temporaryFolder());
}

// Replaces the session's recovery inputs as a whole. The PDFs and the message are adopted in all
// cases; the recovered data is adopted only if the files match the template and the preview
// succeeded.
void BusinessWizardRunBinding::adoptRecoveryChoice(const BusinessRecoveryChoice& choice)
{
    // Finished just before a reset or a new template asked it to stop.
    if (m_recoveryCancelled) {
        // The session never took over these folders, so nothing else would remove them.
        removeFolders(choice.temporaryRoots);
        return;
    }
    auto& session = m_frame.session();
    auto& view = m_frame.view;
    // The statistics describe a column of the data being replaced, so both the panel and the
    // frame's view state forget them.
    m_recoveryReview->resetStatistics();
    view.statisticsColumn.clear();
    view.statisticsNumeric = false;
    view.statisticsExpanded = false;
    // Must run before the new roots are assigned below. Afterwards the old paths would be lost and
    // the folders of the new PDFs would be removed in their place.
    session.removeRecoveryTemporaryRoots();
    session.recoveryURLs = choice.pdfURLs;
    session.recoveryTemporaryRoots = choice.temporaryRoots;
    session.recoveryCompatibilityMessage = toStdString(choice.compatibilityMessage);
    session.recoveryInputsMatchTemplate = choice.matchesTemplate;
    // Columns, aliases and selection all belong to recovered data, so none may remain for files
    // that do not fit the template.
    if (!choice.matchesTemplate) {
        m_frame.worker().discard(std::exchange(session.recovery, nullptr));
        session.recoveryColumnAliases.clear();
        session.draft.selectedRecoveryColumns.clear();
    } else if (choice.previewError) {
        // The files fit but could not be previewed: they stay listed in the session, while the old
        // data and selection go, so that they are not taken for the content of the new files.
        m_frame.worker().discard(std::exchange(session.recovery, nullptr));
        session.draft.selectedRecoveryColumns.clear();
        m_frame.showError(choice.previewError->toStdString());
    } else {
        session.recovery = choice.recovery;
        session.recoveryColumnAliases.clear();
        session.draft.selectedRecoveryColumns.clear();
        // All columns start out selected, and the user takes away what is not wanted. Without
        // recovered data the selection stays empty.
        if (choice.recovery) {
            session.draft.selectedRecoveryColumns.insert(choice.recovery->columns.begin(),
                                                         choice.recovery->columns.end());
        }
    }
    m_frame.changed();
}

void BusinessWizardRunBinding::schedulePanels()
{
    // Many changes in one turn make one drawing, spaced while progress is reported.
    m_panelsPace.schedule(m_frame.isReportingProgress());
}

void BusinessWizardRunBinding::refreshPanels()
{
    const auto& session = m_frame.session();
    // The status line has nothing to tell before a table is imported.
    m_reviewValidation->setVisible(session.table != nullptr);
    // Reading every record's result is done again only when the dry run or the mapping changed,
    // not for each progress report of a run.
    ShownValidation shown{m_frame.view.validationToken,
                          session.isValidating,
                          session.validationRows.data(),
                          session.validationRows.size(),
                          session.table ? session.table->rowCount() : 0,
                          m_frame.review().unfilledFieldIDs()};
    // Compares the token, the flag, the address and size of the row list, the table's row count
    // and the unfilled fields, never the rows themselves. When a run's progress goes from 10 to 11
    // of 200, all of these are equal and the block is skipped.
    if (shown != m_shownValidation) {
        // The data step tells of the data's own errors; the mapping's wait in the review step.
        const auto* summary = m_frame.dryRunSummary(shown.unfilledFieldIDs);
        // A finished dry run brings its panel ready made in the summary. While one is under way,
        // or when no summary is returned, the panel is worked out from the rows.
        const auto panel =
            summary && !session.isValidating
                ? summary->panel
                : BusinessDryRunValidation::panel(session.isValidating, session.validationRows,
                                                  shown.unfilledFieldIDs);
        m_dataValidation->display(panel);
        // Derived from the panel just shown, so the review step and the data step cannot tell
        // different results.
        m_reviewValidation->display(
            BusinessDryRunValidation::reviewStatus(panel, shown.tableRowCount));
        // Moved only at the end, because the displays above still read from `shown`.
        m_shownValidation = std::move(shown);
    }

    // The flag stays set while the sheet is open and this method runs again on later changes; the
    // test of m_helpSheet keeps it from opening a second sheet.
    if (m_frame.view.showingBatchHelp && !m_helpSheet) {
        m_helpSheet = new BusinessBatchHelpSheet(&m_view);
        m_helpSheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_helpSheet, &QDialog::finished, this, [this](int) {
            // Cleared however the sheet was closed, or the next drawing would open it again.
            m_frame.view.showingBatchHelp = false;
            m_frame.changed();
        });
        m_helpSheet->open();
    }
}

} // namespace orvane::app
