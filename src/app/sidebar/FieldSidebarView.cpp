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

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane::app {

namespace {

QWidget* symbolTitle(const QString& symbol, const QString& text, SidebarTint tint, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel(row);
    icon->setPixmap(SidebarStyle::icon(symbol).pixmap(16, 16));
    layout->addWidget(icon);
    layout->addWidget(
        SidebarStyle::label(text, SidebarStyle::headlineSize, tint, row, QFont::DemiBold), 1);
    return row;
}

// A step number in a small square beside its title.
QWidget* emptyStateStep(const QString& number, const QString& title, bool active, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* badge = new QLabel(number, row);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(20, 20);
    badge->setFont(SidebarStyle::font(SidebarStyle::captionSize, QFont::DemiBold));
    badge->setStyleSheet(active ? QStringLiteral("QLabel { color: white; background: "
                                                 "rgb(10, 110, 230); border-radius: 4px; }")
                                : QStringLiteral("QLabel { color: rgb(128, 128, 128); "
                                                 "background: rgba(128, 128, 128, 31); "
                                                 "border-radius: 4px; }"));
    layout->addWidget(badge);
    layout->addWidget(SidebarStyle::label(interfaceLocalized(title), SidebarStyle::calloutSize,
                                          active ? SidebarTint::primary : SidebarTint::secondary,
                                          row, QFont::Medium),
                      1);
    return row;
}

QWidget* workflowSteps(bool allActive, QWidget* parent)
{
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);
    layout->addWidget(emptyStateStep("1", interfaceKey("Open a form"), allActive, column));
    layout->addWidget(
        emptyStateStep("2", interfaceKey("Confirm visual fields"), allActive, column));
    layout->addWidget(emptyStateStep("3", interfaceKey("Review"), allActive, column));
    layout->addWidget(emptyStateStep("4", interfaceKey("Export"), allActive, column));
    return column;
}

QPushButton* iconButton(const QString& title, const QString& symbol, QWidget* parent)
{
    auto* button = new QPushButton(SidebarStyle::icon(symbol), interfaceLocalized(title), parent);
    return button;
}

void call(const std::function<void()>& action)
{
    if (action) {
        action();
    }
}

} // namespace

FieldSidebarView::FieldSidebarView(FormWorkspaceStore& store, FormProfileStore* profileStore,
                                   FieldSidebarActions actions, QWidget* parent)
    : QWidget(parent), m_store(store), m_profileStore(profileStore), m_actions(std::move(actions)),
      m_editing(store)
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

    if (profileStore) {
        m_profileBridge = new FormProfileStoreBridge(*profileStore, this);
        connect(m_profileBridge, &FormProfileStoreBridge::changed, this, [this] {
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
    m_shownSelection = store.selectedFieldID();
    render(true);
    flushAssistantSummary();
}

FieldSidebarView::~FieldSidebarView()
{
    if (m_editor) {
        m_editor->close();
    }
}

QWidget* FieldSidebarView::buildHeader()
{
    auto* header = new QWidget(this);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    auto* icon = new QLabel(header);
    icon->setPixmap(
        SidebarStyle::icon(QStringLiteral("rectangle.and.pencil.and.ellipsis")).pixmap(16, 16));
    layout->addWidget(icon);
    layout->addWidget(SidebarStyle::label(interfaceLocalized("Fill Form"),
                                          SidebarStyle::headlineSize, SidebarTint::primary, header,
                                          QFont::DemiBold),
                      1);
    return header;
}

QWidget* FieldSidebarView::buildNoFormOpen()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("sidebar-no-form-open"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(28, 0, 28, 0);
    layout->setSpacing(14);
    layout->addStretch(1);
    layout->addWidget(symbolTitle(QStringLiteral("list.bullet.rectangle"),
                                  interfaceLocalized("What happens next"), SidebarTint::primary,
                                  page));
    auto* steps = new QWidget(page);
    auto* stepsLayout = new QVBoxLayout(steps);
    stepsLayout->setContentsMargins(0, 2, 0, 0);
    stepsLayout->setSpacing(10);
    stepsLayout->addWidget(emptyStateStep("1", interfaceKey("Open a PDF form"), true, steps));
    stepsLayout->addWidget(emptyStateStep("2", interfaceKey("Fill detected fields"), false, steps));
    stepsLayout->addWidget(emptyStateStep("3", interfaceKey("Review issues"), false, steps));
    stepsLayout->addWidget(
        emptyStateStep("4", interfaceKey("Export the finished file"), false, steps));
    layout->addWidget(steps);
    layout->addWidget(
        SidebarStyle::label(interfaceLocalized("The field list appears here after a form is "
                                               "opened."),
                            SidebarStyle::captionSize, SidebarTint::secondary, page));
    layout->addStretch(1);
    return page;
}

QWidget* FieldSidebarView::buildNoInteractiveFields()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("sidebar-no-interactive-fields"));
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(12);
    layout->addStretch(1);
    auto* steps = workflowSteps(true, page);
    steps->setContentsMargins(18, 0, 18, 0);
    layout->addWidget(steps);
    auto* icon = new QLabel(page);
    icon->setPixmap(SidebarStyle::icon(QStringLiteral("text.magnifyingglass")).pixmap(34, 34));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto* title =
        SidebarStyle::label(interfaceLocalized("No interactive fields"), SidebarStyle::headlineSize,
                            SidebarTint::primary, page, QFont::DemiBold);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* detail =
        SidebarStyle::label(interfaceLocalized("Use Visual Fields to detect labels or add overlay "
                                               "fields for flat and scanned PDFs."),
                            SidebarStyle::captionSize, SidebarTint::secondary, page);
    detail->setAlignment(Qt::AlignCenter);
    detail->setContentsMargins(28, 0, 28, 0);
    layout->addWidget(detail);
    m_suggestedAction =
        SidebarStyle::label({}, SidebarStyle::caption2Size, SidebarTint::secondary, page);
    m_suggestedAction->setAlignment(Qt::AlignCenter);
    m_suggestedAction->setContentsMargins(28, 0, 28, 0);
    layout->addWidget(m_suggestedAction);
    auto* open = iconButton(interfaceKey(QStringLiteral("2 Visual Fields")),
                            QStringLiteral("rectangle.dashed.and.paperclip"), page);
    open->setDefault(true);
    connect(open, &QPushButton::clicked, this, [this] { call(m_actions.onOpenVisualFields); });
    layout->addWidget(open, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return page;
}

QWidget* FieldSidebarView::buildVisualFieldsReady()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("sidebar-visual-fields-ready"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 0, 24, 0);
    layout->setSpacing(16);
    layout->addStretch(1);
    layout->addWidget(workflowSteps(true, page));
    auto* summary = new QWidget(page);
    auto* summaryLayout = new QVBoxLayout(summary);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    summaryLayout->setSpacing(8);
    summaryLayout->addWidget(symbolTitle(QStringLiteral("checkmark.seal.fill"),
                                         interfaceLocalized("Visual Fields ready"),
                                         SidebarTint::green, summary));
    m_readyConfirmed =
        SidebarStyle::label({}, SidebarStyle::calloutSize, SidebarTint::primary, summary);
    summaryLayout->addWidget(m_readyConfirmed);
    m_readyDetail =
        SidebarStyle::label({}, SidebarStyle::captionSize, SidebarTint::secondary, summary);
    summaryLayout->addWidget(m_readyDetail);
    layout->addWidget(summary);

    auto* edit = iconButton(interfaceKey(QStringLiteral("2 Edit Visual Fields")),
                            QStringLiteral("rectangle.dashed.and.paperclip"), page);
    edit->setDefault(true);
    connect(edit, &QPushButton::clicked, this, [this] { call(m_actions.onOpenVisualFields); });
    auto* review =
        iconButton(interfaceKey(QStringLiteral("3 Review")), QStringLiteral("checklist"), page);
    connect(review, &QPushButton::clicked, this, [this] { runReview(); });
    m_readyExport = iconButton(interfaceKey(QStringLiteral("4 Export Flattened PDF")),
                               QStringLiteral("square.and.arrow.down"), page);
    m_readyExport->setObjectName(QStringLiteral("visual-fields-ready-export"));
    connect(m_readyExport, &QPushButton::clicked, this, [this] { call(m_actions.onExport); });
    for (auto* button : {edit, review, m_readyExport}) {
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return page;
}

QWidget* FieldSidebarView::buildWorkingColumn()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("sidebar-working-column"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_summary = new AssistantSummaryView(page);
    connect(m_summary, &AssistantSummaryView::reviewRequested, this,
            &FieldSidebarView::openAssistantReview);
    connect(m_summary, &AssistantSummaryView::checklistToggled, this,
            [this](bool expanded) { m_model.setShowingFormChecklist(expanded); });
    layout->addWidget(m_summary);
    layout->addWidget(SidebarStyle::divider(page));

    auto* search = new QWidget(page);
    auto* searchLayout = new QHBoxLayout(search);
    searchLayout->setContentsMargins(12, 7, 12, 7);
    searchLayout->setSpacing(8);
    auto* glass = new QLabel(search);
    glass->setPixmap(SidebarStyle::icon(QStringLiteral("magnifyingglass")).pixmap(14, 14));
    searchLayout->addWidget(glass);
    m_search = new QLineEdit(search);
    m_search->setObjectName(QStringLiteral("field-search"));
    m_search->setFrame(false);
    m_search->setPlaceholderText(interfaceLocalized("Search fields"));
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model.setSearchText(toStdString(text));
        renderList(false);
    });
    searchLayout->addWidget(m_search, 1);
    m_scopeButton = new QToolButton(search);
    m_scopeButton->setObjectName(QStringLiteral("field-scope"));
    m_scopeButton->setAutoRaise(true);
    m_scopeButton->setPopupMode(QToolButton::InstantPopup);
    m_scopeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_scopeButton->setIcon(SidebarStyle::icon(QStringLiteral("line.3.horizontal.decrease.circle")));
    m_scopeButton->setToolTip(interfaceLocalized("Choose which fields appear in this list"));
    m_scopeButton->setMenu(new QMenu(m_scopeButton));
    searchLayout->addWidget(m_scopeButton);
    layout->addWidget(search);
    layout->addWidget(SidebarStyle::divider(page));

    m_listOrReady = new QStackedWidget(page);
    m_listView = new QListView(m_listOrReady);
    m_listView->setObjectName(QStringLiteral("field-list"));
    m_listView->setFrameShape(QFrame::NoFrame);
    m_listView->setSelectionMode(QAbstractItemView::NoSelection);
    m_listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listView->setResizeMode(QListView::Adjust);
    m_listView->setUniformItemSizes(false);
    m_listView->setSpacing(0);
    m_listView->setFocusPolicy(Qt::NoFocus);
    m_listView->viewport()->setAutoFillBackground(false);
    m_listModel = new FieldListModel(m_store, this);
    m_listView->setModel(m_listModel);
    m_delegate = new FieldRowDelegate(*m_listModel, *m_listView, this);
    m_delegate->editorHeight = [this](int width) { return editorHeight(width); };
    m_listView->setItemDelegate(m_delegate);
    m_listView->viewport()->installEventFilter(this);
    m_listOrReady->addWidget(m_listView);

    m_readyState = new QWidget(m_listOrReady);
    m_readyState->setObjectName(QStringLiteral("field-list-ready"));
    auto* readyLayout = new QVBoxLayout(m_readyState);
    readyLayout->setSpacing(10);
    readyLayout->addStretch(1);
    auto* check = new QLabel(m_readyState);
    check->setPixmap(SidebarStyle::icon(QStringLiteral("checkmark.circle")).pixmap(28, 28));
    check->setAlignment(Qt::AlignCenter);
    readyLayout->addWidget(check);
    auto* readyTitle = SidebarStyle::label(interfaceLocalized("No fields need attention"),
                                           SidebarStyle::subheadlineSize, SidebarTint::primary,
                                           m_readyState, QFont::DemiBold);
    readyTitle->setAlignment(Qt::AlignCenter);
    readyLayout->addWidget(readyTitle);
    auto* showAll = new QPushButton(interfaceLocalized("Show All Fields"), m_readyState);
    connect(showAll, &QPushButton::clicked, this,
            [this] { chooseScope(FieldListScope::allFields); });
    readyLayout->addWidget(showAll, 0, Qt::AlignCenter);
    readyLayout->addStretch(1);
    m_listOrReady->addWidget(m_readyState);
    layout->addWidget(m_listOrReady, 1);

    layout->addWidget(SidebarStyle::divider(page));
    layout->addWidget(buildFooter());
    updateScopeButton();
    return page;
}

QWidget* FieldSidebarView::buildFooter()
{
    auto* footer = new QWidget(this);
    auto* layout = new QVBoxLayout(footer);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(6);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    m_clearAll =
        iconButton(interfaceKey(QStringLiteral("Clear All")), QStringLiteral("trash"), footer);
    m_clearAll->setObjectName(QStringLiteral("field-clear-all"));
    connect(m_clearAll, &QPushButton::clicked, this, [this] { call(m_actions.onClearAll); });
    buttons->addWidget(m_clearAll);
    buttons->addStretch(1);
    m_previous = iconButton(interfaceKey(QStringLiteral("Previous Field")),
                            QStringLiteral("chevron.left"), footer);
    m_previous->setObjectName(QStringLiteral("field-previous"));
    connect(m_previous, &QPushButton::clicked, this, [this] { m_store.selectPreviousField(); });
    buttons->addWidget(m_previous);
    m_next = iconButton(interfaceKey(QStringLiteral("Next Field")), QStringLiteral("chevron.right"),
                        footer);
    m_next->setObjectName(QStringLiteral("field-next"));
    connect(m_next, &QPushButton::clicked, this, [this] { m_store.selectNextField(); });
    buttons->addWidget(m_next);
    for (auto* button : {m_clearAll, m_previous, m_next}) {
        button->setFont(SidebarStyle::font(SidebarStyle::captionSize));
    }
    layout->addLayout(buttons);

    m_footerStatus = new QWidget(footer);
    auto* status = new QHBoxLayout(m_footerStatus);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(6);
    m_footerPosition =
        SidebarStyle::label({}, SidebarStyle::caption2Size, SidebarTint::secondary, m_footerStatus);
    m_footerPosition->setObjectName(QStringLiteral("footer-position"));
    m_footerPosition->setWordWrap(false);
    m_footerRequirement =
        SidebarStyle::label({}, SidebarStyle::caption2Size, SidebarTint::secondary, m_footerStatus);
    m_footerRequirement->setObjectName(QStringLiteral("footer-requirement"));
    m_footerRequirement->setWordWrap(false);
    m_footerFormState =
        SidebarStyle::label({}, SidebarStyle::caption2Size, SidebarTint::secondary, m_footerStatus);
    m_footerFormState->setObjectName(QStringLiteral("footer-form-state"));
    m_footerFormState->setWordWrap(false);
    status->addWidget(m_footerPosition);
    status->addWidget(m_footerRequirement);
    status->addStretch(1);
    status->addWidget(m_footerFormState);
    layout->addWidget(m_footerStatus);
    return footer;
}

void FieldSidebarView::setReviewNavigationID(std::int64_t id)
{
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
    call(m_actions.onReview);
    m_model.reviewRan();
    updateScopeButton();
    render();
}

void FieldSidebarView::updateScopeButton()
{
    m_scopeButton->setText(interfaceLocalized(toQString(FieldListScopes::title(m_model.scope()))));
    QMenu* menu = m_scopeButton->menu();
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
    m_storeBusy = busy;
    if (busy) {
        // The editor goes before the form it edits is replaced; leaving it still validates.
        closeEditor();
    }
    setEnabled(!busy);
}

void FieldSidebarView::storeChanged(FormWorkspaceChanges changes)
{
    m_unshownChanges |= changes;
    if (m_storeBusy) {
        return;
    }
    changes = std::exchange(m_unshownChanges, {});
    refreshReviewSheet();
    m_model.observeSourcePath(m_store.sourceURL());
    const bool formReplaced = changes.contains(FormWorkspaceChange::document);
    // An edit reports the selection too, without moving it.
    const bool selectionMoved = formReplaced || (changes.contains(FormWorkspaceChange::selection) &&
                                                 m_store.selectedFieldID() != m_shownSelection);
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
            for (int row = 0; row < m_listModel->rowCount(); ++row) {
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
    if (selectionMoved && m_store.selectedFieldID() && m_editorIndex.isValid() &&
        m_shownState == FieldSidebarState::workingColumn) {
        if (FieldListModel::shouldScrollToRow(previousFrame, m_listView->viewport()->rect())) {
            scrollToEditorRow();
        }
    }
}

void FieldSidebarView::scrollToEditorRow()
{
    QScrollBar* bar = m_listView->verticalScrollBar();
    const int from = bar->value();
    m_listView->scrollTo(m_editorIndex, QAbstractItemView::PositionAtCenter);
    const int to = bar->value();
    if (from == to) {
        return;
    }
    bar->setValue(from);
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(scrollAnimationMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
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
    renderList(fieldsReplaced);
    renderFooter();
    scheduleSummary();
}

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

void FieldSidebarView::closeEditor()
{
    if (!m_editor) {
        return;
    }
    // Leaving the editor may validate the field, and the store's notification comes back here
    // before this returns: the members are cleared first so that redraw starts afresh.
    const QPointer<ExpandedFieldEditor> editor = m_editor;
    const QPointer<QWidget> entry = m_editorEntry;
    const QPersistentModelIndex index = m_editorIndex;
    m_editor = nullptr;
    m_editorEntry = nullptr;
    m_editorSpacer = nullptr;
    m_editorIndex = QPersistentModelIndex();
    editor->close();
    if (index.isValid() && m_listView->indexWidget(index) == entry) {
        m_listView->setIndexWidget(index, nullptr);
    } else if (entry) {
        entry->deleteLater();
    }
}

void FieldSidebarView::syncEditor()
{
    const auto row = m_listModel->editorRow();
    const PDFFormField* selected = FieldSidebarModel::selectedField(m_store);
    if (!row || !selected) {
        closeEditor();
        return;
    }
    const QModelIndex index = m_listModel->index(*row);
    if (m_editor && (m_editor->fieldID() != selected->id || m_editorIndex != index)) {
        closeEditor();
    }
    if (!m_editor) {
        auto* entry = new QWidget();
        entry->setObjectName(QStringLiteral("field-entry"));
        auto* layout = new QVBoxLayout(entry);
        layout->setContentsMargins(0, 0, 0, FieldRowDelegate::editorBottomSpace);
        layout->setSpacing(0);
        m_editorSpacer = new QWidget(entry);
        m_editorSpacer->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(m_editorSpacer);
        auto model =
            std::make_unique<FieldEditorModel>(*selected, m_store, m_editing, m_profileStore);
        auto* editor = new ExpandedFieldEditor(std::move(model), entry);
        layout->addWidget(editor);
        connect(editor, &ExpandedFieldEditor::inputHintDismissed, this, [this] {
            m_model.hideInputHint();
            if (m_editor) {
                m_editor->refresh(false);
            }
        });
        connect(editor, &ExpandedFieldEditor::layoutChanged, this, [this] {
            if (m_editorIndex.isValid()) {
                updateEditorSpacer();
                m_delegate->editorSizeChanged(m_editorIndex);
            }
        });
        m_editor = editor;
        m_editorEntry = entry;
        m_editorIndex = index;
        updateEditorSpacer();
        m_listView->setIndexWidget(index, entry);
        m_editor->refresh(m_model.showsInputHint());
        m_delegate->editorSizeChanged(index);
        m_editor->focusValueEditor();
        return;
    }
    updateEditorSpacer();
    m_editor->refresh(m_model.showsInputHint());
}

void FieldSidebarView::updateEditorSpacer()
{
    if (m_editorSpacer && m_editorIndex.isValid()) {
        m_editorSpacer->setFixedHeight(
            m_delegate->rowHeight(m_listModel->presentation(m_editorIndex.row())));
    }
}

int FieldSidebarView::editorHeight(int width) const
{
    if (!m_editor) {
        return 0;
    }
    return m_editor->hasHeightForWidth() ? m_editor->heightForWidth(width)
                                         : m_editor->sizeHint().height();
}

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
    if (m_sheet && m_sheet->isVisible()) {
        const auto valueSet = AssistantSummaryModel::selectedProfileValueSet(m_profileStore);
        m_sheet->setReport(AssistantSummaryModel::report(m_store, valueSet), valueSet);
    }
}

void FieldSidebarView::openAssistantReview()
{
    const auto valueSet = AssistantSummaryModel::selectedProfileValueSet(m_profileStore);
    auto report = AssistantSummaryModel::report(m_store, valueSet);
    m_model.selectedAssistantSuggestionIDs() =
        AssistantSummaryModel::prepareAssistantReview(report);
    if (m_sheet) {
        m_sheet->close();
    }
    auto* sheet = new AssistantSuggestionReviewSheet(
        std::move(report), valueSet, m_model.selectedAssistantSuggestionIDs(), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &AssistantSuggestionReviewSheet::confirmationRequested, this,
            [](const ProfileSuggestionConfirmation& confirmation) {
                emit ApplicationEvents::shared().confirmProfileSuggestionRequested(
                    toQString(confirmation.fieldID), toQString(confirmation.profileFieldID),
                    toQString(confirmation.value));
            });
    connect(sheet, &QDialog::accepted, this, [this] {
        AssistantSummaryModel::applySelectedAssistantSuggestions(
            m_store, AssistantSummaryModel::selectedProfileValueSet(m_profileStore),
            m_model.selectedAssistantSuggestionIDs());
    });
    m_sheet = sheet;
    sheet->open();
}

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
    if (m_editorIndex.isValid()) {
        m_delegate->editorSizeChanged(m_editorIndex);
    }
}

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
