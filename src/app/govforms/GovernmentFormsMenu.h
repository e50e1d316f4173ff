#pragma once

#include <QLocale>

#include <functional>

#include "core/validation/GovernmentFormsCatalog.h"

class QMenu;
class QWidget;

namespace orvane::app {

// The "Download Forms" menu: country, category, form. Built anew each time it opens, with the
// system locale's region first; choosing a form calls `onPick`.
namespace GovernmentFormsMenu {
QMenu* create(
    QWidget* parent, std::function<void(const GovernmentFormLink&)> onPick,
    std::function<QLocale()> systemLocale = [] { return QLocale::system(); });
} // namespace GovernmentFormsMenu

} // namespace orvane::app
