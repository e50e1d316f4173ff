/*
 * Builds the help dialog once in its constructor: a title, a fixed-width guide text and a Done
 * button that closes it.
 */
#include "app/wizard/BusinessBatchHelpSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"

namespace orvane::app {

BusinessBatchHelpSheet::BusinessBatchHelpSheet(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("business-batch-help-sheet"));
    setWindowModality(Qt::WindowModal);
    const QString title = interfaceLocalized(QStringLiteral("Help Guide"));
    setWindowTitle(title);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(22, 22, 22, 22);
    stack->setSpacing(16);
    // Ties the dialog to its layout's size hint, so it fits the translated text and the user
    // cannot resize it.
    stack->setSizeConstraint(QLayout::SetFixedSize);

    // Created without a parent, like the widgets below; adding them to the layout makes the dialog
    // their owner.
    auto* heading = new QLabel(title);
    QFont headline = heading->font();
    headline.setBold(true);
    heading->setFont(headline);
    heading->setObjectName(QStringLiteral("business-batch-help-title"));
    stack->addWidget(heading);

    // guideText is the lookup key for the translation, so editing the English wording changes the
    // key too.
    auto* guide = new QLabel(interfaceLocalized(toQString(guideText)));
    guide->setObjectName(QStringLiteral("business-batch-help-guide"));
    guide->setWordWrap(true);
    // 520 points of content; the label takes the height its wrapped lines need.
    guide->setFixedWidth(520);
    guide->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(guide);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* done = new QPushButton(interfaceLocalized(QStringLiteral("Done")));
    done->setObjectName(QStringLiteral("business-batch-help-done"));
    // Lets Enter close the sheet from the keyboard.
    done->setDefault(true);
    done->setAutoDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(done);
    stack->addLayout(buttons);
}

} // namespace orvane::app
