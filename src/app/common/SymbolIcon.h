#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace orvane::app::SymbolIcon {

// The icon for a symbol name the interface uses ("gearshape", "rectangle.dashed", ...): the
// desktop theme's icon of the same meaning, else a standard icon of the current style, so an
// icon always shows even without an icon theme.
QIcon icon(const QString& symbolName);
// The symbol drawn in one colour, for symbols whose colour carries meaning (a severity, a lock).
QPixmap tintedPixmap(const QString& symbolName, int size, const QColor& color);

} // namespace orvane::app::SymbolIcon
