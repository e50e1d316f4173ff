/*
 * Shows the review step of the wizard and lets the user pick a source column for each template
 * field. Choices in a picker go straight to the review model. The way back is refresh(), which
 * re-reads the session and the model and rewrites texts, visibility and both picker lists. The
 * lists reconcile their rows instead of rebuilding them, so a picker the user is working in
 * survives a refresh. Programmatic changes to pickers and the check box run with signals blocked,
 * so showing state never writes it back.
 */
#include "app/wizard/BusinessWizardReviewPage.h"

#include "app/common/InterfaceLocalization.h"
#include "app/common/InterfaceText.h"
#include "app/common/QtConversions.h"
#include "app/wizard/BusinessWizardFrameModel.h"
#include "app/wizard/BusinessWizardReviewModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace orvane::app {

using namespace BusinessWizardWidgets;

// The empty choice is kept as a key and put through text() whenever it is shown. The grid starts
// without rows; show() creates and places them.
BusinessWizardMappingRows::BusinessWizardMappingRows(BusinessWizardFrameModel& model,
                                                     std::string emptyChoice, QWidget* parent)
    : QWidget(parent), m_model(model), m_emptyChoice(std::move(emptyChoice))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(0, 1);
    grid->setHorizontalSpacing(12);
}

// Creates the label and picker of one row but does not place them in the grid, which show() does.
// The choices come from m_shownHeaders, so that must already hold the current table's headers.
BusinessWizardMappingRows::Row BusinessWizardMappingRows::makeRow(const std::string& fieldID,
                                                                  const std::string& displayName)
{
    auto* name = new QLabel(toQString(displayName), this);
    name->setWordWrap(true);
    auto* picker = new QComboBox(this);
    picker->setObjectName(QStringLiteral("business-mapping-") + toQString(fieldID));
    picker->setFixedWidth(220);
    picker->setAccessibleName(interfaceText("Source column") + QStringLiteral(": ") + name->text());
    name->setBuddy(picker);
    picker->addItem(text(m_emptyChoice), QString());
    for (const auto& header : m_shownHeaders) {
        // A column of text offered for a check box says so: picked anyway, the dry run names
        // every cell the box cannot take.
        const QString shown =
            m_model.review().isTextColumnForButton(fieldID, header)
                ? interfaceFormat("%@ (text, not a check-box value)", {toQString(header)})
                : toQString(header);
        // The raw header travels as item data, because the shown text may carry the added remark.
        // Selection and lookup both go by this data, not by the text.
        picker->addItem(shown, toQString(header));
    }
    // activated fires for a choice by the user, not for setCurrentIndex. The field ID is captured
    // by value, so the handler stays right when rows are reordered.
    connect(picker, &QComboBox::activated, this, [this, picker, fieldID](int index) {
        m_model.review().setMappingSelection(fieldID,
                                             toStdString(picker->itemData(index).toString()));
    });
    // Lets eventFilter() see when this picker loses the focus.
    picker->installEventFilter(this);
    return {fieldID, name, picker};
}

// Makes the rows match the given fields and then re-reads each selection from the model. Rows are
// reused by field ID, and IDs without an entry in the session's mappings are left out. An ID may
// be listed only once, since a reused row is handed over a single time.
void BusinessWizardMappingRows::show(const std::vector<std::string>& fieldIDs)
{
    const auto& session = m_model.session();
    const auto headers = session.table ? session.table->headers : std::vector<std::string>{};
    // Remembers the list as requested, before a focused row is added to it; eventFilter() compares
    // against this to find rows that have outstayed it. It also passes this very vector back in,
    // so the assignment may be to itself.
    m_listedIDs = fieldIDs;
    QWidget* focused = QApplication::focusWidget();
    const auto hasFocus = [focused](const Row& row) { return row.picker == focused; };
    if (headers != m_shownHeaders) {
        // Other columns to choose from: every picker is made anew, the focus goes to the same
        // field's.
        const auto focusedRow = std::ranges::find_if(m_rows, hasFocus);
        // A copy of the ID, because the row it comes from is destroyed before the focus is
        // restored.
        std::optional<std::string> focusedID;
        if (focusedRow != m_rows.end()) {
            focusedID = focusedRow->fieldID;
        }
        for (auto& row : m_rows) {
            delete row.name;
            delete row.picker;
        }
        m_rows.clear();
        // Must be set before the nested call: makeRow() reads it, and with equal headers that call
        // skips this branch, so the recursion is one level deep.
        m_shownHeaders = headers;
        show(fieldIDs);
        // Without a previous focus the optional is empty and matches no row. A field that is no
        // longer listed gets no row either, and the focus is then left alone.
        if (const auto again = std::ranges::find(m_rows, focusedID, &Row::fieldID);
            focusedID && again != m_rows.end()) {
            // A picker just added to a visible parent is not shown yet; showing it first lets it
            // take the focus at once.
            again->picker->show();
            again->picker->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    // The listed fields, with the focused one kept where it was.
    std::vector<std::string> shownIDs;
    const auto focusedRow = std::ranges::find_if(m_rows, hasFocus);
    for (const auto& id : fieldIDs) {
        if (std::ranges::find(session.mappings, id, &BatchFieldMapping::fieldID) !=
            session.mappings.end()) {
            shownIDs.push_back(id);
        }
    }
    // Picking a column can take a field off the list while its picker still has the focus, so that
    // row stays near its old position. With rows A, B, C, the focus on B and a new list A, C, the
    // index is min(1, 2) = 1 and the rows stay A, B, C. With the focus on C and a new list of A
    // alone, min(2, 1) = 1 gives A, C.
    if (focusedRow != m_rows.end() &&
        std::ranges::find(shownIDs, focusedRow->fieldID) == shownIDs.end()) {
        const auto at = std::min<std::size_t>(static_cast<std::size_t>(focusedRow - m_rows.begin()),
                                              shownIDs.size());
        shownIDs.insert(shownIDs.begin() + static_cast<std::ptrdiff_t>(at), focusedRow->fieldID);
    }
    std::vector<std::string> rowIDs;
    for (const auto& row : m_rows) {
        rowIDs.push_back(row.fieldID);
    }
    // With the same fields in the same order the grid is left untouched and only the selections
    // below are updated.
    if (shownIDs != rowIDs) {
        auto* grid = static_cast<QGridLayout*>(layout());
        std::vector<Row> rows;
        for (const auto& id : shownIDs) {
            if (const auto kept = std::ranges::find(m_rows, id, &Row::fieldID);
                kept != m_rows.end()) {
                rows.push_back(*kept);
                // A null picker marks the old entry as taken over, so the deletion loop below
                // spares its widgets.
                kept->picker = nullptr;
            } else {
                rows.push_back(makeRow(id, m_model.review().shownFieldName(id)));
            }
        }
        for (const auto& gone : m_rows) {
            if (gone.picker) {
                delete gone.name;
                delete gone.picker;
            }
        }
        // Every reused widget leaves its old cell before any is placed again, so reordered rows
        // cannot meet in one cell. For new widgets this does nothing.
        for (const auto& kept : rows) {
            grid->removeWidget(kept.name);
            grid->removeWidget(kept.picker);
        }
        for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
            const auto& shown = rows[static_cast<std::size_t>(row)];
            grid->addWidget(shown.name, row, 0);
            grid->addWidget(shown.picker, row, 1);
        }
        m_rows = std::move(rows);
        // The tab order follows the rows.
        for (std::size_t i = 1; i < m_rows.size(); ++i) {
            setTabOrder(m_rows[i - 1].picker, m_rows[i].picker);
        }
    }
    // An empty list hides itself and takes no room in the page.
    setVisible(!m_rows.empty());
    const auto fed = m_model.review().splitFedColumns();
    for (const auto& [id, name, picker] : m_rows) {
        const QSignalBlocker block(picker);
        const int index = picker->findData(toQString(m_model.review().mappingSelection(id)));
        // A selection that matches no item, such as a column the table lacks, falls back to item
        // 0, the empty choice.
        picker->setCurrentIndex(index < 0 ? 0 : index);
        // A box of a split filled through another box's column says so in place of "no column".
        const auto column = fed.find(id);
        // Set in both cases because rows are reused: a box that is no longer fed by a split must
        // get its normal empty choice back.
        picker->setItemText(
            0, column == fed.end()
                   ? text(m_emptyChoice)
                   : text(BusinessWizardText{interfaceKey("Filled from %@"), {column->second}}));
    }
}

// Removes a row that show() kept only for its focus, once the focus really moves on. The event
// itself is passed on to the picker.
bool BusinessWizardMappingRows::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const auto row =
            std::ranges::find(m_rows, watched, [](const Row& r) -> QObject* { return r.picker; });
        // The picker's own list and another window take the focus only for a while.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
            row != m_rows.end() &&
            std::ranges::find(m_listedIDs, row->fieldID) == m_listedIDs.end()) {
            // Queued because show() deletes this picker, which is still handling the event. By the
            // time it runs the focus has left, so the row is no longer kept.
            QMetaObject::invokeMethod(
                this, [this] { show(m_listedIDs); }, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Builds the widgets once and connects them; most texts and all state wait for refresh().
BusinessWizardReviewPage::BusinessWizardReviewPage(BusinessWizardFrameModel& model, QWidget* parent)
    : BusinessWizardPage(parent), m_model(model)
{
    auto* column = pageColumn(this, QStringLiteral("business-review-step"), 14, m_title);

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(14);
    m_ready = wrappingLabel(m_body, QStringLiteral("business-review-ready"));
    body->addWidget(m_ready);
    m_splits = wrappingLabel(m_body, QStringLiteral("business-review-split-identifiers"));
    body->addWidget(m_splits);
    m_validationSlot = new QVBoxLayout;
    body->addLayout(m_validationSlot);
    m_largeBatch = new QCheckBox(m_body);
    m_largeBatch->setObjectName(QStringLiteral("business-large-batch-confirmation"));
    // Unlike a picker's activated signal, toggled also fires on setChecked, so refresh() has to
    // block it.
    connect(m_largeBatch, &QCheckBox::toggled, this,
            [this](bool on) { m_model.review().setLargeBatchConfirmed(on); });
    body->addWidget(m_largeBatch);
    // Holds only messages, which refresh() deletes and recreates. The pickers sit in a separate
    // widget below so that they outlive this.
    m_attention = new QWidget(m_body);
    m_attention->setLayout(new QVBoxLayout);
    m_attention->layout()->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_attention);
    m_attentionRows = new BusinessWizardMappingRows(model, interfaceKey("Unmapped"), m_body);
    m_attentionRows->setObjectName(QStringLiteral("business-review-attention-rows"));
    body->addWidget(m_attentionRows);

    m_advanced = new DisclosureGroup(m_body);
    m_advanced->setObjectName(QStringLiteral("business-advanced-mapping"));
    auto* advanced = new QVBoxLayout(m_advanced->content());
    advanced->setContentsMargins(16, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    m_load = new QPushButton(m_advanced->content());
    m_load->setObjectName(QStringLiteral("business-load-saved-mapping"));
    connect(m_load, &QPushButton::clicked, this, [this] { m_model.review().applySavedMapping(); });
    buttons->addWidget(m_load);
    m_save = new QPushButton(m_advanced->content());
    m_save->setObjectName(QStringLiteral("business-save-current-mapping"));
    connect(m_save, &QPushButton::clicked, this, [this] { m_model.review().saveCurrentMapping(); });
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    advanced->addLayout(buttons);
    m_templateMessage =
        wrappingLabel(m_advanced->content(), QStringLiteral("business-mapping-message"));
    setCaption(m_templateMessage);
    setSecondary(m_templateMessage);
    advanced->addWidget(m_templateMessage);
    m_all = new DisclosureGroup(m_advanced->content());
    m_all->setObjectName(QStringLiteral("business-all-mappings"));
    auto* all = new QVBoxLayout(m_all->content());
    all->setContentsMargins(16, 0, 0, 0);
    // Lists every mapping, where an empty column is an ordinary choice, hence a different wording
    // from "Unmapped" in the attention list.
    m_allRows = new BusinessWizardMappingRows(model, interfaceKey("Do not fill"), m_all->content());
    all->addWidget(m_allRows);
    advanced->addWidget(m_all);
    body->addWidget(m_advanced);
    column->addWidget(m_body);
    column->addStretch(1);
}

// Brings the whole page in line with the session. Without a table the body is hidden and nothing
// below runs, since the rest reads the table.
void BusinessWizardReviewPage::refresh()
{
    const auto& session = m_model.session();
    const auto& review = m_model.review();
    m_title->setText(interfaceText("Review"));
    m_body->setVisible(session.table != nullptr);
    if (!session.table) {
        return;
    }
    const auto rowCount = session.table->rowCount();
    m_ready->setText(text(review.readyLine()));
    QStringList splitLines;
    // One line per split: a column SSN feeding boxes A, B and C gives "SSN fills its 3 boxes: A;
    // B; C."
    for (const auto& feed : review.splitFeeds()) {
        QStringList boxes;
        for (const auto& name : feed.displayNames) {
            boxes << toQString(name);
        }
        splitLines << text(BusinessWizardText{interfaceKey("%@ fills its %@ boxes: %@."),
                                              {feed.column, std::to_string(boxes.size()),
                                               toStdString(boxes.join(QStringLiteral("; ")))}});
    }
    m_splits->setVisible(!splitLines.isEmpty());
    m_splits->setText(splitLines.join(QLatin1Char('\n')));
    // Asked for from 1001 records on; exactly 1000 needs no confirmation.
    m_largeBatch->setVisible(rowCount > 1000);
    m_largeBatch->setText(text(BusinessWizardText{
        interfaceKey(
            "I reviewed the %@-record batch summary and want to generate one ZIP package."),
        {std::to_string(rowCount)}}));
    {
        // Without the blocker, setChecked would send the value back to the model in the middle of
        // a refresh.
        const QSignalBlocker block(m_largeBatch);
        m_largeBatch->setChecked(session.largeBatchConfirmed);
    }

    // Deleted at once, so old messages never stand beside the new ones. Direct children suffice,
    // as each takes its own children along.
    for (auto* child : m_attention->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        delete child;
    }
    const auto selected = review.selectedMappings();
    const auto attention = review.reviewAttention();
    std::vector<std::string> attentionIDs;
    // The fields that block are listed with their pickers, also when nothing is mapped yet (then
    // they are the required fields): the user maps them here rather than among all the mappings.
    for (const auto& m : attention) {
        attentionIDs.push_back(m.fieldID);
    }
    // This case comes first: with nothing mapped and two required fields, the red message replaces
    // the count, yet both fields still get their pickers below.
    if (selected.empty()) {
        auto* none = wrappingLabel(m_attention, QStringLiteral("business-review-needs-attention"));
        none->setText(interfaceText("Choose at least one field to fill from this table."));
        setColor(none, red());
        m_attention->layout()->addWidget(none);
    } else if (!attention.empty()) {
        m_attention->layout()->addWidget(
            statusLabel(m_attention, "exclamationmark.triangle.fill", orange(),
                        text(BusinessWizardText{interfaceKey("%@ mappings need attention"),
                                                {std::to_string(attention.size())}}),
                        QStringLiteral("business-review-needs-attention")));
    } else {
        m_attention->layout()->addWidget(
            statusLabel(m_attention, "checkmark.circle.fill", green(),
                        interfaceText("All mapped fields meet the confidence threshold.")));
    }
    // Data the user provided that no field takes is said here as well, where Generate is.
    if (const auto unused = review.unusedColumnsLine(); unused && !selected.empty()) {
        m_attention->layout()->addWidget(
            statusLabel(m_attention, "exclamationmark.triangle.fill", orange(), text(*unused),
                        QStringLiteral("business-review-unused-columns")));
    }
    m_attentionRows->show(attentionIDs);

    m_advanced->setTitle(interfaceText("Advanced mapping and templates"));
    m_load->setText(interfaceText("Load Saved Mapping"));
    m_load->setEnabled(review.hasSavedMapping());
    m_save->setText(interfaceText("Save Current Mapping"));
    // Any entry is enough, even one without a column.
    m_save->setEnabled(!session.mappings.empty());
    const auto templateLine = review.mappingTemplateLine();
    m_templateMessage->setVisible(templateLine.has_value());
    m_templateMessage->setText(templateLine ? text(*templateLine) : QString());
    // Counts entries, not filled fields: 12 entries of which 5 have a column still read "All 12
    // mappings".
    m_all->setTitle(text(BusinessWizardText{interfaceKey("All %@ mappings"),
                                            {std::to_string(session.mappings.size())}}));
    std::vector<std::string> allIDs;
    for (const auto& m : session.mappings) {
        allIDs.push_back(m.fieldID);
    }
    // A field needing attention appears in both lists. Each reads its selection from the model, so
    // a choice made in one shows in the other on refresh.
    m_allRows->show(allIDs);
}

} // namespace orvane::app
