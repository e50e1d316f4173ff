/*
 * Supplies the colours, fonts, icons, labels and divider that the sidebar's views share. Tints
 * resolve through color(), partly from a widget's palette and partly from fixed values, and
 * label() combines font() and setTint() into a finished text widget.
 */
#include "app/sidebar/SidebarStyle.h"

#include "app/common/SymbolIcon.h"

#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace orvane::app::SidebarStyle {

QColor color(SidebarTint tint, const QWidget* widget)
{
    const QPalette palette = widget ? widget->palette() : QPalette();
    switch (tint) {
    case SidebarTint::primary:
        return palette.color(QPalette::WindowText);
    case SidebarTint::secondary:
        return palette.color(QPalette::PlaceholderText);
    case SidebarTint::accent:
        return palette.color(QPalette::Highlight);
    case SidebarTint::red:
        return QColor(215, 48, 39);
    case SidebarTint::orange:
        return QColor(214, 120, 0);
    case SidebarTint::green:
        return QColor(40, 160, 70);
    case SidebarTint::blue:
        return QColor(10, 110, 230);
    }
    // Reached just by a value outside the enum, since the switch covers every tint.
    return palette.color(QPalette::WindowText);
}

QFont font(double pixelSize, QFont::Weight weight)
{
    QFont font;
    // Qt takes whole pixel sizes, so the size is rounded to the nearest: 12.4 gives 12 and 12.5
    // gives 13.
    font.setPixelSize(static_cast<int>(pixelSize + 0.5));
    font.setWeight(weight);
    return font;
}

QIcon icon(const QString& symbol)
{
    // Rows are painted often; the theme lookup behind an icon is not cheap.
    static QHash<QString, QIcon> icons;
    const auto found = icons.constFind(symbol);
    if (found != icons.constEnd()) {
        return *found;
    }
    return *icons.insert(symbol, SymbolIcon::icon(symbol));
}

void setTint(QLabel* label, SidebarTint tint)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color(tint, label));
    label->setPalette(palette);
}

QLabel* label(const QString& text, double size, SidebarTint tint, QWidget* parent,
              QFont::Weight weight)
{
    // The parent is given at once, so the tint below is worked out from the palette the label
    // inherits.
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font(size, weight));
    setTint(label, tint);
    return label;
}

QWidget* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // Fixes the thickness, as the frame's own size hint may be larger.
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    QColor rule = palette.color(QPalette::WindowText);
    // A faint version of the text colour, so the rule suits light and dark palettes alike.
    rule.setAlphaF(0.15f);
    palette.setColor(QPalette::WindowText, rule);
    line->setPalette(palette);
    return line;
}

} // namespace orvane::app::SidebarStyle
