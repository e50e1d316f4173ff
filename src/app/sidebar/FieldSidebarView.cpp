/*
 * Shows the field column and keeps it in step with the workspace store. storeChanged() gathers
 * change flags, tells a replaced form from a moved selection and calls render(), which picks the
 * page for the state, then redraws list and footer and schedules the assistant summary. While the
 * store is busy, flags are gathered and drawing waits. Input flows the other way: a click on a
 * row's header selects that field in the store, and accepting the review sheet applies the chosen
 * suggestions to it. The model holds scope, search and hint, so a scope change needs only the
 * button and the list redrawn.
 */
#include "app/sidebar/FieldSidebarView.h"

#include "app/common/ApplicationEvents.h"
#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "app/profiles/FormProfileStoreBridge.h"
#include "app/sidebar/AssistantSuggestionReviewSheet.h"
#include "app/sidebar/AssistantSummaryView.h"
#include "app/sidebar/ExpandedFieldEditor.h"
#include "app/sidebar/FieldListModel.h"
#include "app/sidebar/FieldRowDelegate.h"
#include "app/sidebar/SidebarStyle.h"

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane::app {

// Invoking an empty std::function throws std::bad_function_call, so the test lets the host leave
// an action unset.
void FieldSidebarView::call(const std::function<void()>& action)
{
    if (action) {
        action();
    }
}

FieldSidebarView::FieldSidebarView(FormWorkspaceStore& store, FormProfileStoreBridge* profiles,
                                   FieldSidebarActions actions, QWidget* parent)
    : QWidget(parent), m_store(store), m_profileStore(profiles ? &profiles->store() : nullptr),
      m_actions(std::move(actions)), m_editing(store)
{
    setObjectName(QStringLiteral("field-sidebar"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(SidebarStyle::divider(this));
    m_states = new QStackedWidget(this);
    m_states->setObjectName(QStringLiteral("sidebar-states"));
    m_noFormOpen = buildNoFormOpen();
    m_noInteractiveFields = buildNoInteractiveFields();
    m_visualFieldsReady = buildVisualFieldsReady();
    m_working = buildWorkingColumn();
    m_states->addWidget(m_noFormOpen);
    m_states->addWidget(m_noInteractiveFields);
    m_states->addWidget(m_visualFieldsReady);
    m_states->addWidget(m_working);
    layout->addWidget(m_states, 1);

    if (profiles) {
        // A busy store makes this return without remembering anything: the editor is closed by
        // then, and the first storeChanged() after the load refreshes sheet and summary anyway.
        connect(profiles, &FormProfileStoreBridge::changed, this, [this] {
            if (m_storeBusy) {
                return;
            }
            scheduleSummary();
            refreshReviewSheet();
            if (m_editor) {
                m_editor->refresh(m_model.showsInputHint());
            }
        });
    }
    m_model.observeSourcePath(store.sourceURL());
    m_model.selectionChanged(store.selectedFieldID());
    // Recorded before any change arrives, so the first storeChanged() does not take the selection
    // already present for a move.
    m_shownSelection = store.selectedFieldID();
    render(true);
    flushAssistantSummary();
}

FieldSidebarView::~FieldSidebarView()
{
    // Child widgets are deleted in QWidget's destructor, after m_model and m_editing are gone.
    // Closing the editor here happens while those members still exist.
    if (m_editor) {
        m_editor->close();
    }
}

void FieldSidebarView::setReviewNavigationID(std::int64_t id)
{
    // Neither the state page nor the footer depends on the scope, so only the button and the list
    // are redrawn.
    if (m_model.observeReviewNavigationID(id)) {
        updateScopeButton();
        renderList(false);
    }
}

void FieldSidebarView::chooseScope(FieldListScope scope)
{
    m_model.setScope(scope);
    updateScopeButton();
    renderList(false);
}

void FieldSidebarView::runReview()
{
    // The host's review runs first, so issues it has stored by the time it returns are in the
    // redraw below. That redraw is a full one because the footer's text depends on the validation
    // too.
    call(m_actions.onReview);
    m_model.reviewRan();
    updateScopeButton();
    render();
}

void FieldSidebarView::updateScopeButton()
{
    m_scopeButton->setText(interfaceLocalized(toQString(FieldListScopes::title(m_model.scope()))));
    QMenu* menu = m_scopeButton->menu();
    // Deletes the actions the menu owns, so each call starts from an empty menu and just the
    // current scope gets the check mark.
    menu->clear();
    for (const auto scope : FieldListScopes::allCases) {
        const QString title = interfaceLocalized(toQString(FieldListScopes::title(scope)));
        QAction* action =
            scope == m_model.scope()
                ? menu->addAction(SidebarStyle::icon(QStringLiteral("checkmark")), title)
                : menu->addAction(title);
        action->setData(toQString(FieldListScopes::rawValue(scope)));
        connect(action, &QAction::triggered, this, [this, scope] {
            // The menu is rebuilt by the choice, so it happens after the menu has closed.
            QMetaObject::invokeMethod(
                this, [this, scope] { chooseScope(scope); }, Qt::QueuedConnection);
        });
    }
}

void FieldSidebarView::setStoreBusy(bool busy)
{
    if (busy == m_storeBusy) {
        return;
    }
    // Set before the editor closes, so that a storeChanged() set off by leaving the editor is
    // gathered and not drawn.
    m_storeBusy = busy;
    if (busy) {
        // The editor goes before the form it edits is replaced; leaving it still validates.
        closeEditor();
    }
    // Leaving the busy state only gives input back; the gathered flags stay in m_unshownChanges
    // until the next storeChanged().
    setEnabled(!busy);
}

void FieldSidebarView::storeChanged(FormWorkspaceChanges changes)
{
    // Merged before the busy test so that no flag is lost: a document change reported during a
    // load and a selection change after it are handled together, as a replaced form.
    m_unshownChanges |= changes;
    if (m_storeBusy) {
        return;
    }
    // Taken out and cleared before anything is drawn, so a nested storeChanged() begins with its
    // own flags and does not repeat these.
    changes = std::exchange(m_unshownChanges, {});
    refreshReviewSheet();
    m_model.observeSourcePath(m_store.sourceURL());
    const bool formReplaced = changes.contains(FormWorkspaceChange::document);
    // An edit reports the selection too, without moving it.
    const bool selectionMoved = formReplaced || (changes.contains(FormWorkspaceChange::selection) &&
                                                 m_store.selectedFieldID() != m_shownSelection);
    // Only a move within one form is animated, since the old id of a replaced form belongs to
    // fields that are gone. A position is absent when there was no selection or no field carries
    // the id.
    if (selectionMoved && !formReplaced) {
        const auto position = [this](const std::optional<std::string>& id) {
            std::optional<std::size_t> found;
            for (std::size_t i = 0; id && !found && i < m_store.fields().size(); ++i) {
                if (m_store.fields()[i].id == *id) {
                    found = i;
                }
            }
            return found;
        };
        m_delegate->animateSelection(position(m_shownSelection),
                                     position(m_store.selectedFieldID()));
    }
    m_shownSelection = m_store.selectedFieldID();
    // The selected row's frame as the last layout left it: none when it was not listed.
    std::optional<QRect> previousFrame;
    if (selectionMoved) {
        m_model.selectionChanged(m_store.selectedFieldID());
        const FieldSidebarState state = FieldSidebarModel::state(m_store);
        if (state == FieldSidebarState::workingColumn && m_store.selectedFieldID()) {
            // Has to run before render(), while the rows and their layout are still those of the
            // last draw.
            for (int row = 0; row < m_listModel->rowCount(); ++row) {
                // The rows may be older than the store: a row for position 9 fails this test when
                // only 5 fields are left, which keeps the access below in range.
                if (m_store.fields().size() > m_listModel->fieldIndexAt(row) &&
                    m_store.fields()[m_listModel->fieldIndexAt(row)].id ==
                        *m_store.selectedFieldID()) {
                    const QRect frame = m_listView->visualRect(m_listModel->index(row));
                    if (frame.isValid()) {
                        previousFrame = frame;
                    }
                    break;
                }
            }
        }
    }
    render(formReplaced);
    // Checked after render(), which sets m_shownState and runs syncEditor(), whereas previousFrame
    // still describes the layout before it.
    if (selectionMoved && m_store.selectedFieldID() && m_editorIndex.isValid() &&
        m_shownState == FieldSidebarState::workingColumn) {
        if (FieldListModel::shouldScrollToRow(previousFrame, m_listView->viewport()->rect())) {
            scrollToEditorRow();
        }
    }
}

void FieldSidebarView::render(bool fieldsReplaced)
{
    m_shownState = FieldSidebarModel::state(m_store);
    switch (m_shownState) {
    case FieldSidebarState::noFormOpen:
        m_states->setCurrentWidget(m_noFormOpen);
        break;
    case FieldSidebarState::noInteractiveFields: {
        const auto action = FieldSidebarModel::suggestedAction(m_store);
        // Cleared as well as hidden, so the advice for an earlier form does not stay in the label.
        m_suggestedAction->setText(action.value_or(QString()));
        m_suggestedAction->setVisible(action.has_value());
        m_states->setCurrentWidget(m_noInteractiveFields);
        break;
    }
    case FieldSidebarState::visualFieldsReady: {
        const auto ready = FieldSidebarModel::visualFieldsReady(m_store);
        m_readyConfirmed->setText(ready.confirmedLine);
        m_readyDetail->setText(ready.detailLine);
        m_readyExport->setEnabled(ready.canExport);
        m_states->setCurrentWidget(m_visualFieldsReady);
        break;
    }
    case FieldSidebarState::workingColumn:
        m_states->setCurrentWidget(m_working);
        break;
    }
    // Runs in every state, not just for the working column, so a replaced form closes the editor
    // and refreshes the rows even when another page is shown.
    renderList(fieldsReplaced);
    renderFooter();
    scheduleSummary();
}

// The editor for a replaced form closes before refresh() changes the rows, and syncEditor() comes
// last to work on the new ones. One filter result serves both the rows and the choice between list
// and ready state, so the two cannot disagree.
void FieldSidebarView::renderList(bool fieldsReplaced)
{
    const auto visible = m_model.visibleFieldIndices(m_store);
    if (fieldsReplaced) {
        closeEditor();
    }
    m_listModel->refresh(visible, fieldsReplaced);
    m_listOrReady->setCurrentWidget(m_model.showsReadyState(visible) ? m_readyState : m_listView);
    syncEditor();
}

void FieldSidebarView::renderFooter()
{
    const auto footer = m_model.footer(m_store);
    m_clearAll->setEnabled(footer.canClearAll);
    m_previous->setEnabled(footer.canSelectPrevious);
    m_next->setEnabled(footer.canSelectNext);
    m_footerStatus->setVisible(footer.status.has_value());
    if (footer.status) {
        m_footerPosition->setText(footer.status->position);
        m_footerRequirement->setText(footer.status->requirement.text);
        SidebarStyle::setTint(m_footerRequirement, footer.status->requirement.tint);
        m_footerFormState->setText(footer.status->formState.text);
        SidebarStyle::setTint(m_footerFormState, footer.status->formState.tint);
    }
}

// Three calls in one turn start one timer. With this as its context, the timer's call is dropped
// if the sidebar is destroyed first.
void FieldSidebarView::scheduleSummary()
{
    if (m_summaryPending) {
        return;
    }
    m_summaryPending = true;
    // The report is the costly part of a redraw, so several store changes in one turn of the
    // event loop share one.
    QTimer::singleShot(0, this, [this] { flushAssistantSummary(); });
}

void FieldSidebarView::flushAssistantSummary()
{
    // Cleared before the early return; if it stayed set there, scheduleSummary() would start no
    // further timer. A flush skipped while busy is made up for by the render() after the load.
    m_summaryPending = false;
    if (m_storeBusy || FieldSidebarModel::state(m_store) != FieldSidebarState::workingColumn) {
        return;
    }
    const auto valueSet = AssistantSummaryModel::selectedProfileValueSet(m_profileStore);
    const auto report = AssistantSummaryModel::report(m_store, valueSet);
    m_summary->render(AssistantSummaryModel::summary(report, m_store),
                      m_model.showingFormChecklist());
}

void FieldSidebarView::refreshReviewSheet()
{
    // A closed sheet is deleted only later by the event loop, so m_sheet can still point to one
    // that is no longer shown.
    if (m_sheet && m_sheet->isVisible()) {
        const auto valueSet = AssistantSummaryModel::selectedProfileValueSet(m_profileStore);
        m_sheet->setReport(AssistantSummaryModel::report(m_store, valueSet), valueSet);
    }
}

void FieldSidebarView::openAssistantReview()
{
    const auto valueSet = AssistantSummaryModel::selectedProfileValueSet(m_profileStore);
    auto report = AssistantSummaryModel::report(m_store, valueSet);
    // Must come before the report is moved into the sheet. The ids are kept in the model because
    // the accepted handler below reads them from there.
    m_model.selectedAssistantSuggestionIDs() =
        AssistantSummaryModel::prepareAssistantReview(report);
    if (m_sheet) {
        m_sheet->close();
    }
    auto* sheet = new AssistantSuggestionReviewSheet(
        std::move(report), valueSet, m_model.selectedAssistantSuggestionIDs(), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // A single confirmation does not write to the store here. It goes out as an application-wide
    // signal, which observeProfileSuggestionConfirmations() turns into a store call.
    connect(sheet, &AssistantSuggestionReviewSheet::confirmationRequested, this,
            [](const ProfileSuggestionConfirmation& confirmation) {
                emit ApplicationEvents::shared().confirmProfileSuggestionRequested(
                    toQString(confirmation.fieldID), toQString(confirmation.profileFieldID),
                    toQString(confirmation.value));
            });
    // Fetches the profile values again on acceptance, so a profile changed while the sheet was
    // open is applied with its current values.
    connect(sheet, &QDialog::accepted, this, [this] {
        AssistantSummaryModel::applySelectedAssistantSuggestions(
            m_store, AssistantSummaryModel::selectedProfileValueSet(m_profileStore),
            m_model.selectedAssistantSuggestionIDs());
    });
    m_sheet = sheet;
    // Returns at once instead of waiting for the user, so the outcome arrives through the signals
    // connected above.
    sheet->open();
}

// Only a left-button release inside a row's header is consumed; other events, including clicks on
// the rest of an open row, go on to the list. Point, index and row rectangle are all in viewport
// coordinates, so they can be compared directly.
bool FieldSidebarView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_listView->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QPoint point = mouse->position().toPoint();
            const QModelIndex index = m_listView->indexAt(point);
            if (index.isValid()) {
                const QRect header = m_delegate->headerRect(m_listView->visualRect(index),
                                                            m_listModel->presentation(index.row()));
                if (header.contains(point)) {
                    // A copy, so that the id handed to the store does not refer into the store's
                    // own fields while the selection changes.
                    const std::string id =
                        m_store.fields().at(m_listModel->fieldIndexAt(index.row())).id;
                    m_store.selectField(id);
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FieldSidebarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The editor's height depends on its width, so the row has to be measured again after the
    // sidebar is resized.
    if (m_editorIndex.isValid()) {
        m_delegate->editorSizeChanged(m_editorIndex);
    }
}

// The handler keeps a reference to the store, so the store must outlive the context, whose
// destruction ends the connection. A second call with the same store would apply each confirmation
// twice.
void observeProfileSuggestionConfirmations(FormWorkspaceStore& store, QObject* context)
{
    QObject::connect(
        &ApplicationEvents::shared(), &ApplicationEvents::confirmProfileSuggestionRequested,
        context,
        [&store](const QString& fieldID, const QString& profileFieldID, const QString& value) {
            store.confirmProfileMapping(toStdString(fieldID), toStdString(profileFieldID),
                                        toStdString(value));
        });
}

} // namespace orvane::app
