/*
 * Builds the summary's widgets once and refills them from a presentation whenever render() is
 * called. The view keeps the metrics and checklist lines it drew last and rebuilds the tiles or
 * rows just when the incoming ones differ, so a render that changes the title or the progress
 * leaves those widgets in place. User actions leave as signals: the button raises reviewRequested,
 * while the toggle shows or hides the checklist itself before it raises checklistToggled.
 */
#include "app/sidebar/AssistantSummaryView.h"

#include "app/common/InterfaceLocalization.h"
#include "app/sidebar/SidebarStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane::app {

namespace {

QLabel* label(const QString& text, double size, SidebarTint tint, QWidget* parent,
              QFont::Weight weight = QFont::Normal)
{
    // Plain text is forced because a QLabel otherwise guesses the format, and a string that looks
    // like markup would be rendered instead of shown as written.
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(SidebarStyle::font(size, weight));
    SidebarStyle::setTint(label, tint);
    return label;
}

void clear(QLayout* layout)
{
    // takeAt() passes ownership of the item to the caller and returns null once the layout is
    // empty, which ends the loop. Deleting a tile or row takes its child labels with it. A nested
    // layout added directly would leave its widgets behind, so the callers add widgets alone.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

AssistantSummaryView::AssistantSummaryView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("assistant-summary"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 9, 12, 9);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(SidebarStyle::icon(QStringLiteral("sparkles")).pixmap(14, 14));
    header->addWidget(icon);
    m_title = label({}, SidebarStyle::subheadlineSize, SidebarTint::primary, this, QFont::DemiBold);
    m_title->setObjectName(QStringLiteral("assistant-summary-title"));
    header->addWidget(m_title);
    header->addStretch(1);
    m_review = new QPushButton(SidebarStyle::icon(QStringLiteral("checklist.checked")),
                               interfaceLocalized("Review Suggestions"), this);
    m_review->setObjectName(QStringLiteral("assistant-review-suggestions"));
    m_review->setFont(SidebarStyle::font(SidebarStyle::captionSize));
    connect(m_review, &QPushButton::clicked, this, &AssistantSummaryView::reviewRequested);
    header->addWidget(m_review);
    layout->addLayout(header);

    m_tiles = new QHBoxLayout();
    m_tiles->setSpacing(12);
    layout->addLayout(m_tiles);

    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    layout->addWidget(m_progress);

    m_checklistToggle = new QToolButton(this);
    m_checklistToggle->setText(interfaceLocalized("Form Checklist"));
    m_checklistToggle->setIcon(SidebarStyle::icon(QStringLiteral("checklist")));
    m_checklistToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_checklistToggle->setAutoRaise(true);
    m_checklistToggle->setCheckable(true);
    m_checklistToggle->setFont(SidebarStyle::font(SidebarStyle::captionSize, QFont::DemiBold));
    connect(m_checklistToggle, &QToolButton::toggled, this, [this](bool expanded) {
        // m_checklistBox is created after this connection; the lambda reads the member when the
        // toggle fires, by which time it is set.
        m_checklistBox->setVisible(expanded);
        emit checklistToggled(expanded);
    });
    layout->addWidget(m_checklistToggle, 0, Qt::AlignLeft);
    m_checklistBox = new QWidget(this);
    m_checklist = new QVBoxLayout(m_checklistBox);
    m_checklist->setContentsMargins(0, 2, 0, 0);
    m_checklist->setSpacing(6);
    layout->addWidget(m_checklistBox);
}

void AssistantSummaryView::render(const AssistantSummaryPresentation& summary,
                                  bool showingChecklist)
{
    m_title->setText(summary.title);
    m_review->setVisible(summary.showsReviewButton);

    // Tiles are recreated on a real change alone, which spares the widgets on renders that repeat
    // the same metrics.
    if (summary.metrics != m_metrics) {
        m_metrics = summary.metrics;
        clear(m_tiles);
        for (const auto& metric : m_metrics) {
            auto* tile = new QWidget(this);
            auto* column = new QVBoxLayout(tile);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(2);
            column->addWidget(
                label(metric.value, SidebarStyle::captionSize, metric.tint, tile, QFont::DemiBold));
            column->addWidget(
                label(metric.label, SidebarStyle::caption2Size, SidebarTint::secondary, tile));
            // Equal stretch factors share the width evenly among the tiles.
            m_tiles->addWidget(tile, 1);
        }
    }
    // Maps the fraction onto the bar's 0 to 1000 range and rounds: 0.4567 gives 456.7, plus 0.5 is
    // 457.2, and the cast cuts that to 457.
    m_progress->setValue(static_cast<int>(summary.progress * 1000 + 0.5));

    if (summary.checklist != m_checklistLines) {
        m_checklistLines = summary.checklist;
        clear(m_checklist);
        for (const auto& line : m_checklistLines) {
            auto* row = new QWidget(m_checklistBox);
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->setSpacing(5);
            auto* icon = new QLabel(row);
            icon->setPixmap(SidebarStyle::icon(line.symbol).pixmap(12, 12));
            rowLayout->addWidget(icon, 0, Qt::AlignTop);
            auto* text = label(line.text, SidebarStyle::captionSize, line.tint, row);
            text->setWordWrap(true);
            rowLayout->addWidget(text, 1);
            m_checklist->addWidget(row);
        }
        // The note lives in the same layout as the rows, so clear() removes it and each rebuild
        // has to add it again at the end.
        auto* note = label(interfaceLocalized("Check official instructions for eligibility, "
                                              "calculations, and filing requirements."),
                           SidebarStyle::caption2Size, SidebarTint::secondary, m_checklistBox);
        note->setWordWrap(true);
        m_checklist->addWidget(note);
    }
    const bool hasChecklist = !summary.checklist.empty();
    m_checklistToggle->setVisible(hasChecklist);
    {
        // Without the blocker, setChecked() would emit toggled and report the caller's own state
        // back as a user action. The lambda is silenced too, so the box's visibility is set by
        // hand below.
        const QSignalBlocker blocker(m_checklistToggle);
        m_checklistToggle->setChecked(showingChecklist);
    }
    m_checklistBox->setVisible(hasChecklist && showingChecklist);
}

} // namespace orvane::app
