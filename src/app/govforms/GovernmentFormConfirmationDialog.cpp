/*
 * Builds the confirmation shown before an official form is opened: the form's title, its full
 * address, a notice, a disclaimer and two buttons. The constructor does all the work, and the
 * texts and icons that depend on the link come from one wording object, so the layout is the same
 * for each kind of link. The buttons lead to accept() or reject(), and the caller acts on the
 * dialog's result. Widgets and layouts belong to the dialog through Qt's parent and layout
 * ownership, so nothing is deleted by hand.
 */
#include "app/govforms/GovernmentFormConfirmationDialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "app/common/SymbolIcon.h"
#include "app/govforms/GovernmentFormFlow.h"

namespace orvane::app {

namespace {

// Secondary text at nine tenths of the inherited size, so 10 pt becomes 9 pt. The muted colour is
// a palette role rather than a fixed colour, so it follows the light or dark theme.
QLabel* captionLabel(const QString& text, QWidget* parent, bool semibold = false)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    font.setWeight(semibold ? QFont::DemiBold : QFont::Normal);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

GovernmentFormConfirmationDialog::GovernmentFormConfirmationDialog(const GovernmentFormLink& form,
                                                                   QWidget* parent)
    : QDialog(parent)
{
    // Asked once, so that the header icon, notice, button title and button icon describe the same
    // action.
    const auto wording = GovernmentFormConfirmation::forLink(form);
    setObjectName(QStringLiteral("government-form-confirmation"));
    setWindowTitle(interfaceLocalized(QStringLiteral("Open Government Form")));
    // Set before the dialog is shown, because Qt does not apply a change of modality to a window
    // that is already visible. It blocks the parent window, not the whole program.
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(560);
    setMaximumWidth(680);
    resize(640, sizeHint().height());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_LargeIconSize);
    icon->setPixmap(SymbolIcon::icon(wording.headerIcon).pixmap(iconSize, iconSize));
    header->addWidget(icon, 0, Qt::AlignVCenter);
    auto* headings = new QVBoxLayout;
    headings->setSpacing(3);
    auto* title = new QLabel(interfaceLocalized(QStringLiteral("Open Government Form")), this);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    headings->addWidget(title);
    headings->addWidget(captionLabel(
        interfaceLocalized(QStringLiteral("Confirm the official address before opening it.")),
        this));
    // The stretch of 1 gives the headings the remaining width and leaves the icon at its own size.
    header->addLayout(headings, 1);
    layout->addLayout(header);

    auto* details = new QVBoxLayout;
    details->setSpacing(10);
    auto* formLine = new QHBoxLayout;
    formLine->setSpacing(8);
    auto* formLabel = captionLabel(interfaceLocalized(QStringLiteral("Form")), this, true);
    // The fixed width gives the title beside it a steady left edge, and with wrapping off the
    // caption stays on one line.
    formLabel->setFixedWidth(110);
    formLabel->setWordWrap(false);
    // Keeps the caption level with the first line when a long title wraps.
    formLine->addWidget(formLabel, 0, Qt::AlignTop);
    auto* formTitle = new QLabel(toQString(form.title), this);
    formTitle->setWordWrap(true);
    formTitle->setObjectName(QStringLiteral("government-form-title"));
    formLine->addWidget(formTitle, 1);
    details->addLayout(formLine);

    auto* addressBlock = new QVBoxLayout;
    addressBlock->setSpacing(5);
    addressBlock->addWidget(
        captionLabel(interfaceLocalized(QStringLiteral("Download address")), this, true));
    // A read-only text box wraps a long address anywhere and lets it be selected and copied.
    auto* address = new QPlainTextEdit(toQString(form.url), this);
    // Object names are not translated, so a lookup by name works in each interface language.
    address->setObjectName(QStringLiteral("government-form-address"));
    address->setReadOnly(true);
    address->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    address->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    address->setFrameShape(QFrame::NoFrame);
    address->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lines break anywhere if they must, so there is nothing to scroll sideways; an address longer
    // than the visible lines scrolls vertically.
    address->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Measured after setFont(), since the height has to fit the fixed-width font. It is three
    // lines plus both document margins and 4 pixels: with a line spacing of 17 and a margin of 4,
    // that is 51 + 8 + 4 = 63.
    const QFontMetrics metrics(address->font());
    address->setFixedHeight(metrics.lineSpacing() * 3 +
                            static_cast<int>(address->document()->documentMargin() * 2) + 4);
    QPalette palette = address->palette();
    // Lets the dialog's background show through, so that the box reads as text and not as an input
    // field.
    palette.setColor(QPalette::Base, Qt::transparent);
    address->setPalette(palette);
    addressBlock->addWidget(address);
    details->addLayout(addressBlock);
    layout->addLayout(details);

    auto* notice = captionLabel(interfaceLocalized(wording.notice), this);
    notice->setObjectName(QStringLiteral("government-form-notice"));
    layout->addWidget(notice);
    layout->addWidget(captionLabel(
        interfaceLocalized(QStringLiteral(
            "Orvane Desk is not a government agency. This file comes from a public official "
            "website. Confirm the current version and submission rules with the issuing agency "
            "before you submit it.")),
        this));

    auto* buttons = new QDialogButtonBox(this);
    // The roles, not the order of these calls, decide where the buttons stand, as each platform
    // has its own order.
    auto* cancel = buttons->addButton(interfaceLocalized(QStringLiteral("Cancel")),
                                      QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("government-form-cancel"));
    auto* open = buttons->addButton(interfaceLocalized(wording.primaryActionTitle),
                                    QDialogButtonBox::AcceptRole);
    open->setObjectName(QStringLiteral("government-form-open"));
    open->setIcon(SymbolIcon::icon(wording.primaryActionIcon));
    // Makes Enter choose the primary action. Escape still rejects, which is QDialog's own
    // behaviour.
    open->setDefault(true);
    open->setAutoDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Without this the address box, which is created earlier and accepts focus as well, could
    // receive the keyboard first.
    open->setFocus();
}

} // namespace orvane::app
