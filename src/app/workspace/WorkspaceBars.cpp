/*
 * Builds the strips around the workspace and keeps them in step with a WorkspaceBarsState.
 * Constructors create the widgets once and wire them to the callbacks in WorkspaceBarActions; the
 * apply() methods then copy the state into them and decide nothing about what is allowed. A click
 * therefore only asks the window for something, and the strips show the outcome when the next
 * apply() arrives. The step menus are rebuilt on each apply(), while the download menu is left to
 * its outside owner of content.
 */
#include "app/workspace/WorkspaceBars.h"

#include "app/common/InterfaceLocalization.h"
#include "app/common/InterfaceText.h"
#include "app/common/QtConversions.h"

#include <QAction>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane::app {

namespace {

QFrame* verticalDivider(QWidget* parent, int height)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedHeight(height);
    return line;
}

// The title is an English key, translated here. The object name must be plain Latin-1 text.
QToolButton* stepButton(std::string_view title, std::string_view icon, const char* objectName,
                        QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setText(interfaceText(title));
    button->setIcon(symbolIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    // A QToolButton takes focus by Tab alone unless told otherwise; this lets a click focus it
    // too.
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// Reads both colours from the parent's palette, or from the default one for a widget without a
// parent, and writes only the button text. It can be called again and again to switch between
// accented and muted.
void setAccent(QWidget* widget, bool accented)
{
    QPalette p = widget->palette();
    const QPalette base = widget->parentWidget() ? widget->parentWidget()->palette() : QPalette();
    // Only the enabled look changes: a disabled step keeps the style's disabled text.
    const QColor color =
        accented ? base.color(QPalette::Highlight) : base.color(QPalette::PlaceholderText);
    p.setColor(QPalette::Active, QPalette::ButtonText, color);
    p.setColor(QPalette::Inactive, QPalette::ButtonText, color);
    widget->setPalette(p);
}

} // namespace

WorkspaceModeBar::WorkspaceModeBar(WorkspaceBarActions actions, QWidget* parent)
    : QFrame(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("forms-mode-bar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);

    m_home = new QToolButton(this);
    m_home->setObjectName(QStringLiteral("forms-home-button"));
    m_home->setIcon(symbolIcon("house"));
    m_home->setIconSize(QSize(18, 18));
    m_home->setMinimumSize(32, 30);
    m_home->setToolTip(interfaceText("Back to start"));
    m_home->setAccessibleName(interfaceText("Back to start"));
    connect(m_home, &QToolButton::clicked, this, [this] { m_actions.showHome(); });
    row->addWidget(m_home);

    m_switch = new QFrame(this);
    m_switch->setObjectName(QStringLiteral("forms-mode-switch"));
    m_switch->setFixedWidth(260);
    m_switch->setToolTip(interfaceText("Choose Personal for single-form filling or Business for "
                                       "template-based batch workflows."));
    // The current mode's segment in the accent colour with white text, the other plain.
    m_switch->setStyleSheet(QStringLiteral(
        "#forms-mode-switch { border: 1px solid rgba(128, 128, 128, 0.25); border-radius: 6px; "
        "background: palette(base); }"
        "#forms-mode-switch QPushButton { border: none; border-radius: 5px; padding: 5px; "
        "background: transparent; color: palette(text); }"
        "#forms-mode-switch QPushButton:checked { background: palette(highlight); "
        "color: white; }"
        "#forms-mode-switch QPushButton:focus { border: 2px solid palette(highlight); }"
        "#forms-mode-switch QPushButton:disabled { color: palette(mid); }"));
    auto* segments = new QHBoxLayout(m_switch);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    // m_segments has two places, so allCases may hold no more than two modes; a third needs a
    // larger array. apply() walks the same list, which keeps index i on the same mode in both
    // loops.
    for (std::size_t i = 0; i < WorkspaceModes::allCases.size(); ++i) {
        const WorkspaceMode mode = WorkspaceModes::allCases[i];
        auto* segment = new QPushButton(interfaceText(WorkspaceModes::title(mode)), m_switch);
        const auto id = WorkspaceModes::id(mode);
        segment->setObjectName(QStringLiteral("forms-mode-") + toQString(id));
        segment->setCheckable(true);
        segment->setFixedHeight(36);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A checkable button flips its own check mark on a click, before the window has agreed to
        // the switch, and the segments are not exclusive among themselves. apply() has to follow
        // to leave exactly one checked. It can't loop back here, because setChecked() doesn't emit
        // clicked.
        connect(segment, &QPushButton::clicked, this, [this, mode] { m_actions.switchMode(mode); });
        segments->addWidget(segment);
        m_segments[i] = segment;
    }
    row->addWidget(m_switch);

    m_subtitle = new QLabel(this);
    QFont bold = m_subtitle->font();
    bold.setBold(true);
    // Scaled from the inherited size, so it follows the user's font: 10 points become 9.
    bold.setPointSizeF(bold.pointSizeF() * 0.9);
    m_subtitle->setFont(bold);
    row->addWidget(m_subtitle);
    row->addStretch(1);
}

void WorkspaceModeBar::apply(WorkspaceMode mode, const WorkspaceBarsState& state)
{
    m_home->setEnabled(state.isHomeEnabled);
    m_switch->setEnabled(state.isModeSwitchEnabled);
    for (std::size_t i = 0; i < WorkspaceModes::allCases.size(); ++i) {
        const bool selected = WorkspaceModes::allCases[i] == mode;
        m_segments[i]->setChecked(selected);
        m_segments[i]->setEnabled(state.isModeSwitchEnabled);
        // Tells screen readers which mode is current, which is otherwise shown by colour alone.
        m_segments[i]->setAccessibleDescription(
            interfaceText(selected ? "selected" : "not selected"));
    }
    m_subtitle->setText(interfaceText(WorkspaceModes::subtitle(mode)));
}

StepToolbar::StepToolbar(QAction* openAction, WorkspaceBarActions actions, QWidget* parent)
    : QFrame(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("forms-step-toolbar"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 8);
    // Holds all the steps, so apply() can hide them with one call while the toolbar frame itself
    // stays.
    m_personal = new QWidget(this);
    auto* row = new QHBoxLayout(m_personal);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_open = stepButton(interfaceKey("1 Open"), "folder", "forms-step-open", m_personal);
    // The action takes over the button's text, icon, tool tip and enabled state, replacing the
    // title and icon given above. Opening is enabled or disabled on the action, which is why
    // apply() doesn't touch this button.
    m_open->setDefaultAction(openAction);
    m_open->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAccent(m_open, true);
    row->addWidget(m_open);

    m_download = stepButton(interfaceKey("Download Forms"), "arrow.down.doc", "forms-step-download",
                            m_personal);
    m_downloadMenu = new QMenu(m_download);
    // setMenu() doesn't take ownership. This menu and the ones below have their button as parent,
    // so they are deleted with it.
    m_download->setMenu(m_downloadMenu);
    // The whole button opens the menu on a press; it has no click action of its own.
    m_download->setPopupMode(QToolButton::InstantPopup);
    row->addWidget(m_download);
    row->addWidget(verticalDivider(m_personal, 22));

    m_fill =
        stepButton(interfaceKey("2 Fill"), "person.text.rectangle", "forms-step-fill", m_personal);
    // Starts empty, as do the review and export menus. apply() reaches them through menu() and
    // fills them.
    m_fill->setMenu(new QMenu(m_fill));
    m_fill->setPopupMode(QToolButton::InstantPopup);
    row->addWidget(m_fill);

    m_visualFields = stepButton(interfaceKey("Visual Fields"), "rectangle.dashed.and.paperclip",
                                "forms-step-visual-fields", m_personal);
    connect(m_visualFields, &QToolButton::clicked, this, [this] { m_actions.openVisualFields(); });
    row->addWidget(m_visualFields);
    row->addStretch(1);

    m_review = stepButton(interfaceKey("3 Review"), "checklist", "forms-step-review", m_personal);
    m_review->setMenu(new QMenu(m_review));
    m_review->setPopupMode(QToolButton::InstantPopup);
    row->addWidget(m_review);

    m_export =
        new QPushButton(symbolIcon("square.and.arrow.down"), interfaceText("4 Export"), m_personal);
    m_export->setObjectName(QStringLiteral("forms-step-export"));
    m_export->setMenu(new QMenu(m_export));
    // Prominent only while enabled: the disabled colours stay the style's, so a disabled export
    // looks disabled.
    QPalette prominent = m_export->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        prominent.setColor(group, QPalette::Button, palette().color(QPalette::Highlight));
        prominent.setColor(group, QPalette::ButtonText, Qt::white);
    }
    m_export->setPalette(prominent);
    row->addWidget(m_export);

    outer->addWidget(m_personal);
}

// Replaces the whole content of a menu. It runs on every apply(), so actions live only until the
// next one and pointers to them must not be kept.
void StepToolbar::fillMenu(QMenu* menu, const std::vector<ToolbarMenuEntry>& entries)
{
    // Deletes the actions this menu owns, and their connections with them. Without it each apply()
    // would add the same entries again.
    menu->clear();
    for (const auto& entry : entries) {
        if (entry.role == ToolbarMenuEntry::Role::divider) {
            menu->addSeparator();
            continue;
        }
        // Profile names are shown as they stand; every other title is an English key.
        const QString title = entry.role == ToolbarMenuEntry::Role::applyProfile
                                  ? toQString(entry.title)
                                  : interfaceText(entry.title);
        QAction* action = menu->addAction(symbolIcon(entry.icon), title);
        action->setEnabled(entry.isEnabled);
        // The "no saved profiles" line is only a notice, so it gets no connection.
        if (entry.role != ToolbarMenuEntry::Role::noSavedProfiles) {
            // The entry is captured by copy: the vector belongs to the state passed to apply() and
            // may be gone when the user picks the action.
            connect(action, &QAction::triggered, this,
                    [this, entry] { m_actions.menuEntry(entry); });
        }
    }
}

// Copies a finished state into the buttons and rebuilds the three step menus. The open button
// follows its action, and the content of the download menu isn't handled here.
void StepToolbar::apply(const WorkspaceBarsState& state)
{
    m_personal->setVisible(state.hasToolbar);
    m_download->setEnabled(state.isDownloadEnabled);
    m_fill->setEnabled(state.isFillEnabled);
    m_visualFields->setEnabled(state.isVisualFieldsEnabled);
    m_visualFields->setToolTip(interfaceText(state.visualFieldsHelp));
    m_review->setEnabled(state.isReviewEnabled);
    m_export->setEnabled(state.isExportEnabled);
    for (QWidget* w : {static_cast<QWidget*>(m_fill), static_cast<QWidget*>(m_visualFields),
                       static_cast<QWidget*>(m_review)}) {
        // Accent and enabled state are separate. A step can be accented and disabled at once, and
        // then shows the style's disabled text because setAccent() leaves that colour group alone.
        setAccent(w, state.areDocumentStepsAccented);
    }
    fillMenu(m_fill->menu(), state.fillMenu);
    fillMenu(m_review->menu(), state.reviewMenu);
    fillMenu(m_export->menu(), state.exportMenu);
}

WorkspaceStatusBar::WorkspaceStatusBar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("forms-status-bar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(12);
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.9);
    // Set on the frame, so the labels inherit the smaller size. The badge has a fixed-width font
    // of its own and is given the same size by hand.
    setFont(caption);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const auto secondaryLabel = [&](const QString& s) {
        auto* l = new QLabel(s, this);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, secondary);
        l->setPalette(p);
        return l;
    };
    m_message = secondaryLabel({});
    m_message->setObjectName(QStringLiteral("forms-status-message"));
    // Ignored makes the layout disregard the text's width. With the stretch of 1 the label takes
    // whatever room is left, and a long sentence is shortened by elide() instead of widening the
    // window.
    m_message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_message, 1);
    m_task = new QLabel(this);
    row->addWidget(m_task);
    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("forms-status-form-badge"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(caption.pointSizeF());
    mono.setWeight(QFont::DemiBold);
    m_badge->setFont(mono);
    m_badge->setStyleSheet(QStringLiteral("QLabel { padding: 2px 6px; border-radius: 8px; "
                                          "background: rgba(128, 128, 128, 0.12); }"));
    row->addWidget(m_badge);
    m_autosaved = secondaryLabel(interfaceText("autosaved"));
    m_autosaved->setObjectName(QStringLiteral("forms-status-autosaved"));
    row->addWidget(m_autosaved);
    // Shown permanently; apply() doesn't change it.
    m_localOnly = secondaryLabel(interfaceText("local only"));
    row->addWidget(m_localOnly);
}

// Keeps the full sentence in m_status before shortening it for display. The task and badge labels
// are hidden when they have nothing to show, so no empty pill or gap is left in the row.
void WorkspaceStatusBar::apply(const WorkspaceBarsState& state)
{
    m_status = interfaceText(state.statusMessage);
    elide();
    m_task->setVisible(!state.businessTaskTitle.empty());
    m_task->setText(interfaceText(state.businessTaskTitle));
    m_badge->setVisible(state.formBadge.has_value());
    m_badge->setText(state.formBadge ? toQString(*state.formBadge) : QString());
    m_autosaved->setVisible(state.showsAutosaved);
}

// Gives the full translated sentence, even while the label shows a shortened one.
QString WorkspaceStatusBar::statusText() const
{
    return m_status;
}

// The room for the message changes with the strip, so the text is cut anew each time.
void WorkspaceStatusBar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    elide();
}

// Starts from m_status and not from the label's own text. Otherwise a sentence cut in a narrow
// window would stay cut after widening it. The tool tip carries the full sentence in either case.
void WorkspaceStatusBar::elide()
{
    m_message->setText(
        m_message->fontMetrics().elidedText(m_status, Qt::ElideRight, m_message->width()));
    m_message->setToolTip(m_status);
}

} // namespace orvane::app
