/*
 * Assembles the main window and connects its parts: a personal and a business form store behind
 * their bridges, one profile store, the flows that act on the personal form, the sidebar and the
 * guards around quitting. Menu entries and sidebar buttons are routed to the flows or straight to
 * the personal store, and store changes travel back through the bridge's signals. The order of
 * construction matters, since later parts hold references or pointers to earlier ones. A close
 * request has to pass both guards, which may refuse it and close the windows again later.
 */
#include "app/workspace/FormWorkspaceWindow.h"

#include "app/common/ApplicationEvents.h"
#include "app/common/FormsWebsiteOutputWriter.h"
#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "app/common/TerminationSignal.h"
#include "app/common/WindowPanels.h"
#include "app/docx/DocxFormSheet.h"
#include "app/profiles/FormProfileStoreBridge.h"
#include "app/sidebar/FieldSidebarView.h"
#include "app/workspace/BusinessRunQuitGuard.h"
#include "app/workspace/BusinessWorkspace.h"
#include "app/workspace/FormWorkspaceStoreBridge.h"
#include "app/workspace/FormsWorkspaceView.h"
#include "app/workspace/PersonalWorkspaceFlows.h"
#include "app/workspace/UnsavedChangesGuard.h"
#include "app/workspace/ValidationReviewFlow.h"
#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/Paths.h"
#include "core/documents/OrvaneAIFormsConfiguration.h"
#include "core/profiles/FormProfileStore.h"
#include "core/profiles/KeychainProfileValueStore.h"
#include "core/profiles/KeyringUnlockWatcher.h"
#include "core/semantics/CuratedFormSemanticsCatalog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QVBoxLayout>

namespace orvane::app {

// The window's one profile store, its keyring and the real panels of the flows.
struct FormWorkspaceWindow::Profiles {
    // Members are destroyed in reverse order, so the profile store goes before the secrets it was
    // built with.
    KeychainProfileValueStore secrets;
    std::unique_ptr<FormProfileStore> store;
    std::unique_ptr<WindowPanels> panels = WindowPanels::desktop();
};

// Defaulted here and not in the class, because destroying the held Profiles needs its full
// definition, which only exists from this point on.
FormWorkspaceWindow::~FormWorkspaceWindow() = default;

FormWorkspaceWindow::FormWorkspaceWindow(
    std::shared_ptr<const CuratedFormSemanticsCatalog> curatedCatalogue, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(toQString(OrvaneAIFormsConfiguration::appName));
    setMinimumSize(minimumWidth, minimumHeight);
    const XdgFolders folders = XdgFolders::fromEnvironment();
    auto bridge = std::make_unique<FormWorkspaceStoreBridge>(
        FormWorkspaceStore::standard(folders, curatedCatalogue));
    // The reference and the pointers below are taken before the bridge is moved into the view.
    // Moving the unique_ptr hands over ownership but leaves the object where it is, so they stay
    // valid for as long as the view keeps the bridge.
    FormWorkspaceStoreBridge& personal = *bridge;
    m_personalStore = &personal.store();
    m_personalBridge = &personal;
    m_content = new FormsWorkspaceView(std::move(bridge), WindowPanels::desktop(), this);
    setCentralWidget(m_content);
    // The catalogue is moved only now; the personal store above was given a copy of the shared
    // pointer, so swapping the two would leave that one with null.
    auto businessBridge = std::make_unique<FormWorkspaceStoreBridge>(
        FormWorkspaceStore::standardForBusiness(folders, std::move(curatedCatalogue)));
    // Taken before the bridge is moved away in the next statement, after which the local pointer
    // is null.
    m_businessStore = &businessBridge->store();
    m_content->attachBusiness(new BusinessWorkspace(std::move(businessBridge), m_content->model(),
                                                    WindowPanels::desktop(), folders, m_content));

    m_profiles = std::make_unique<Profiles>();
    const auto profilesFile = FormProfileStore::defaultStorageURL(folders);
    try {
        FileIO::ensureFolder(profilesFile.parent_path());
    } catch (const Error&) {
        // Saving reports the failure with its own sentence.
    }
    m_profiles->store = std::make_unique<FormProfileStore>(profilesFile, m_profiles->secrets);
    auto* profileEvents = new FormProfileStoreBridge(*m_profiles->store, this);
    connect(profileEvents, &FormProfileStoreBridge::changed, m_content,
            &FormsWorkspaceView::refresh);
    // Built after the profile store, its event bridge and the panels, all of which it is given
    // here. Errors from the flows end up in the view's model, which shows them.
    m_flows = new PersonalWorkspaceFlows(
        personal, *profileEvents, {*m_profiles->panels, FormsWebsiteOutputWriter::shared()}, this,
        [this](const QString& message) { m_content->model().showError(toStdString(message)); });
    // Builds a fresh list on each call, so it reflects the profiles as they are at that moment.
    // Only the id, the name and the number of sensitive fields are handed to the bars, not the
    // values.
    m_content->savedProfiles = [this] {
        std::vector<WorkspaceBarsInputs::Profile> list;
        for (const auto& profile : m_profiles->store->profiles()) {
            list.push_back({profile.id, profile.name,
                            static_cast<std::int64_t>(profile.sensitiveFieldCount())});
        }
        return list;
    };
    m_content->onMenuEntry = [this](const ToolbarMenuEntry& entry) { runMenuEntry(entry); };
    // The sheet works on the same profile store and panels as the personal flows, so both must
    // still exist while it is open. The form is shared, and the sheet is given its own reference
    // to it.
    m_content->makeDocxSheet = [this](std::shared_ptr<const DocxFormTemplate> form,
                                      QWidget* sheetParent) -> QDialog* {
        return new DocxFormSheet(std::move(form), *m_profiles->store, *m_profiles->panels,
                                 FormsWebsiteOutputWriter::shared(), sheetParent);
    };

    // Has to come after the flows are created, because the sidebar connects to the review flow
    // straight away.
    installFieldSidebar(personal, *profileEvents);
    observeProfileSuggestionConfirmations(personal.store(), this);

    installQuitGuards();
    // Comes last, once the hooks above are set, so that this refresh can already use them.
    m_content->refresh();
}

void FormWorkspaceWindow::installFieldSidebar(FormWorkspaceStoreBridge& personal,
                                              FormProfileStoreBridge& profileEvents)
{
    // The field sidebar takes the field pane's place holder.
    QVBoxLayout* fieldPane = m_content->fieldPaneLayout();
    // takeAt hands over the layout item but not its widget, so both are deleted, the widget first
    // because it is reached through the item. The loop ends when the layout is empty and takeAt
    // returns null.
    while (QLayoutItem* item = fieldPane->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    FieldSidebarActions sidebarActions;
    sidebarActions.onReview = [this] { m_flows->review().runReviewFromWorkflow(); };
    sidebarActions.onExport = [this] {
        m_flows->exports().requestExport(ExportAction::flattenedPDF);
    };
    sidebarActions.onOpenVisualFields = [this] { m_content->model().showVisualFieldsWorkspace(); };
    sidebarActions.onClearAll = [this, bridge = &personal] {
        m_flows->confirmClearAll([bridge] {
            // Asked when the user has confirmed, not when the question opens, since a load may
            // have begun in the meantime. In that case nothing is cleared.
            if (!bridge->isLoading()) {
                bridge->store().clearAllFields();
            }
        });
    };
    auto* sidebar = new FieldSidebarView(personal.store(), &profileEvents,
                                         std::move(sidebarActions), m_content);
    fieldPane->addWidget(sidebar);
    connect(&personal, &FormWorkspaceStoreBridge::loadingChanged, sidebar,
            &FieldSidebarView::setStoreBusy);
    // Each review, from the toolbar or the sidebar, narrows the list to what needs attention.
    connect(&m_flows->review(), &ValidationReviewFlow::reviewNavigationRequested, sidebar,
            [sidebar](int id) { sidebar->setReviewNavigationID(id); });
    connect(&personal, &FormWorkspaceStoreBridge::changed, sidebar,
            &FieldSidebarView::storeChanged);
}

// A quit asks about a running Business run; a quit, and opening another form over the open one,
// ask about changes that are only in memory (a sensitive change the keyring has not taken yet,
// typing an autosave could not write).
void FormWorkspaceWindow::installQuitGuards()
{
    auto& events = ApplicationEvents::shared();
    // The guard gets the panels as a plain pointer, so the profiles that own them must outlive its
    // last use; the same goes for the unsaved changes guard below.
    m_quitGuard = std::make_unique<BusinessRunQuitGuard>(BusinessRunQuitGuard::Environment{
        .isRunning = [&events] { return events.isBusinessRunInProgress(); },
        .cancelRun = [&events] { emit events.businessRunCancelRequested(); },
        .close = [] { QApplication::closeAllWindows(); },
        .panels = m_profiles->panels.get(),
        .parent = this,
    });
    // Both stores share the keyring: a change either typed while it was locked is stored as soon
    // as it takes values again, and at the latest when the window closes.
    m_keyringWatcher = std::make_unique<KeyringUnlockWatcher>([this] {
        m_personalStore->saveWaitingSensitiveChanges();
        m_businessStore->saveWaitingSensitiveChanges();
    });
    m_unsavedGuard = std::make_unique<UnsavedChangesGuard>(UnsavedChangesGuard::Environment{
        .saveAll =
            [this] {
                // Both saves run to completion before their results are combined. Calling them
                // inside the || expressions would skip the second store whenever the first one
                // reports trouble. If only the personal autosave fails and only the business form
                // has sensitive changes waiting, the result is true for both.
                const FormUnsavedChanges personal = m_personalStore->saveUnsavedChanges();
                const FormUnsavedChanges business = m_businessStore->saveUnsavedChanges();
                return FormUnsavedChanges{personal.autosaveFailed || business.autosaveFailed,
                                          personal.sensitiveChangesWaiting ||
                                              business.sensitiveChangesWaiting};
            },
        // Queued: the question's own handler finishes before the window goes.
        .close =
            [] {
                QMetaObject::invokeMethod(
                    qApp, [] { QApplication::closeAllWindows(); }, Qt::QueuedConnection);
            },
        .panels = m_profiles->panels.get(),
        .parent = this,
    });
    // Leaving one form saves and asks about that form's store alone, unlike quitting, which covers
    // both. The answer comes through the callback, so the caller must not replace the form before
    // it is called.
    m_content->model().confirmLeavingForm = [this](std::function<void(bool)> answered) {
        m_unsavedGuard->confirmLeaving([this] { return m_personalStore->saveUnsavedChanges(); },
                                       std::move(answered));
    };
    if (BusinessWorkspace* business = m_content->business()) {
        business->confirmLeavingTemplate = [this](std::function<void(bool)> answered) {
            m_unsavedGuard->confirmLeaving([this] { return m_businessStore->saveUnsavedChanges(); },
                                           std::move(answered));
        };
    }
    // SIGTERM, SIGINT or SIGHUP (logout, shutdown, Ctrl+C, the terminal closed) is a quit nobody
    // can answer: "Cancel Run and Quit" without the question, so a run's filled forms go with its
    // working folder, and waiting sensitive changes get their last try.
    auto* termination = new TerminationSignal(this);
    connect(termination, &TerminationSignal::received, this, [this] {
        // The questions are switched off first, because the quit that follows closes windows and
        // so comes through closeEvent, where this guard is consulted.
        m_unsavedGuard->stopAsking();
        m_quitGuard->cancelRunAndQuit();
    });
    // Queued: the run's own handlers finish before the window goes.
    connect(
        &events, &ApplicationEvents::businessRunInProgressChanged, this,
        [this](bool running) {
            // The start of a run needs nothing here; only its end can let a quit that was waiting
            // for it go on.
            if (!running) {
                m_quitGuard->runEnded();
            }
        },
        Qt::QueuedConnection);
}

void FormWorkspaceWindow::showStatus(const QString& status)
{
    // Goes through the bridge and not the store, so the text is only displayed and the form's own
    // state is untouched.
    m_personalBridge->showStatus(toStdString(status));
}

void FormWorkspaceWindow::closeEvent(QCloseEvent* event)
{
    // The run guard is asked first, and while it refuses, the unsaved changes guard is not
    // consulted, so the user does not face both questions at once. An ignored event keeps the
    // window open; when a guard later closes all windows, the request passes through here again.
    if (!m_quitGuard->mayClose() || !m_unsavedGuard->mayClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void FormWorkspaceWindow::runMenuEntry(const ToolbarMenuEntry& entry)
{
    using Role = ToolbarMenuEntry::Role;
    switch (entry.role) {
    case Role::applyProfile:
        // The entry carries only an id, so the profile is looked up in the current list. An id
        // that is no longer there does nothing.
        for (const auto& profile : m_profiles->store->profiles()) {
            if (profile.id == entry.profileID) {
                m_flows->profileApply().requestApplyProfile(profile);
                // Leaves the loop at once, so the list is not walked any further after the
                // request, which might change it.
                break;
            }
        }
        break;
    case Role::manageProfiles:
        m_flows->showProfileManager();
        break;
    case Role::saveProfile:
        m_flows->profileApply().saveCurrentFormAsProfile();
        break;
    case Role::importFieldData:
        m_flows->fieldDataImport().importFieldDataFile();
        break;
    case Role::importFieldExchange:
        m_flows->fieldDataImport().importFieldExchange();
        break;
    case Role::validate:
        m_flows->review().runReviewFromWorkflow();
        break;
    case Role::exportDocument:
        m_flows->exports().requestExport(entry.exportAction);
        break;
    case Role::nextRequired:
        // This and the next issue step only move the selection, so they go straight to the store
        // without a flow; the sidebar hears of it through the bridge.
        m_personalStore->selectNextRequired();
        break;
    case Role::nextIssue:
        m_personalStore->selectNextIssue();
        break;
    // These entries carry no action. With no default branch, a compiler that warns about unhandled
    // enum values can point out a role added later.
    case Role::noSavedProfiles:
    case Role::divider:
        break;
    }
}

} // namespace orvane::app
