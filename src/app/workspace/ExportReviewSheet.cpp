/*
 * Lays out the list of findings shown before an export as a window-modal dialog and turns clicks
 * into signals. The constructor builds a header with Cancel and Continue above a scrolling list
 * that starts empty. setContent then labels Continue and fills the list, so it has to run before
 * the dialog has something to show; running it again replaces the earlier rows, which lets an open
 * sheet be refreshed. Nothing here closes the dialog: whoever receives the signals decides that,
 * and Escape too ends in a signal.
 */
#include "app/workspace/ExportReviewSheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "app/common/SymbolIcon.h"

namespace orvane::app {

namespace {

// Gives the colour as text that a Qt style sheet accepts. The info case yields a palette(...)
// expression, which only style sheets resolve, so code that needs a real QColor has to handle info
// separately, as labelRow does for its symbol.
QString colorName(const std::optional<ValidationIssue::Severity>& severity)
{
    if (!severity) {
        return QStringLiteral("#1e8e3e");
    }
    switch (*severity) {
    case ValidationIssue::Severity::error:
        return QStringLiteral("#d93025");
    case ValidationIssue::Severity::warning:
        return QStringLiteral("#e8710a");
    case ValidationIssue::Severity::info:
        break;
    }
    return QStringLiteral("palette(placeholder-text)");
}

// The symbol, in one colour when one is given.
QLabel* iconLabel(const QString& symbol, const QColor& color = {})
{
    auto* label = new QLabel;
    label->setPixmap(color.isValid() ? SymbolIcon::tintedPixmap(symbol, 16, color)
                                     : SymbolIcon::icon(symbol).pixmap(16, 16));
    // Keeps the symbol beside the first line when the text next to it wraps over several lines.
    label->setAlignment(Qt::AlignTop);
    return label;
}

// Builds the symbol and text part shared by plain rows and clickable issue rows. The widget comes
// back without a parent; the layout the caller adds it to takes it over.
QWidget* labelRow(const ExportReviewRow& row)
{
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(4, 3, 4, 3);
    layout->setSpacing(8);
    // An empty severity compares unequal to info, so placeholders go through colorName and get its
    // green. Info takes the colour from the palette because QColor cannot parse colorName's
    // palette(...) text.
    const QColor severityColor = row.severity == ValidationIssue::Severity::info
                                     ? widget->palette().color(QPalette::PlaceholderText)
                                     : QColor(colorName(row.severity));
    layout->addWidget(iconLabel(row.iconName, severityColor));
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* text = new QLabel(row.text);
    text->setObjectName(QStringLiteral("rowText"));
    text->setWordWrap(true);
    // An issue row colours its symbol only; warnings and checklist items colour the whole label.
    if (row.kind != ExportReviewRow::Kind::issue) {
        text->setStyleSheet(QStringLiteral("color: %1;").arg(colorName(row.severity)));
    }
    column->addWidget(text);
    if (!row.detail.isEmpty()) {
        auto* detail = new QLabel(row.detail);
        detail->setWordWrap(true);
        detail->setStyleSheet(QStringLiteral("color: palette(placeholder-text); font-size: 11px;"));
        column->addWidget(detail);
    }
    layout->addLayout(column, 1);
    return widget;
}

} // namespace

ExportReviewSheet::ExportReviewSheet(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("exportReviewSheet"));
    setWindowTitle(interfaceLocalized(QStringLiteral("Check Before Export")));
    setWindowModality(Qt::WindowModal);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    // A nested layout would take the root's zero spacing and let the buttons touch.
    header->setSpacing(8);
    header->addWidget(iconLabel(QStringLiteral("checkmark.shield")));
    auto* title = new QLabel(interfaceLocalized(QStringLiteral("Check Before Export")));
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    header->addWidget(title);
    header->addStretch(1);
    auto* cancel = new QPushButton(interfaceLocalized(QStringLiteral("Cancel")));
    cancel->setObjectName(QStringLiteral("exportReviewCancel"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // the focused one. With this off here and on the issue rows, Enter goes to Continue, the
    // default button.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &ExportReviewSheet::cancelRequested);
    header->addWidget(cancel);
    m_continue = new QPushButton;
    m_continue->setObjectName(QStringLiteral("exportReviewContinue"));
    m_continue->setDefault(true);
    connect(m_continue, &QPushButton::clicked, this, &ExportReviewSheet::continueRequested);
    header->addWidget(m_continue);
    root->addLayout(header);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    root->addWidget(divider);

    auto* scroll = new QScrollArea;
    scroll->setFixedSize(620, 420);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* listWidget = new QWidget;
    m_list = new QVBoxLayout(listWidget);
    m_list->setContentsMargins(12, 8, 12, 8);
    scroll->setWidget(listWidget);
    root->addWidget(scroll);
}

void ExportReviewSheet::setContent(const ExportReviewContent& content)
{
    m_continue->setText(content.continueTitle);
    // Rows may be rebuilt from inside a row's own click, so they go later.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so without hiding, the old row would stay visible
            // under the new ones until then.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const auto& section : content.sections) {
        auto* title = new QLabel(section.title);
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
        title->setContentsMargins(0, 10, 0, 4);
        m_list->addWidget(title);
        for (const auto& row : section.rows) {
            if (row.kind != ExportReviewRow::Kind::issue) {
                m_list->addWidget(labelRow(row));
                continue;
            }
            auto* button = new QPushButton;
            button->setObjectName(QStringLiteral("issueRow"));
            button->setFlat(true);
            button->setAutoDefault(false);
            button->setCursor(Qt::PointingHandCursor);
            button->setToolTip(row.detail);
            auto* layout = new QHBoxLayout(button);
            layout->setContentsMargins(0, 0, 4, 0);
            QWidget* rowContent = labelRow(row);
            // The row's labels lie on top of the button; letting the mouse through them makes a
            // click on the text press the button.
            rowContent->setAttribute(Qt::WA_TransparentForMouseEvents);
            layout->addWidget(rowContent, 1);
            layout->addWidget(iconLabel(QStringLiteral("scope")));
            // A push button sizes itself by its own text and icon, not by a layout placed inside
            // it. This button has neither, so its height has to come from the row: a row 40 pixels
            // high gives a minimum of 44.
            button->setMinimumHeight(rowContent->sizeHint().height() + 4);
            // Copied because the click comes long after this call, when the content passed in may
            // be gone.
            const std::string fieldID = row.fieldID;
            connect(button, &QPushButton::clicked, this,
                    [this, fieldID] { emit fieldSelected(fieldID); });
            m_list->addWidget(button);
        }
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    m_list->addStretch(1);
}

// The base version is deliberately not called, as it would hide the dialog at once. The sheet
// stays open until the receiver of cancelRequested closes it.
void ExportReviewSheet::reject()
{
    emit cancelRequested();
}

} // namespace orvane::app
