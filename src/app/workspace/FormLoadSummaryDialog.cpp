/*
 * Lays out the load summary as a fixed-width modal sheet: a header with icon and source name, a
 * box of label and value rows, an optional note and the closing buttons. Everything is built once
 * in the constructor from the summary's content functions, and the summary is not kept afterwards.
 * The sheet starts no action itself; it ends with a result code that the caller has to read.
 */
#include "app/workspace/FormLoadSummaryDialog.h"

#include "app/common/InterfaceLocalization.h"
#include "app/common/InterfaceText.h"
#include "app/common/QtConversions.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane::app {

namespace {

// Dims the text by giving the label's own palette the placeholder colour, so the shade comes from
// the current palette instead of a fixed value.
QLabel* secondaryLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::PlaceholderText));
    l->setPalette(p);
    return l;
}

} // namespace

FormLoadSummaryDialog::FormLoadSummaryDialog(const FormLoadSummary& summary, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("form-load-summary"));
    setWindowTitle(interfaceText("Import Summary"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(420);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(symbolIcon(FormLoadSummaryContent::iconName(summary)).pixmap(28, 28));
    header->addWidget(icon, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(interfaceText("Import Summary"), this);
    QFont headline = title->font();
    headline.setBold(true);
    // Scaled from the label's own size, so a 10 point font becomes 11 points and the title follows
    // the user's font setting.
    headline.setPointSizeF(headline.pointSizeF() * 1.1);
    title->setFont(headline);
    titles->addWidget(title);
    auto* source = secondaryLabel(toQString(summary.sourceName), this);
    source->setObjectName(QStringLiteral("form-load-summary-source"));
    source->setWordWrap(true);
    titles->addWidget(source);
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto* box = new QGroupBox(this);
    auto* lines = new QVBoxLayout(box);
    lines->setSpacing(8);
    for (const auto& line : FormLoadSummaryContent::lines(summary)) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(interfaceText(line.label), box);
        // Values are shown as they stand, in every language.
        auto* value = secondaryLabel(toQString(line.value), box);
        value->setObjectName(QStringLiteral("form-load-summary-value"));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A long value (the Visual Fields debug line) wraps under itself instead of being cut.
        value->setWordWrap(true);
        value->setAlignment(Qt::AlignRight | Qt::AlignTop);
        row->addWidget(label, 0, Qt::AlignTop);
        // Only the value has a stretch factor, so it takes the spare width of the row while the
        // label keeps its natural size.
        row->addWidget(value, 1);
        lines->addLayout(row);
    }
    column->addWidget(box);

    if (const auto note = FormLoadSummaryContent::note(summary)) {
        QString shown = toQString(*note);
        if (FormLoadSummaryContent::noteIsFixedText(summary)) {
            // Each line is looked up for translation on its own, because the joined text would not
            // match a single entry. A photo status of two warnings becomes two lookups and is
            // joined again with the same line break; a note of one line passes through as a list
            // of one.
            QStringList sentences = shown.split(QLatin1Char('\n'));
            for (QString& sentence : sentences) {
                sentence = interfaceLocalized(sentence);
            }
            shown = sentences.join(QLatin1Char('\n'));
        }
        auto* noteLabel = secondaryLabel(shown, this);
        noteLabel->setObjectName(QStringLiteral("form-load-summary-note"));
        noteLabel->setWordWrap(true);
        column->addWidget(noteLabel);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (FormLoadSummaryContent::offersVisualFields(summary)) {
        auto* visual = new QPushButton(symbolIcon("rectangle.dashed.and.paperclip"),
                                       interfaceText("Visual Fields"), this);
        visual->setObjectName(QStringLiteral("form-load-summary-visual-fields"));
        // Buttons in a QDialog are auto-default unless told otherwise, and one with the focus
        // would then take Enter over from Done.
        visual->setAutoDefault(false);
        // Ends with 2, which differs from QDialog's Rejected (0) and Accepted (1), so the caller
        // can tell this button from Done and from Escape.
        connect(visual, &QPushButton::clicked, this, [this] { done(visualFieldsResult); });
        buttons->addWidget(visual);
    }
    auto* doneButton = new QPushButton(interfaceText("Done"), this);
    doneButton->setObjectName(QStringLiteral("form-load-summary-done"));
    doneButton->setDefault(true);
    connect(doneButton, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(doneButton);
    column->addLayout(buttons);
}

} // namespace orvane::app
