#pragma once

#include <QIcon>
#include <QString>

namespace orvane::app::SymbolIcon {

// The icon for a symbol name the interface uses ("gearshape", "rectangle.dashed", ...): the
// desktop theme's icon of the same meaning, else a standard icon of the current style, so an
// icon always shows even without an icon theme.
QIcon icon(const QString& symbolName);

} // namespace orvane::app::SymbolIcon
