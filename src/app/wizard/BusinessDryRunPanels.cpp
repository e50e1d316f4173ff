/*
 * Shows the results of the table check in two widgets: a panel with error and warning lists, and a
 * single status line for the review step. Both are passive: they are built once, and display then
 * switches visibility and texts to match the value it is given. The panel also remembers the row
 * texts it last showed, so that repeated refreshes with the same result leave the row labels in
 * place.
 */
#include "app/wizard/BusinessDryRunPanels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "app/wizard/BusinessWizardWidgets.h"

namespace orvane::app {

namespace {

constexpr const char* red = "#d93025";
constexpr const char* green = "#1e8e3e";
constexpr const char* orange = "#e8710a";

// The label has no parent yet; the caller must add it to a layout, which gives it an owner. Its
// text can be selected, so that messages can be copied.
QLabel* statusLabel(const char* objectName)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(objectName));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A symbol and a sentence in one colour, as rich text so they wrap together.
void setStatus(QLabel* label, const char* symbol, const char* color, const QString& text)
{
    label->setTextFormat(Qt::RichText);
    // The text is escaped because it is set as rich text, where a \"<\" would start a tag. All
    // three values go into one arg call, which fills them in a single pass, so a \"%1\" inside the
    // text is not replaced. The non-breaking space keeps the symbol on the same line as the first
    // word.
    label->setText(QStringLiteral("<span style=\"color:%1\">%2&nbsp;%3</span>")
                       .arg(QString::fromLatin1(color), toQString(symbol), text.toHtmlEscaped()));
}

// Plain digits without group separators: 12000 gives \"12000\" in any interface language.
QString number(std::int64_t value)
{
    return QString::number(value);
}

} // namespace

BusinessDryRunPanel::BusinessDryRunPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("business-data-validation"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    m_checking = statusLabel("business-data-validation-progress");
    m_errors = statusLabel("business-data-validation-errors");
    m_ready = statusLabel("business-data-validation-ready");
    m_warnings = statusLabel("business-data-validation-warnings");
    m_disclosure = new QToolButton;
    m_disclosure->setObjectName(QStringLiteral("business-data-validation-error-details"));
    m_disclosure->setCheckable(true);
    m_disclosure->setAutoRaise(true);
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_details = new QWidget;
    m_detailRows = new QVBoxLayout(m_details);
    m_detailRows->setContentsMargins(18, 0, 0, 0);
    m_detailRows->setSpacing(2);
    m_details->setVisible(false);
    // The arrow and the visibility follow the button's checked state. display reads that same
    // state, so a list the user opened is open again after the next check.
    connect(m_disclosure, &QToolButton::toggled, this, [this](bool open) {
        m_details->setVisible(open);
        m_disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    // Set by hand because the button starts unchecked and toggled is not emitted for a state that
    // did not change.
    m_disclosure->setArrowType(Qt::RightArrow);
    m_warningDisclosure = new QToolButton;
    m_warningDisclosure->setObjectName(QStringLiteral("business-data-validation-warning-details"));
    m_warningDisclosure->setCheckable(true);
    m_warningDisclosure->setAutoRaise(true);
    m_warningDisclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_warningDisclosure->setArrowType(Qt::RightArrow);
    m_warningDetails = new QWidget;
    m_warningRows = new QVBoxLayout(m_warningDetails);
    m_warningRows->setContentsMargins(18, 0, 0, 0);
    m_warningRows->setSpacing(2);
    m_warningDetails->setVisible(false);
    connect(m_warningDisclosure, &QToolButton::toggled, this, [this](bool open) {
        m_warningDetails->setVisible(open);
        m_warningDisclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    // The order here is the order on screen, with each disclosure button directly above its list.
    // The casts give the braced list one element type, which the loop needs. The layout also makes
    // the panel the parent of these widgets.
    for (QWidget* each : {static_cast<QWidget*>(m_checking), static_cast<QWidget*>(m_errors),
                          static_cast<QWidget*>(m_disclosure), m_details,
                          static_cast<QWidget*>(m_ready), static_cast<QWidget*>(m_warnings),
                          static_cast<QWidget*>(m_warningDisclosure), m_warningDetails}) {
        stack->addWidget(each);
    }
    // Runs the normal path once, so visibility and texts are consistent before the first result
    // arrives.
    display(BusinessDryRunValidation::Panel{});
}

void BusinessDryRunPanel::display(const BusinessDryRunValidation::Panel& panel)
{
    using Kind = BusinessDryRunValidation::Panel::Kind;
    m_checking->setVisible(panel.kind == Kind::checking);
    m_checking->setText(interfaceLocalized(QStringLiteral("Checking imported data...")));
    const bool errors = panel.kind == Kind::errors;
    m_errors->setVisible(errors);
    m_disclosure->setVisible(errors);
    // Both conditions are needed: the button stays checked while it is hidden, and without the
    // first test an opened list would remain after the errors are gone.
    m_details->setVisible(errors && m_disclosure->isChecked());
    m_ready->setVisible(panel.kind == Kind::ready);
    // Warnings do not depend on the outcome: they show beside errors as well as beside the ready
    // line, but not while a check runs, when counts are not known.
    const bool warnings =
        panel.kind != Kind::checking && panel.kind != Kind::hidden && panel.warningRowCount > 0;
    m_warnings->setVisible(warnings);
    m_warningDisclosure->setVisible(warnings);
    m_warningDetails->setVisible(warnings && m_warningDisclosure->isChecked());

    // A hidden line's text is set when it shows: each one set is laid out as rich text again.
    if (errors) {
        setStatus(m_errors, "\u2716", red,
                  InterfaceLocalization::format(
                      QStringLiteral("%@ of %@ records have errors. Correct the source data and "
                                     "import it again."),
                      {number(panel.errorRowCount), number(panel.rowCount)}));
    }
    m_disclosure->setText(InterfaceLocalization::format(QStringLiteral("Show data errors (%@)"),
                                                        {number(panel.errorRowCount)}));
    m_warningDisclosure->setText(InterfaceLocalization::format(
        QStringLiteral("Show data warnings (%@)"), {number(panel.warningRowCount)}));
    // Turns pairs of row number and message into lines such as \"Row 7: Name is required.\" It is
    // generic so that it serves both lists.
    const auto rowLines = [](const auto& listed) {
        QStringList lines;
        for (const auto& [row, message] : listed) {
            lines.push_back(InterfaceLocalization::format(QStringLiteral("Row %@: %@"),
                                                          {number(row), toQString(message)}));
        }
        return lines;
    };
    // Both lists are built for every kind of panel. BusinessDryRunValidation::panel leaves them
    // empty while checking, so the previous rows are then removed instead of lingering.
    const QStringList warningRows = rowLines(panel.listedWarnings);
    QStringList errorRows = rowLines(panel.listedErrors);
    // The note is added as one more row, so it takes part in the comparison in showRows and
    // disappears with the errors.
    if (panel.showsMoreErrorsNote) {
        errorRows.push_back(interfaceLocalized(QStringLiteral(
            "Showing the first 10 error rows. Correct the source table, then import it again.")));
    }
    // The rows are rebuilt only when they change: the panel is shown again at every refresh of
    // the page, and each new row lays the page out again.
    showRows(m_warningRows, m_shownWarningRows, warningRows);
    showRows(m_detailRows, m_shownErrorRows, errorRows);
    if (panel.kind == Kind::ready) {
        setStatus(m_ready, "\u2714", green,
                  InterfaceLocalization::format(
                      QStringLiteral("Checked %@ records. No blocking data errors."),
                      {number(panel.rowCount)}));
    }
    if (warnings) {
        setStatus(m_warnings, "\u26a0", orange,
                  InterfaceLocalization::format(
                      QStringLiteral("%@ records have warnings. Review them below; the run's "
                                     "validation report will list them too."),
                      {number(panel.warningRowCount)}));
    }
}

// Brings one list of labels in line with texts. shown is the caller's record of what that list
// displays, so each list needs its own, and nothing else may add rows to the layout or the record
// would no longer match.
void BusinessDryRunPanel::showRows(QVBoxLayout* rows, QStringList& shown, const QStringList& texts)
{
    if (!BusinessWizardWidgets::replaceShown(shown, texts)) {
        return;
    }
    // takeAt hands over the item and returns null once the layout is empty, which ends the loop.
    // The layout does not own the label, so the label and the item are deleted separately.
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& text : texts) {
        auto* label = new QLabel(text);
        // Messages can hold several sentences, so the rows wrap. The placeholder colour comes from
        // the palette and follows the theme.
        label->setWordWrap(true);
        label->setForegroundRole(QPalette::PlaceholderText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        rows->addWidget(label);
    }
}

BusinessDryRunReviewStatus::BusinessDryRunReviewStatus(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = statusLabel("business-review-validation-progress");
    layout->addWidget(m_label);
    display({});
}

// One label serves all states. Its object name changes with the state, so a lookup by name finds
// it only under the name of the state shown last. For none the widget is hidden and the label
// keeps its old name and text.
void BusinessDryRunReviewStatus::display(const BusinessDryRunValidation::ReviewStatus& status)
{
    using Kind = BusinessDryRunValidation::ReviewStatus::Kind;
    setVisible(status.kind != Kind::none);
    switch (status.kind) {
    case Kind::none:
        break;
    case Kind::checking:
        m_label->setObjectName(QStringLiteral("business-review-validation-progress"));
        // setStatus may have left the label in rich text mode, so the plain line switches it back.
        m_label->setTextFormat(Qt::PlainText);
        m_label->setText(interfaceLocalized(QStringLiteral("Checking imported data...")));
        break;
    // The count covers records with data errors only; reviewStatus takes it from the panel's
    // errorRowCount, which leaves out errors on unfilled fields.
    case Kind::blocked:
        m_label->setObjectName(QStringLiteral("business-review-data-errors"));
        setStatus(m_label, "\u2716", red,
                  InterfaceLocalization::format(
                      QStringLiteral("Generation is blocked: %@ records contain data errors. "
                                     "Correct the source table and import it again."),
                      {number(status.count)}));
        break;
    // Reached only when the number of checked rows equals the table's row count, so the count can
    // speak for all records.
    case Kind::passed:
        m_label->setObjectName(QStringLiteral("business-review-data-valid"));
        setStatus(m_label, "\u2714", green,
                  InterfaceLocalization::format(
                      QStringLiteral("All %@ records passed blocking data checks."),
                      {number(status.count)}));
        break;
    }
}

} // namespace orvane::app
