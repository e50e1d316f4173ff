/*
 * Builds the recovery widgets once and then redraws them from the content passed to display(),
 * which shows one of three states: a mismatch message, a "preparing" line, or the full body. That
 * content is copied into m_content so the statistics section can redraw itself later without the
 * caller. Ticks, export names and layout clicks leave as signals, and the caller is expected to
 * answer with new content through display(). Widget updates made by code run under signal blockers
 * where they would otherwise be reported as user edits. Statistics are worked out only while their
 * section is open, and the last result is cached.
 */
#include "app/wizard/BusinessRecoveryReviewPanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "app/wizard/BusinessRecoveryReview.h"

namespace orvane::app {

namespace {

// Gives plain digits without group separators, so 1234 stays "1234"; the category counts in
// refreshStatistics() go through QLocale instead.
QString number(long long value)
{
    return QString::number(value);
}

// The label has no parent yet; the layout it is added to hands it to the widget that owns that
// layout. Its text can be selected with the mouse, so figures can be copied.
QLabel* caption(const QString& text = {})
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString decimalText(const RecoveryStatistics::Decimal& value)
{
    return toQString(RecoveryStatistics::text(value));
}

} // namespace

BusinessRecoveryReviewPanel::BusinessRecoveryReviewPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("business-recovery-review"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    m_count = new QLabel;
    m_count->setWordWrap(true);
    stack->addWidget(m_count);

    m_preparing = new QLabel(interfaceLocalized(QStringLiteral("Preparing field preview...")));
    m_preparing->setObjectName(QStringLiteral("business-recovery-preparing"));
    stack->addWidget(m_preparing);

    // Everything that needs a recovery result lives in this one container, so display() can hide
    // or show it with a single call.
    m_body = new QWidget;
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);
    stack->addWidget(m_body);

    // Statistics panel.
    m_statisticsButton = new QToolButton;
    m_statisticsButton->setObjectName(QStringLiteral("business-recovery-statistics"));
    m_statisticsButton->setAutoRaise(true);
    m_statisticsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_statisticsButton->setText(interfaceLocalized(QStringLiteral("Recovery statistics")));
    // Opening the section is what triggers the calculation, because refreshStatistics() returns
    // early while it is closed.
    connect(m_statisticsButton, &QToolButton::clicked, this, [this] {
        m_statisticsExpanded = !m_statisticsExpanded;
        refreshStatistics();
    });
    body->addWidget(m_statisticsButton);
    m_statistics = buildStatistics();
    body->addWidget(m_statistics);

    body->addLayout(buildLayoutRow());

    body->addWidget(caption(interfaceLocalized(
        QStringLiteral("Choose the columns for the primary CSV/XLSX table. The complete raw "
                       "recovery remains in raw/ inside the ZIP."))));
    // No signal is connected to this box. Its state lives in the widget alone, is read through
    // includeUTF8BOM(), and survives display() and resetStatistics(), which do not touch it.
    m_bom =
        new QCheckBox(interfaceLocalized(QStringLiteral("Add UTF-8 BOM for older Windows Excel")));
    m_bom->setObjectName(QStringLiteral("business-recovery-utf8-bom"));
    m_bom->setToolTip(interfaceLocalized(
        QStringLiteral("Enable only when the CSV will be opened in an older Windows version of "
                       "Excel. XLSX does not need this option.")));
    body->addWidget(m_bom);

    m_noColumns = new QLabel(interfaceLocalized(
        QStringLiteral("No recoverable fields were found in the selected PDFs.")));
    m_noColumns->setObjectName(QStringLiteral("business-review-needs-attention"));
    m_noColumns->setStyleSheet(QStringLiteral("color: #d93025;"));
    body->addWidget(m_noColumns);
    // Holds the rows that rebuildColumns() makes. Only m_columnRows is emptied and refilled; this
    // widget and its layout stay.
    m_columns = new QWidget;
    m_columnRows = new QVBoxLayout(m_columns);
    m_columnRows->setContentsMargins(0, 0, 0, 0);
    m_columnRows->setSpacing(4);
    body->addWidget(m_columns);
    m_columnCount = caption();
    m_columnCount->setObjectName(QStringLiteral("business-recovery-column-preview"));
    body->addWidget(m_columnCount);

    // Must come after the widgets are created, because display() uses them. Default content
    // matches the template but has no recovery, so the panel starts with a count of 0, the
    // "preparing" line and a hidden body.
    display({});
}

QWidget* BusinessRecoveryReviewPanel::buildStatistics()
{
    auto* panel = new QWidget;
    auto* statistics = new QVBoxLayout(panel);
    statistics->setContentsMargins(18, 0, 0, 0);
    statistics->setSpacing(8);
    m_recovered = caption();
    statistics->addWidget(m_recovered);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->addWidget(new QLabel(interfaceLocalized(QStringLiteral("Field"))));
    m_field = new QComboBox;
    m_field->setObjectName(QStringLiteral("business-statistics-field"));
    m_field->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The activated signal comes only from a choice by the user, not from the refill in
    // refreshStatistics(). The number option is dropped because it was chosen for the previous
    // column, whose values may have been amounts where the new one holds text.
    connect(m_field, &QComboBox::activated, this, [this](int index) {
        m_statisticsColumn = toStdString(m_field->itemData(index).toString());
        m_statisticsNumeric = false;
        refreshStatistics();
    });
    fieldRow->addWidget(m_field);
    fieldRow->addStretch(1);
    statistics->addLayout(fieldRow);
    m_fill = caption();
    statistics->addWidget(m_fill);
    m_sensitive = caption(interfaceLocalized(
        QStringLiteral("Sensitive field values are hidden; only completion counts are shown.")));
    statistics->addWidget(m_sensitive);
    m_numeric =
        new QCheckBox(interfaceLocalized(QStringLiteral("Treat as numbers (same unit/currency)")));
    m_numeric->setObjectName(QStringLiteral("business-statistics-numeric-toggle"));
    // Unlike activated on the picker, toggled also fires when code changes the tick, so
    // refreshStatistics() blocks this box while setting it.
    connect(m_numeric, &QCheckBox::toggled, this, [this](bool on) {
        m_statisticsNumeric = on;
        refreshStatistics();
    });
    statistics->addWidget(m_numeric);
    m_numbers = caption();
    statistics->addWidget(m_numbers);
    m_categories = new QWidget;
    m_categoryRows = new QVBoxLayout(m_categories);
    m_categoryRows->setContentsMargins(0, 0, 0, 0);
    m_categoryRows->setSpacing(2);
    statistics->addWidget(m_categories);
    return panel;
}

// The layout choice: two segments, at most 420 wide.
QHBoxLayout* BusinessRecoveryReviewPanel::buildLayoutRow()
{
    auto* layoutRow = new QHBoxLayout;
    layoutRow->setSpacing(0);
    layoutRow->addWidget(new QLabel(interfaceLocalized(QStringLiteral("Recovery layout"))));
    layoutRow->addSpacing(8);
    // A button group is exclusive by default, so checking one segment unchecks the other. It is
    // not a widget and no layout owns it, hence the explicit parent.
    m_layout = new QButtonGroup(this);
    auto* combined = new QPushButton(interfaceLocalized(QStringLiteral("Combined table")));
    combined->setObjectName(QStringLiteral("business-recovery-layout-combined"));
    auto* perPerson = new QPushButton(interfaceLocalized(QStringLiteral("One person per file")));
    perPerson->setObjectName(QStringLiteral("business-recovery-layout-per-person"));
    for (QPushButton* segment : {combined, perPerson}) {
        segment->setCheckable(true);
        // Inside a dialog, an auto-default button could be pressed by the Enter key; a segment
        // should change only when it is chosen directly.
        segment->setAutoDefault(false);
        segment->setMaximumWidth(210);
        layoutRow->addWidget(segment);
    }
    // The enum values serve as button ids, so a clicked id can be cast straight back to a layout
    // and display() can find the segment for a given layout.
    m_layout->addButton(combined, static_cast<int>(BusinessDataLayout::multipleRecordsPerFile));
    m_layout->addButton(perPerson, static_cast<int>(BusinessDataLayout::oneRecordPerFile));
    connect(m_layout, &QButtonGroup::idClicked, this,
            [this](int id) { emit layoutChanged(static_cast<BusinessDataLayout>(id)); });
    layoutRow->addStretch(1);
    return layoutRow;
}

bool BusinessRecoveryReviewPanel::includeUTF8BOM() const
{
    return m_bom->isChecked();
}

// The fields are reset before the refresh because it reads them. With the section closed the
// refresh stops early, so no statistics are computed here and the cached result stays until
// another key replaces it.
void BusinessRecoveryReviewPanel::resetStatistics()
{
    m_statisticsColumn.clear();
    m_statisticsNumeric = false;
    m_statisticsExpanded = false;
    refreshStatistics();
}

// Stores the content first, since refreshStatistics() reads m_content and not the argument. Both
// early returns leave the column rows and statistics as they were, out of sight in the hidden
// body, until content with a recovery arrives.
void BusinessRecoveryReviewPanel::display(const BusinessRecoveryReviewContent& content)
{
    m_content = content;
    if (!content.matchesTemplate) {
        // No preview is prepared for PDFs that do not match: say why instead of promising one.
        m_count->setText(toQString(content.compatibilityMessage));
        m_count->setStyleSheet(QStringLiteral("color: #d93025;"));
        m_preparing->hide();
        m_body->hide();
        return;
    }
    // Removes the red left by an earlier mismatch.
    m_count->setStyleSheet(QString());
    m_count->setText(InterfaceLocalization::format(
        QStringLiteral(
            "%@ PDFs match this template and will be exported as one CSV/XLSX ZIP package."),
        {number(content.pdfCount)}));
    m_preparing->setVisible(!content.recovery);
    m_body->setVisible(content.recovery != nullptr);
    if (!content.recovery) {
        return;
    }
    const std::vector<std::string>& columns = content.recovery->columns;
    // Rows are rebuilt only when the column list itself changes. Rebuilding on each call would
    // destroy the name box being typed in, along with its focus and cursor.
    if (columns != m_shownColumns) {
        rebuildColumns(columns);
    }
    for (auto& [column, editors] : m_columnEditors) {
        // Without the blocker, setting the tick would emit toggled and go out as
        // columnSelectionChanged, as if the user had clicked.
        const QSignalBlocker blockBox(editors.first);
        editors.first->setChecked(
            BusinessRecoveryReview::isColumnSelected(content.selectedColumns, column));
        const QString alias =
            toQString(BusinessRecoveryReview::columnAlias(content.aliases, column));
        // Never rewrite the field being typed in.
        if (!editors.second->hasFocus() && editors.second->text() != alias) {
            const QSignalBlocker blockEdit(editors.second);
            editors.second->setText(alias);
            // A name longer than the box shows its start, as the label beside it does.
            editors.second->setCursorPosition(0);
        }
    }
    // With no columns the red note replaces both the rows and the count line, while the statistics
    // and layout controls remain.
    m_noColumns->setVisible(columns.empty());
    m_columns->setVisible(!columns.empty());
    m_columnCount->setVisible(!columns.empty());
    // The first number is the size of the selected set as handed in, not a count of ticked rows: 3
    // selected names and 5 columns give "3 of 5".
    m_columnCount->setText(InterfaceLocalization::format(
        QStringLiteral("%@ of %@ columns will be exported."),
        {number(static_cast<long long>(content.selectedColumns.size())),
         number(static_cast<long long>(columns.size()))}));
    // button() returns null for an id that is not in the group, and the segments then stay as they
    // are. Checking one segment lets the exclusive group uncheck the other.
    if (QAbstractButton* segment = m_layout->button(static_cast<int>(content.layout))) {
        const QSignalBlocker block(segment);
        segment->setChecked(true);
    }
    refreshStatistics();
}

// Deleting a row widget also deletes its tick, label and name box, which leaves the pointers in
// m_columnEditors dangling; the map must therefore be cleared and refilled before display() walks
// it again.
void BusinessRecoveryReviewPanel::rebuildColumns(const std::vector<std::string>& columns)
{
    while (QLayoutItem* item = m_columnRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_columnEditors.clear();
    for (const std::string& column : columns) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        const QString name = toQString(column);
        auto* tick = new QCheckBox;
        tick->setAccessibleName(name);
        auto* label = new QLabel(name);
        auto* alias = new QLineEdit;
        alias->setPlaceholderText(interfaceLocalized(QStringLiteral("Export column name")));
        alias->setFixedWidth(220);
        alias->setAccessibleName(name);
        // Both handlers capture the name by value, because the column list passed in need not
        // outlive this call.
        connect(tick, &QCheckBox::toggled, this,
                [this, name](bool on) { emit columnSelectionChanged(name, on); });
        // textEdited fires for typing but not for setText(), so names filled in by display() are
        // not reported back.
        connect(alias, &QLineEdit::textEdited, this,
                [this, name](const QString& text) { emit columnAliasChanged(name, text); });
        line->addWidget(tick);
        line->addWidget(label);
        line->addStretch(1);
        line->addWidget(alias);
        m_columnRows->addWidget(row);
        // Rows appear in the order of the list, while the map is sorted by name and serves only
        // for lookup. It keeps one pair per name, so each column name must occur once.
        m_columnEditors[column] = {tick, alias};
    }
    // Remembered last, so that display() can tell whether the next list differs from the rows now
    // on screen.
    m_shownColumns = columns;
}

// Updates the arrow and its spoken state in every case, then goes on only with a recovery and an
// open section. The rest takes the cached statistics, or computes them, and redraws the section
// from them.
void BusinessRecoveryReviewPanel::refreshStatistics()
{
    m_statisticsButton->setArrowType(m_statisticsExpanded ? Qt::DownArrow : Qt::RightArrow);
    m_statisticsButton->setAccessibleDescription(interfaceLocalized(
        m_statisticsExpanded ? QStringLiteral("Expanded") : QStringLiteral("Collapsed")));
    m_statistics->setVisible(m_statisticsExpanded && m_content.recovery != nullptr);
    if (!m_content.recovery || !m_statisticsExpanded) {
        return;
    }
    const BatchRecoveryResult& result = *m_content.recovery;
    // Every recovered row is read once per choice of column, not on each redraw of the wizard.
    const StatisticsKey key{m_content.recovery, m_statisticsColumn, m_statisticsNumeric};
    // The key compares the recovery by pointer, not by content. Holding the shared pointer also
    // keeps that object alive, so a later result cannot reuse its address and be mistaken for it.
    // Only the last result is kept: ticking the number option and unticking it again computes
    // twice.
    if (!m_statisticsShown || m_statisticsShown->first != key) {
        m_statisticsShown.emplace(key, BusinessRecoveryReview::statistics(
                                           result, m_statisticsColumn, m_statisticsNumeric));
    }
    const auto& statistics = m_statisticsShown->second;
    m_recovered->setText(InterfaceLocalization::format(
        QStringLiteral("Recovered: %@ / %@ PDFs · %@ records"),
        {number(result.recoveredDocuments), number(result.totalDocuments),
         number(static_cast<long long>(result.rows.size()))}));
    {
        const QSignalBlocker block(m_field);
        m_field->clear();
        for (const std::string& column : result.columns) {
            m_field->addItem(toQString(column), toQString(column));
        }
        // Selects the column the statistics were made for, which matters when the user has not
        // picked one and m_statisticsColumn is still empty. An unknown column gives -1, which
        // leaves the picker without a selection.
        m_field->setCurrentIndex(m_field->findData(toQString(statistics.column)));
    }
    const auto& summary = statistics.summary;
    m_fill->setText(InterfaceLocalization::format(
        QStringLiteral("Filled: %@ · Blank: %@ · Fill rate: %@%%"),
        {number(summary.filledCount), number(summary.blankCount), number(statistics.fillRate)}));
    m_sensitive->setVisible(statistics.sensitive);
    m_numeric->setVisible(!statistics.sensitive);
    {
        // Without the blocker, a changed tick would emit toggled and start a nested refresh in the
        // middle of this one.
        const QSignalBlocker block(m_numeric);
        m_numeric->setChecked(m_statisticsNumeric);
    }
    QStringList numbers;
    if (statistics.numeric) {
        numbers << InterfaceLocalization::format(
            QStringLiteral("Parsed: %@ · Unrecognized: %@"),
            {number(summary.numericCount), number(summary.invalidNumericCount)});
        // The four figures are optional and shown only together. With all of them the text has
        // three lines; otherwise only the parsed and unrecognized counts appear.
        if (summary.total && summary.average && summary.minimum && summary.maximum) {
            numbers << InterfaceLocalization::format(
                QStringLiteral("Total: %@ · Average: %@"),
                {decimalText(*summary.total), decimalText(*summary.average)});
            numbers << InterfaceLocalization::format(
                QStringLiteral("Min: %@ · Max: %@"),
                {decimalText(*summary.minimum), decimalText(*summary.maximum)});
        }
    }
    m_numbers->setVisible(statistics.numeric);
    m_numbers->setText(numbers.join(QLatin1Char('\n')));
    // The rows are removed on each refresh, also in number mode, so those of a previous column
    // cannot linger.
    while (QLayoutItem* item = m_categoryRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_categories->setVisible(!statistics.numeric && !statistics.sensitive);
    if (!statistics.numeric) {
        // Follows the interface language and not the system's, so 1234 reads "1,234" in English.
        const QLocale locale(InterfaceLocalization::currentLanguageIdentifier());
        // Takes the first ten entries in the order the summary gives them: of 12 categories,
        // indexes 0 to 9 get a row.
        for (std::size_t i = 0; i < summary.categories.size() && i < 10; ++i) {
            auto* row = new QWidget;
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->addWidget(new QLabel(toQString(summary.categories[i].value)));
            line->addStretch(1);
            line->addWidget(new QLabel(locale.toString(summary.categories[i].count)));
            m_categoryRows->addWidget(row);
        }
    }
}

} // namespace orvane::app
