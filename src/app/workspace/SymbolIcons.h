#pragma once

#include <QIcon>

#include <string_view>

namespace orvane::app {

// The window's icons by their symbol names ("folder", "checklist"): a desktop theme icon where
// the theme has one, else the style's nearest standard icon, else no icon.
QIcon symbolIcon(std::string_view symbolName);

} // namespace orvane::app
