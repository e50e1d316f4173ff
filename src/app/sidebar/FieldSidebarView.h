#pragma once

#include "app/sidebar/AssistantSummaryModel.h"
#include "app/sidebar/FieldEditorModel.h"
#include "app/sidebar/FieldSidebarModel.h"
#include "core/workspace/FormWorkspaceStore.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace orvane {
class FormProfileStore;
}

namespace orvane::app {

class AssistantSuggestionReviewSheet;
class AssistantSummaryView;
class ExpandedFieldEditor;
class FieldListModel;
class FieldRowDelegate;
class FormProfileStoreBridge;

// What the sidebar asks of the workspace window.
struct FieldSidebarActions {
    // Asks the user to confirm clearing every value.
    std::function<void()> onClearAll;
    std::function<void()> onOpenVisualFields;
    // Runs the review of the form.
    std::function<void()> onReview;
    // Requests the flattened-PDF export.
    std::function<void()> onExport;
};

// The field column of the Personal workspace: a workflow guide while nothing is open, a pointer
// to Visual Fields for pages without fields, and otherwise the assistant summary, the search row
// with its scope menu, the field list with the selected field's inline editor, and the footer.
// Writes form data only through the store. The host calls storeChanged() after every change of
// the workspace store (its bridge's signal), on the GUI thread; profile changes it hears through
// the profile store's bridge.
class FieldSidebarView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int scrollAnimationMs = 180;

    // The store and the profile store's bridge must outlive the sidebar; profiles may be absent.
    FieldSidebarView(FormWorkspaceStore& store, FormProfileStoreBridge* profiles,
                     FieldSidebarActions actions, QWidget* parent = nullptr);
    ~FieldSidebarView() override;

    // The window's review counter; every change narrows the list to the fields needing attention.
    void setReviewNavigationID(std::int64_t id);
    // Redraws from the store what its change flags name: a new document rebuilds the list, a
    // moved selection moves the editor.
    void storeChanged(orvane::FormWorkspaceChanges changes);
    // While a form loads the sidebar takes no input and keeps what it shows; the changes it hears
    // meanwhile are drawn at the first storeChanged() after the load.
    void setStoreBusy(bool busy);

    FieldSidebarModel& model() { return m_model; }
    void chooseScope(FieldListScope scope);

    // Opens the suggestion review with a fresh pre-selection.
    void openAssistantReview();
    // The open review sheet follows the stores, so its rows never show an outdated report.
    void refreshReviewSheet();
    // Redraws the assistant summary now instead of on the next turn of the event loop.
    void flushAssistantSummary();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    static void call(const std::function<void()>& action);

    QWidget* buildHeader();
    QWidget* buildNoFormOpen();
    QWidget* buildNoInteractiveFields();
    QWidget* buildVisualFieldsReady();
    QWidget* buildWorkingColumn();
    QWidget* buildFooter();
    void render(bool fieldsReplaced = false);
    void renderList(bool fieldsReplaced);
    void renderFooter();
    void syncEditor();
    void closeEditor();
    void updateEditorSpacer();
    void updateScopeButton();
    void scheduleSummary();
    // Centres the selected row, easing there.
    void scrollToEditorRow();
    void runReview();
    int editorHeight(int width) const;

    FormWorkspaceStore& m_store;
    FormProfileStore* m_profileStore;
    FieldSidebarActions m_actions;
    FieldSidebarModel m_model;
    StoreFieldEditing m_editing;
    // What the last redraw saw, to tell a new form and a moved selection apart.
    // Weak, so a new document can never share the old one's identity.
    std::optional<std::string> m_shownSelection;
    FormWorkspaceChanges m_unshownChanges;
    bool m_storeBusy = false;
    FieldSidebarState m_shownState = FieldSidebarState::noFormOpen;
    bool m_summaryPending = false;

    QStackedWidget* m_states = nullptr;
    QWidget* m_noFormOpen = nullptr;
    QWidget* m_noInteractiveFields = nullptr;
    QWidget* m_visualFieldsReady = nullptr;
    QWidget* m_working = nullptr;
    QLabel* m_suggestedAction = nullptr;
    QLabel* m_readyConfirmed = nullptr;
    QLabel* m_readyDetail = nullptr;
    QPushButton* m_readyExport = nullptr;

    AssistantSummaryView* m_summary = nullptr;
    QPointer<AssistantSuggestionReviewSheet> m_sheet;
    QLineEdit* m_search = nullptr;
    QToolButton* m_scopeButton = nullptr;
    QStackedWidget* m_listOrReady = nullptr;
    QListView* m_listView = nullptr;
    FieldListModel* m_listModel = nullptr;
    FieldRowDelegate* m_delegate = nullptr;
    QWidget* m_readyState = nullptr;

    QPointer<ExpandedFieldEditor> m_editor;
    QPointer<QWidget> m_editorEntry;
    QWidget* m_editorSpacer = nullptr;
    QPersistentModelIndex m_editorIndex;

    QPushButton* m_clearAll = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QWidget* m_footerStatus = nullptr;
    QLabel* m_footerPosition = nullptr;
    QLabel* m_footerRequirement = nullptr;
    QLabel* m_footerFormState = nullptr;
};

// Turns the sidebar's profile-suggestion confirmations into confirmed matches in the store, for
// as long as `context` lives. The workspace window calls this once for its Personal store.
void observeProfileSuggestionConfirmations(FormWorkspaceStore& store, QObject* context);

} // namespace orvane::app
