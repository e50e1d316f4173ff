/*
 * Turns the signals of four flow objects into sheets, alerts and a progress dialog over one
 * window, and turns the user's answers back into calls on those flows. A flow signals that it has
 * something to show, a present method builds the dialog from the flow's current state, and the
 * pressed button leads back to the flow. Alerts answer with a button index or with none, so the
 * order in which buttons are added decides what an answer means. The review sheet and the progress
 * dialog are tracked in guarded pointers, because both are deleted later by the event loop.
 */
#include "app/workspace/PersonalWorkspaceFlows.h"

#include <QProgressDialog>
#include <QWidget>

#include <vector>

#include "app/common/InterfaceLocalization.h"
#include "app/profiles/FormProfileStoreBridge.h"
#include "app/profiles/ProfileManagerSheet.h"
#include "app/workspace/ExportReviewSheet.h"
#include "app/workspace/FormWorkspaceStoreBridge.h"
#include "core/profiles/FormProfileStore.h"
#include "core/workspace/FormWorkspaceStore.h"

namespace orvane::app {

// The window becomes the QObject parent, so it deletes this object with itself. The flows take
// references to the stores behind the bridges and to the caller's services, and the connections
// below use this object as their context, so they end with it.
PersonalWorkspaceFlows::PersonalWorkspaceFlows(FormWorkspaceStoreBridge& workspace,
                                               FormProfileStoreBridge& profiles, Services services,
                                               QWidget* window, ErrorPresenter showError)
    : QObject(window), m_workspace(workspace), m_profiles(profiles), m_window(window),
      m_panels(services.panels), m_exports(workspace.store(), services.panels, services.writer),
      m_review(workspace.store()), m_profileApply(workspace.store(), profiles.store()),
      m_import(workspace.store(), services.panels)
{
    m_exports.setPanelParent(window);
    m_import.setPanelParent(window);
    connect(&m_exports, &ExportFlow::errorRaised, this, showError);
    connect(&m_review, &ValidationReviewFlow::errorRaised, this, showError);
    connect(&m_profileApply, &ProfileApplyFlow::errorRaised, this, showError);
    connect(&m_import, &FieldDataImportFlow::errorRaised, this, showError);
    connect(&m_exports, &ExportFlow::exportReviewShown, this,
            &PersonalWorkspaceFlows::presentExportReview);
    // The sheet's own signals lead into ExportFlow, so this may run while the sheet is still
    // emitting. Hiding it takes it off the screen at once, and deleteLater lets that emission
    // return before the object goes.
    connect(&m_exports, &ExportFlow::exportReviewClosed, this, [this] {
        if (m_reviewSheet) {
            m_reviewSheet->hide();
            m_reviewSheet->deleteLater();
        }
    });
    connect(&m_review, &ValidationReviewFlow::validationResultShown, this,
            &PersonalWorkspaceFlows::presentValidationResult);
    connect(&m_profileApply, &ProfileApplyFlow::confirmationShown, this,
            &PersonalWorkspaceFlows::presentProfileConfirmation);
    connect(&m_import, &FieldDataImportFlow::reviewShown, this,
            &PersonalWorkspaceFlows::presentImportReview);
    connect(&m_exports, &ExportFlow::exportStarted, this,
            &PersonalWorkspaceFlows::presentExportProgress);
    connect(&m_exports, &ExportFlow::exportFinished, this,
            &PersonalWorkspaceFlows::closeExportProgress);
}

PersonalWorkspaceFlows::~PersonalWorkspaceFlows() = default;

void PersonalWorkspaceFlows::presentExportReview()
{
    // A sheet from an earlier review can still be waiting for its deletion here. The pointer moves
    // on to the new one, so one sheet at a time counts as current.
    if (m_reviewSheet) {
        m_reviewSheet->deleteLater();
    }
    auto* sheet = new ExportReviewSheet(m_window);
    m_reviewSheet = sheet;
    sheet->setContent(m_exports.exportReviewContent());
    connect(sheet, &ExportReviewSheet::cancelRequested, &m_exports,
            &ExportFlow::cancelExportReview);
    connect(sheet, &ExportReviewSheet::continueRequested, &m_exports,
            &ExportFlow::continueExportReview);
    connect(sheet, &ExportReviewSheet::fieldSelected, &m_exports, &ExportFlow::locateField);
    // The issue list follows the store while the sheet is open.
    connect(&m_workspace, &PersonalFormSource::changed, sheet,
            [this, sheet](FormWorkspaceChanges changes) {
                // An empty set means that anything may have changed, so it refreshes too. The
                // pointer comparison stops a replaced sheet, which lives until the event loop
                // deletes it, from being filled with the newer review's content. With the sheet as
                // context the connection ends when it is destroyed.
                if ((changes.isEmpty() || changes.contains(FormWorkspaceChange::issues)) &&
                    m_reviewSheet == sheet && m_exports.isShowingExportReviewSheet()) {
                    sheet->setContent(m_exports.exportReviewContent());
                }
            });
    sheet->open();
}

void PersonalWorkspaceFlows::presentExportProgress()
{
    // A dialog left from an earlier start is taken down first, otherwise the pointer would lose
    // track of it and nothing would close it.
    closeExportProgress();
    // Window-modal, so that no edit lands in the form while its copy is drawn, yet the window
    // keeps drawing and answering.
    auto* progress =
        new QProgressDialog(interfaceLocalized(QStringLiteral("Exporting flattened PDF...")),
                            interfaceLocalized(QStringLiteral("Cancel")), 0, 0, m_window);
    progress->setObjectName(QStringLiteral("export-progress"));
    progress->setWindowModality(Qt::WindowModal);
    // Zero drops the delay after which QProgressDialog would normally appear.
    progress->setMinimumDuration(0);
    // The dialog must not reset or hide itself on reaching its maximum; exportFinished is what
    // takes it down.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    connect(progress, &QProgressDialog::canceled, &m_exports, &ExportFlow::cancelExport);
    m_exportProgress = progress;
    progress->show();
}

void PersonalWorkspaceFlows::closeExportProgress()
{
    if (m_exportProgress) {
        // Cut off before hiding, because the dialog lives on until the event loop deletes it and
        // must not cancel an export from then on.
        m_exportProgress->disconnect(&m_exports);
        m_exportProgress->hide();
        m_exportProgress->deleteLater();
        // Cleared at once instead of when the deletion happens, so a second call finds nothing to
        // do.
        m_exportProgress = nullptr;
    }
}

void PersonalWorkspaceFlows::presentValidationResult()
{
    const auto alert = WindowPanels::Alert::notice(
        WindowPanels::Alert::Kind::information,
        interfaceLocalized(QStringLiteral("Validation Results")),
        m_review.validationResultMessage(), QStringLiteral("validationResultsAlert"));
    // Whatever the answer, even no button, the result is dismissed. The guarded pointer covers an
    // answer that arrives after this object is gone.
    m_panels.ask(m_window, alert, [self = QPointer(this)](std::optional<std::size_t>) {
        if (self) {
            self->m_review.dismissValidationResult();
        }
    });
}

void PersonalWorkspaceFlows::presentProfileConfirmation()
{
    using Choice = ProfileApplyFlow::Choice;
    WindowPanels::Alert alert;
    alert.kind = WindowPanels::Alert::Kind::question;
    alert.title = interfaceLocalized(QStringLiteral("Load profile values?"));
    alert.message = m_profileApply.confirmationMessage();
    alert.objectName = QStringLiteral("profileApplyAlert");
    std::vector<Choice> choices;
    // Sensitive values need an explicit click; Return applies only the safe ones.
    const Choice returnChoice = m_profileApply.returnChoice();
    // Builds the alert's buttons and the list of choices in step, so an index into one fits the
    // other. With sensitive matches the choices are cancel, applySafeFields and
    // includeSensitiveFields, which gives defaultButton 1 and escapeButton 0; without them they
    // are cancel and loadProfile, with the same two indexes.
    for (const auto& button : m_profileApply.confirmationButtons()) {
        const bool isCancel = button.choice == Choice::cancel;
        if (button.choice == returnChoice) {
            // The size before the push below is the index this button is about to get.
            alert.defaultButton = choices.size();
        }
        if (isCancel) {
            alert.escapeButton = choices.size();
        }
        alert.buttons.push_back({button.title, isCancel ? WindowPanels::Alert::Role::reject
                                                        : WindowPanels::Alert::Role::accept});
        choices.push_back(button.choice);
    }
    m_panels.ask(
        m_window, alert, [self = QPointer(this), choices](std::optional<std::size_t> button) {
            if (self) {
                // No button, or an index outside the list, counts as Cancel, so nothing is applied
                // without a recognised answer. The lambda holds its own copy of the choices
                // because the local list ends with this method.
                self->m_profileApply.choose(button && *button < choices.size() ? choices[*button]
                                                                               : Choice::cancel);
            }
        });
}

void PersonalWorkspaceFlows::presentImportReview()
{
    const auto& result = m_import.pendingFieldExchangeResult();
    // Without a pending result there is nothing to review, and no alert appears.
    if (!result) {
        return;
    }
    WindowPanels::Alert alert;
    alert.kind = WindowPanels::Alert::Kind::question;
    alert.title = interfaceLocalized(QStringLiteral("Review field data import"));
    alert.message = m_import.fieldExchangeReviewMessage();
    alert.objectName = QStringLiteral("fieldDataImportAlert");
    // Kept for the callback as well: index 0 means Apply Matched Fields in one layout and Close in
    // the other, so the answer has to be read against the buttons that were shown.
    const bool canApply = result->isSafeToApply();
    if (canApply) {
        alert.buttons = {
            {interfaceLocalized(QStringLiteral("Apply Matched Fields")),
             WindowPanels::Alert::Role::accept},
            {interfaceLocalized(QStringLiteral("Cancel")), WindowPanels::Alert::Role::reject}};
        alert.defaultButton = 0;
        alert.escapeButton = 1;
    } else {
        alert.buttons = {
            {interfaceLocalized(QStringLiteral("Close")), WindowPanels::Alert::Role::reject}};
        alert.defaultButton = 0;
        alert.escapeButton = 0;
    }
    m_panels.ask(m_window, alert,
                 [self = QPointer(this), canApply](std::optional<std::size_t> button) {
                     if (!self) {
                         return;
                     }
                     // An empty answer never equals 0, so closing without a button ends in
                     // dismissReview.
                     if (canApply && button == 0u) {
                         self->m_import.applyMatchedFields();
                     } else {
                         self->m_import.dismissReview();
                     }
                 });
}

void PersonalWorkspaceFlows::confirmClearAll(std::function<void()> clear)
{
    WindowPanels::Alert alert;
    alert.kind = WindowPanels::Alert::Kind::warning;
    alert.title = interfaceLocalized(QStringLiteral("Clear all field values?"));
    alert.message = alert.title;
    alert.detail = interfaceLocalized(QStringLiteral(
        "This only clears the current working copy. Your source file will not be changed."));
    alert.buttons = {
        {interfaceLocalized(QStringLiteral("Cancel")), WindowPanels::Alert::Role::reject},
        {interfaceLocalized(QStringLiteral("Clear Fields")),
         WindowPanels::Alert::Role::destructive}};
    // Return and Escape keep the values.
    alert.defaultButton = 0;
    alert.escapeButton = 0;
    alert.objectName = QStringLiteral("clear-all-confirmation");
    m_panels.ask(m_window, alert, [clear = std::move(clear)](std::optional<std::size_t> button) {
        // Index 1 is Clear Fields in the list above, so reordering the buttons means changing this
        // number. An empty answer compares unequal, and an empty function is skipped instead of
        // throwing when called.
        if (button == 1u && clear) {
            clear();
        }
    });
}

void PersonalWorkspaceFlows::showProfileManager()
{
    FormWorkspaceStore& store = m_workspace.store();
    auto* sheet = new ProfileManagerSheet(m_profiles, store.fields(), m_panels, m_window);
    sheet->setCurrentBindings(store.profileBindings());
    // No member keeps this sheet, so it has to delete itself when closed.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

} // namespace orvane::app
