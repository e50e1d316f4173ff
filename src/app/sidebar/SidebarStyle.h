#pragma once

#include "app/sidebar/SidebarPresentation.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QLabel;
class QWidget;

namespace orvane::app::SidebarStyle {

QColor color(SidebarTint tint, const QWidget* widget);
// A font of the given pixel size and weight, the sizes being the design's points.
QFont font(double pixelSize, QFont::Weight weight = QFont::Normal);
QIcon icon(const QString& symbol);
// A label coloured with a tint; the palette decides the primary and secondary colours.
void setTint(QLabel* label, SidebarTint tint);
// A word-wrapping plain-text label in the given size, tint and weight.
QLabel* label(const QString& text, double size, SidebarTint tint, QWidget* parent,
              QFont::Weight weight = QFont::Normal);
// A one-pixel horizontal rule.
QWidget* divider(QWidget* parent);
// Caption sizes of the design.
inline constexpr double captionSize = 12;
inline constexpr double caption2Size = 11;
inline constexpr double calloutSize = 13;
inline constexpr double subheadlineSize = 12;
inline constexpr double headlineSize = 13;

} // namespace orvane::app::SidebarStyle
