/*
 * Builds a centred placeholder from a symbol, a title and an optional description. Both public
 * constructors and the factory end in build(), which creates the only layout and so must run once
 * per view. The title is looked up in the interface language there, while a description is shown
 * exactly as the caller passed it.
 */
#include "app/common/ContentUnavailableView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/common/InterfaceLocalization.h"
#include "app/common/SymbolIcon.h"

namespace orvane::app {

ContentUnavailableView::ContentUnavailableView(const QString& title, const QString& systemImage,
                                               QWidget* parent)
    : QWidget(parent)
{
    build(title, systemImage, nullptr);
}

ContentUnavailableView::ContentUnavailableView(const QString& title, const QString& systemImage,
                                               const QString& description, QWidget* parent)
    : QWidget(parent)
{
    auto* label = new QLabel(description);
    label->setObjectName(QStringLiteral("placeholder-description"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A palette role instead of a fixed colour, so the text follows a change of the desktop's
    // palette.
    label->setForegroundRole(QPalette::PlaceholderText);
    // A size policy set after the word wrap would drop its height-for-width, and a sentence that
    // wraps to more lines than its size hint (a longer translation) would lose its last lines.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    build(title, systemImage, label);
}

ContentUnavailableView* ContentUnavailableView::withDescriptionWidget(const QString& title,
                                                                      const QString& systemImage,
                                                                      QWidget* description,
                                                                      QWidget* parent)
{
    // The tagged constructor leaves the view without a layout, so build() has to follow before the
    // view is handed out.
    auto* view = new ContentUnavailableView(NoDescription{}, parent);
    view->build(title, systemImage, description);
    return view;
}

void ContentUnavailableView::build(const QString& title, const QString& systemImage,
                                   QWidget* description)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    // This stretch and the equal one after the stack share the spare height, which keeps the
    // content vertically centred.
    outer->addStretch(1);

    auto* stack = new QVBoxLayout;
    stack->setSpacing(10);

    auto* symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("placeholder-symbol"));
    // The symbol grows with the view's font. Multiplying before the integer division keeps the
    // precision: a height of 13 gives 34, and 16 gives 544 / 13 = 41.
    const int extent = QFontMetrics(font()).height() * 34 / 13;
    symbol->setPixmap(SymbolIcon::icon(systemImage).pixmap(extent, extent, QIcon::Disabled));
    symbol->setAlignment(Qt::AlignHCenter);
    stack->addWidget(symbol);

    m_title = new QLabel(interfaceLocalized(title), this);
    m_title->setObjectName(QStringLiteral("placeholder-title"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    stack->addWidget(m_title);

    if (description != nullptr) {
        // The view becomes the parent and deletes the widget with itself.
        description->setParent(this);
        // A wrapping sentence takes the full width so its lines centre; other widgets keep their
        // own width.
        if (qobject_cast<QLabel*>(description) != nullptr) {
            stack->addWidget(description);
        } else {
            stack->addWidget(description, 0, Qt::AlignHCenter);
        }
    }

    outer->addLayout(stack);
    outer->addStretch(1);
}

} // namespace orvane::app
