/*
 * Builds the sidebar's static pages: the header, the page without a form, the two visual-fields
 * pages and the working column with its search row, field list and footer. Each builder returns a
 * widget whose parent owns it, and stores in members the labels and buttons whose content changes
 * later, mostly created with empty text. Clicks leave through m_actions, go straight to the store
 * or call this view's own methods. The working column also creates the list model and delegate
 * that the inline editor depends on, so it has to be built before an editor can be opened.
 */
#include "app/sidebar/FieldSidebarView.h"

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "app/sidebar/AssistantSummaryView.h"
#include "app/sidebar/FieldListModel.h"
#include "app/sidebar/FieldRowDelegate.h"
#include "app/sidebar/SidebarStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane::app {

namespace {

// Takes text that is already translated, unlike emptyStateStep and iconButton, which translate the
// key they are given. The label has the stretch, so the icon keeps its natural width and long text
// wraps in what remains.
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
    // The active state shows twice, in the badge's filled blue and in the title's primary tint; an
    // inactive step is grey in both.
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

// One flag sets the look of all four steps. Buttons on the pages that show this column repeat its
// step numbers, so a change of order here has to be made in their titles too.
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

// The title is an untranslated key, translated here, so callers must not pass text that has
// already been through interfaceLocalized.
QPushButton* iconButton(const QString& title, const QString& symbol, QWidget* parent)
{
    auto* button = new QPushButton(SidebarStyle::icon(symbol), interfaceLocalized(title), parent);
    return button;
}

} // namespace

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
    // The title takes the spare width, which keeps the icon at the left edge.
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
    // This stretch and the equal one at the end share the spare height, so the content stays
    // centred vertically.
    layout->addStretch(1);
    layout->addWidget(symbolTitle(QStringLiteral("list.bullet.rectangle"),
                                  interfaceLocalized("What happens next"), SidebarTint::primary,
                                  page));
    auto* steps = new QWidget(page);
    auto* stepsLayout = new QVBoxLayout(steps);
    stepsLayout->setContentsMargins(0, 2, 0, 0);
    stepsLayout->setSpacing(10);
    // Opening a form is the step to take now, so it alone is drawn as active.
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
    // This page's layout keeps the style's default margins, so the wide side insets are set widget
    // by widget: 18 for the steps, 28 for the texts below.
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
    // Starts empty and is kept in a member so that the text can be set once it is known.
    m_suggestedAction =
        SidebarStyle::label({}, SidebarStyle::caption2Size, SidebarTint::secondary, page);
    m_suggestedAction->setAlignment(Qt::AlignCenter);
    m_suggestedAction->setContentsMargins(28, 0, 28, 0);
    layout->addWidget(m_suggestedAction);
    // The number in the title refers to step 2 in the column above.
    auto* open = iconButton(interfaceKey(QStringLiteral("2 Visual Fields")),
                            QStringLiteral("rectangle.dashed.and.paperclip"), page);
    open->setDefault(true);
    // The action is looked up in m_actions at the click, not when the page is built, so one
    // assigned later still takes effect.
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
    // This label and the detail below it are created empty and kept in members, because their text
    // depends on the fields of the open form.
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
    // Review is run by this view itself, while the buttons for editing and exporting hand over to
    // m_actions.
    connect(review, &QPushButton::clicked, this, [this] { runReview(); });
    // Kept in a member, unlike the two buttons before it, so that its state can be changed after
    // the page is built.
    m_readyExport = iconButton(interfaceKey(QStringLiteral("4 Export Flattened PDF")),
                               QStringLiteral("square.and.arrow.down"), page);
    m_readyExport->setObjectName(QStringLiteral("visual-fields-ready-export"));
    connect(m_readyExport, &QPushButton::clicked, this, [this] { call(m_actions.onExport); });
    // The order in this list is the order on the page, matching steps 2, 3 and 4 above.
    for (auto* button : {edit, review, m_readyExport}) {
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return page;
}

// Puts the column together from top to bottom, so the order of the addWidget calls is the order on
// screen. The list area alone gets a stretch factor, so it takes the spare height while the
// summary, search row and footer keep theirs.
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
    // The open or closed state of the checklist is written to m_model, so it is kept outside the
    // summary widget.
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
    // The model must hold the new text before renderList reads it. textChanged also fires when
    // code sets the text, so clearing the box from code renders the list again as well.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model.setSearchText(toStdString(text));
        renderList(false);
    });
    searchLayout->addWidget(m_search, 1);
    m_scopeButton = new QToolButton(search);
    m_scopeButton->setObjectName(QStringLiteral("field-scope"));
    m_scopeButton->setAutoRaise(true);
    // A press anywhere on the button opens the menu; the button has no click action of its own.
    m_scopeButton->setPopupMode(QToolButton::InstantPopup);
    m_scopeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_scopeButton->setIcon(SidebarStyle::icon(QStringLiteral("line.3.horizontal.decrease.circle")));
    m_scopeButton->setToolTip(interfaceLocalized("Choose which fields appear in this list"));
    // The menu belongs to the button and is created empty here.
    m_scopeButton->setMenu(new QMenu(m_scopeButton));
    searchLayout->addWidget(m_scopeButton);
    layout->addWidget(search);
    layout->addWidget(SidebarStyle::divider(page));

    // Holds two pages, the list and the message that no field needs attention. The page added
    // first, the list, is current until the other one is chosen.
    m_listOrReady = new QStackedWidget(page);
    m_listView = new QListView(m_listOrReady);
    m_listView->setObjectName(QStringLiteral("field-list"));
    m_listView->setFrameShape(QFrame::NoFrame);
    // The selected field lives in the store, where the footer buttons change it, so the view keeps
    // no second selection that could disagree with it.
    m_listView->setSelectionMode(QAbstractItemView::NoSelection);
    // A row with an open editor can be tall, and scrolling by whole items would leap over it. With
    // pixel steps the scroll bar's value is a distance, which scrollToEditorRow can animate
    // smoothly.
    m_listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A new width can change the height of the open editor, so the rows are laid out again when
    // the view is resized.
    m_listView->setResizeMode(QListView::Adjust);
    // The row that holds the editor is taller than the others; with uniform sizes Qt would take
    // one row's height for all of them.
    m_listView->setUniformItemSizes(false);
    m_listView->setSpacing(0);
    m_listView->setFocusPolicy(Qt::NoFocus);
    m_listView->viewport()->setAutoFillBackground(false);
    // The order matters here: the delegate's constructor takes references to both the model and
    // the view, so both must exist first.
    m_listModel = new FieldListModel(m_store, this);
    m_listView->setModel(m_listModel);
    m_delegate = new FieldRowDelegate(*m_listModel, *m_listView, this);
    // The delegate asks this view for the extra room of the open editor at a given width; the
    // answer is 0 while none is open.
    m_delegate->editorHeight = [this](int width) { return editorHeight(width); };
    m_listView->setItemDelegate(m_delegate);
    // An item view receives its mouse events on the viewport, so a filter installed on the view
    // itself would miss them.
    m_listView->viewport()->installEventFilter(this);
    m_listOrReady->addWidget(m_listView);

    // The second page of the stack, with a way back to the full list through the button at its
    // end.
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
    // Goes through chooseScope, the view's own method for changing the scope, rather than
    // switching the stack's page directly.
    connect(showAll, &QPushButton::clicked, this,
            [this] { chooseScope(FieldListScope::allFields); });
    readyLayout->addWidget(showAll, 0, Qt::AlignCenter);
    readyLayout->addStretch(1);
    m_listOrReady->addWidget(m_readyState);
    layout->addWidget(m_listOrReady, 1);

    layout->addWidget(SidebarStyle::divider(page));
    layout->addWidget(buildFooter());
    // Called last, when the scope button and its menu exist.
    updateScopeButton();
    return page;
}

// Lays out two lines: the action buttons, and below them a status line whose three labels start
// empty.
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
    // The stretch holds Clear All at the left edge, apart from the two navigation buttons on the
    // right.
    buttons->addStretch(1);
    m_previous = iconButton(interfaceKey(QStringLiteral("Previous Field")),
                            QStringLiteral("chevron.left"), footer);
    m_previous->setObjectName(QStringLiteral("field-previous"));
    // Moving between fields goes straight to the store, whereas Clear All is left to the owner
    // through m_actions.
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

    // The three labels share one parent widget, so the whole status line can be shown or hidden in
    // one step.
    m_footerStatus = new QWidget(footer);
    auto* status = new QHBoxLayout(m_footerStatus);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(6);
    m_footerPosition =
        SidebarStyle::label({}, SidebarStyle::caption2Size, SidebarTint::secondary, m_footerStatus);
    m_footerPosition->setObjectName(QStringLiteral("footer-position"));
    // SidebarStyle::label turns word wrap on; it is turned off again for each of the three labels
    // so that the status stays on a single line.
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
    // Position and requirement stay on the left, and the form state is pushed to the right edge.
    status->addStretch(1);
    status->addWidget(m_footerFormState);
    layout->addWidget(m_footerStatus);
    return footer;
}

} // namespace orvane::app
