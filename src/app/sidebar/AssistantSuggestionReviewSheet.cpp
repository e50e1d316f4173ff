/*
 * Shows the suggestions that have a profile value and lets the user edit, in place, a selection
 * set that belongs to the caller. Each row is drawn from the stored report and value set through
 * AssistantSummaryModel; a tick changes the selection at once, Reveal changes m_revealed and
 * redraws, and Apply & Remember emits a signal. The sheet writes no form values itself: Apply
 * Selected and Cancel only close it with a result for the caller to act on. setReport replaces the
 * data while the sheet is open.
 */
#include "app/sidebar/AssistantSuggestionReviewSheet.h"

#include "app/common/ContentUnavailableView.h"
#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "app/sidebar/SidebarStyle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane::app {

// The selection is held by reference, so the caller's set must outlive the sheet. Ticks go
// straight into it, which means Cancel closes the sheet without putting earlier ticks back.
AssistantSuggestionReviewSheet::AssistantSuggestionReviewSheet(
    FormAssistantReport report, std::optional<FormProfileValueSet> profileValueSet,
    std::set<std::string>& selectedSuggestionIDs, QWidget* parent)
    : QDialog(parent), m_report(std::move(report)), m_profileValueSet(std::move(profileValueSet)),
      m_selection(selectedSuggestionIDs)
{
    setObjectName(QStringLiteral("assistant-suggestion-review"));
    setWindowTitle(interfaceLocalized("Review Suggestions"));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(16, 16, 16, 16);
    auto* icon = new QLabel(header);
    icon->setPixmap(SidebarStyle::icon(QStringLiteral("sparkles")).pixmap(16, 16));
    headerLayout->addWidget(icon);
    auto* title =
        SidebarStyle::label(interfaceLocalized("Review Suggestions"), SidebarStyle::headlineSize,
                            SidebarTint::primary, header, QFont::DemiBold);
    title->setWordWrap(false);
    headerLayout->addWidget(title);
    headerLayout->addStretch(1);
    auto* cancel = new QPushButton(interfaceLocalized("Cancel"), header);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    headerLayout->addWidget(cancel);
    m_apply = new QPushButton(interfaceLocalized("Apply Selected"), header);
    m_apply->setObjectName(QStringLiteral("suggestion-review-apply"));
    m_apply->setDefault(true);
    connect(m_apply, &QPushButton::clicked, this, &QDialog::accept);
    headerLayout->addWidget(m_apply);
    layout->addWidget(header);
    layout->addWidget(SidebarStyle::divider(this));

    // The choice between list and placeholder is made once, here. m_rows is set only in the list
    // branch, and setReport uses it to tell whether there are rows to redraw.
    if (!AssistantSummaryModel::actionableSuggestions(m_report).empty()) {
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setFixedSize(680, 360);
        auto* content = new QWidget(scroll);
        m_rows = new QVBoxLayout(content);
        m_rows->setContentsMargins(16, 0, 16, 0);
        m_rows->setSpacing(0);
        scroll->setWidget(content);
        layout->addWidget(scroll);
        rebuildRows();
    } else {
        auto* empty = new ContentUnavailableView(
            interfaceKey(QStringLiteral("No profile suggestions")),
            QStringLiteral("person.crop.circle.badge.questionmark"),
            interfaceLocalized(
                "Save or select a profile with matching values before applying suggestions."),
            this);
        empty->setFixedSize(640, 320);
        layout->addWidget(empty);
    }

    auto* footer = new QWidget(this);
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(16, 16, 16, 16);
    footerLayout->addWidget(
        SidebarStyle::label(interfaceLocalized("Only high-confidence safe suggestions are "
                                               "applied. Medium, low, and sensitive "
                                               "suggestions stay visible for review."),
                            SidebarStyle::captionSize, SidebarTint::secondary, footer));
    layout->addWidget(footer);
    // Sets the starting state: the caller may hand over a selection that is already filled, or an
    // empty one.
    updateApplyButton();
}

void AssistantSuggestionReviewSheet::setReport(FormAssistantReport report,
                                               std::optional<FormProfileValueSet> profileValueSet)
{
    // m_revealed and the selection are left alone. Both are keyed by suggestion id, so a row whose
    // id appears again in the new report keeps its tick and its revealed value.
    m_report = std::move(report);
    m_profileValueSet = std::move(profileValueSet);
    if (m_rows) {
        rebuildRows();
    }
    updateApplyButton();
}

void AssistantSuggestionReviewSheet::updateApplyButton()
{
    // Looks only at whether the set holds any id at all, not at whether that id has a row on show.
    m_apply->setEnabled(!m_selection.empty());
}

// Needs m_rows, so it may run only when the list branch of the constructor was taken. Clears the
// layout, then builds each row again from the current report, selection and revealed ids.
void AssistantSuggestionReviewSheet::rebuildRows()
{
    // Later, not now: the rows are rebuilt from inside a row button's own click.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        // Taking an item out of the layout does not remove its widget from the screen, so the old
        // row is hidden at once to keep it from showing beside the new ones until it is deleted.
        // The closing stretch has no widget.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // takeAt passes ownership of the layout item to the caller, and deleting the item does not
        // delete its widget.
        delete item;
    }
    // The list is a temporary that ends with the loop, so the button handlers below capture copies
    // of the id or the suggestion, never a reference.
    for (const auto& suggestion : AssistantSummaryModel::actionableSuggestions(m_report)) {
        const auto value = AssistantSummaryModel::profileValue(suggestion, m_profileValueSet);
        const auto row =
            AssistantSummaryModel::row(suggestion, value, m_revealed.contains(suggestion.id));
        auto* rowWidget = new QWidget(this);
        auto* rowLayout = new QHBoxLayout(rowWidget);
        rowLayout->setContentsMargins(0, 6, 0, 6);
        rowLayout->setSpacing(10);

        auto* tick = new QCheckBox(rowWidget);
        // Set before the signal is connected, so drawing a row never writes to the selection.
        tick->setChecked(m_selection.contains(suggestion.id));
        tick->setEnabled(row.isToggleEnabled);
        const std::string id = suggestion.id;
        connect(tick, &QCheckBox::toggled, this, [this, id](bool isOn) {
            if (isOn) {
                m_selection.insert(id);
            } else {
                m_selection.erase(id);
            }
            updateApplyButton();
        });
        rowLayout->addWidget(tick, 0, Qt::AlignTop);

        auto* column = new QVBoxLayout();
        column->setSpacing(5);
        auto* titleLine = new QHBoxLayout();
        titleLine->addWidget(SidebarStyle::label(row.fieldLabel, SidebarStyle::subheadlineSize,
                                                 SidebarTint::primary, rowWidget, QFont::DemiBold),
                             1);
        titleLine->addWidget(SidebarStyle::label(row.confidence.text, SidebarStyle::caption2Size,
                                                 row.confidence.tint, rowWidget, QFont::DemiBold),
                             0, Qt::AlignRight);
        column->addLayout(titleLine);

        auto* valueLine = new QHBoxLayout();
        valueLine->addWidget(SidebarStyle::label(row.profileLine, SidebarStyle::captionSize,
                                                 SidebarTint::secondary, rowWidget),
                             1);
        // Only sensitive suggestions can be revealed and only others can be confirmed, so a row
        // has at most one of the two buttons.
        if (row.canReveal) {
            const bool isRevealed = m_revealed.contains(id);
            auto* reveal =
                new QPushButton(interfaceLocalized(isRevealed ? "Hide" : "Reveal"), rowWidget);
            reveal->setFlat(true);
            connect(reveal, &QPushButton::clicked, this, [this, id] {
                // erase returns how many ids it removed, which makes this a toggle: the first
                // click removes 0 and inserts the id, the second removes 1 and leaves the value
                // hidden again.
                if (!m_revealed.erase(id)) {
                    m_revealed.insert(id);
                }
                // Rows are rebuilt after the click has been handled.
                QMetaObject::invokeMethod(
                    this, [this] { rebuildRows(); }, Qt::QueuedConnection);
            });
            valueLine->addWidget(reveal);
        }
        column->addLayout(valueLine);
        column->addWidget(SidebarStyle::label(row.reasonText, SidebarStyle::caption2Size,
                                              SidebarTint::secondary, rowWidget));
        column->addWidget(SidebarStyle::label(row.decisionDetail, SidebarStyle::caption2Size,
                                              SidebarTint::secondary, rowWidget));
        if (row.canConfirm) {
            // A lone "&" would mark a shortcut letter instead of showing.
            auto* confirm = new QPushButton(interfaceLocalized("Apply & Remember")
                                                .replace(QLatin1Char('&'), QStringLiteral("&&")),
                                            rowWidget);
            const FormAssistantSuggestion copy = suggestion;
            connect(confirm, &QPushButton::clicked, this, [this, copy] {
                const auto confirmation =
                    AssistantSummaryModel::confirm(copy, m_profileValueSet, m_selection);
                // confirm can drop the id from the selection even when it returns nothing, so the
                // button is refreshed before the result is checked. The signal goes last, since
                // its receiver may call setReport and replace this row.
                updateApplyButton();
                if (confirmation) {
                    emit confirmationRequested(*confirmation);
                }
            });
            column->addWidget(confirm, 0, Qt::AlignLeft);
            confirm->setObjectName(QStringLiteral("suggestion-remember-") + toQString(id));
        }
        rowLayout->addLayout(column, 1);
        m_rows->addWidget(rowWidget);
    }
    // Keeps a short list at the top of the scroll area; the next rebuild removes this stretch
    // along with the rows.
    m_rows->addStretch(1);
}

} // namespace orvane::app
