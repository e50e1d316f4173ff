/*
 * Turns the wizard's texts into interface-language strings and supplies the fonts, colours and
 * small composed widgets its pages are built from. The styling functions read the widget's current
 * font or palette, change a copy and set it back, so they build on whatever was applied before.
 * The builders hand their widgets to the given parent, which then owns them. Two classes keep
 * state: one label holds the full name apart from the cut text it shows, and one group lets its
 * toggle's checked state decide whether the content is visible.
 */
#include "app/wizard/BusinessWizardWidgets.h"

#include "app/common/InterfaceText.h"
#include "app/common/QtConversions.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane::app {

namespace BusinessWizardWidgets {

QString text(std::string_view english)
{
    return interfaceText(english);
}

QString text(const BusinessWizardText& value)
{
    if (value.arguments.empty()) {
        return interfaceText(value.english);
    }
    QStringList arguments;
    for (const auto& argument : value.arguments) {
        arguments.push_back(toQString(argument));
    }
    return interfaceFormat(value.english, arguments);
}

QIcon symbol(std::string_view name)
{
    return symbolIcon(name);
}

namespace {

// The factor applies to the widget's present size, so calls add up: a 10 pt font becomes 9 pt
// after one setCaption and 8.1 pt after a second. The font must have its size in points, as
// pointSizeF is -1 for a size set in pixels.
void scaleFont(QWidget* widget, double factor, QFont::Weight weight)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    widget->setFont(font);
}

} // namespace

void setCaption(QWidget* widget)
{
    scaleFont(widget, 0.9, QFont::Normal);
}

void setHeadline(QWidget* widget)
{
    scaleFont(widget, 1.0, QFont::DemiBold);
}

void setTitle2(QWidget* widget)
{
    scaleFont(widget, 1.35, QFont::Normal);
}

void setSecondary(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    palette.setColor(QPalette::Text, palette.color(QPalette::PlaceholderText));
    widget->setPalette(palette);
}

void setColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QColor green()
{
    return QColor(0x1e, 0x8e, 0x3e);
}

QColor orange()
{
    return QColor(0xc2, 0x6a, 0x00);
}

QColor red()
{
    return QColor(0xc5, 0x22, 0x1f);
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    // A plain-shadowed frame draws its line in the WindowText colour, so that role is what has to
    // change for a softer line.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Mid));
    line->setPalette(palette);
    return line;
}

QLabel* wrappingLabel(QWidget* parent, const QString& objectName)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    // Keeps QLabel from detecting markup, so a value containing tags is shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(objectName);
    return label;
}

QVBoxLayout* pageColumn(QWidget* page, const QString& objectName, int spacing, QLabel*& title)
{
    page->setObjectName(objectName);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    title = new QLabel(page);
    setTitle2(title);
    column->addWidget(title);
    return column;
}

QWidget* statusLabel(QWidget* parent, std::string_view symbolName, const QColor& color,
                     const QString& value, const QString& objectName)
{
    auto* row = new QWidget(parent);
    row->setObjectName(objectName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel(row);
    // One text line high and aligned to the top, the icon stays beside the first line when the
    // text wraps.
    const int size = row->fontMetrics().height();
    icon->setPixmap(symbol(symbolName).pixmap(size, size));
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* label = wrappingLabel(row);
    label->setText(value);
    setColor(label, color);
    layout->addWidget(label, 1);
    row->setAccessibleName(value);
    return row;
}

} // namespace BusinessWizardWidgets

void ElidedNameLabel::setFullText(const QString& text)
{
    m_full = text;
    setToolTip(text);
    setAccessibleName(text);
    // The size hint depends on m_full, so the layout must ask again. The cut is also redone at
    // once, because no resize event comes if the width stays the same.
    updateGeometry();
    elide();
}

QSize ElidedNameLabel::sizeHint() const
{
    // The whole name when there is room; the layout cuts it down from there.
    return {fontMetrics().horizontalAdvance(m_full) + 4, QLabel::sizeHint().height()};
}

// Lets a layout shrink the label below its text, down to about two letters and an ellipsis.
QSize ElidedNameLabel::minimumSizeHint() const
{
    return {fontMetrics().horizontalAdvance(QStringLiteral("M…M")),
            QLabel::minimumSizeHint().height()};
}

void ElidedNameLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

// Always cuts from m_full, so a widened label regains its letters. Both width hints ignore the
// shown text, so replacing it here does not change the width asked for. The mode is read at this
// moment, so set it before the text.
void ElidedNameLabel::elide()
{
    QLabel::setText(fontMetrics().elidedText(m_full, m_mode, width()));
}

DisclosureGroup::DisclosureGroup(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_toggle = new QToolButton(this);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setAutoRaise(true);
    m_toggle->setCheckable(true);
    m_toggle->setArrowType(Qt::RightArrow);
    column->addWidget(m_toggle, 0, Qt::AlignLeft);
    m_content = new QWidget(this);
    // Matches the unchecked toggle, since toggled has not fired yet.
    m_content->hide();
    column->addWidget(m_content);
    connect(m_toggle, &QToolButton::toggled, this, [this](bool on) {
        m_toggle->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        m_content->setVisible(on);
    });
}

void DisclosureGroup::setTitle(const QString& title)
{
    m_toggle->setText(title);
}

bool DisclosureGroup::isExpanded() const
{
    return m_toggle->isChecked();
}

void DisclosureGroup::setExpanded(bool expanded)
{
    // Goes through the same toggled signal as a click, which updates arrow and content; setting
    // the present state again emits nothing.
    m_toggle->setChecked(expanded);
}

} // namespace orvane::app
