#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

#include <string_view>

namespace orvane::app {

// The workspace's English keys and symbol names, as the shell's localisation and icon map take
// them.
QString interfaceText(std::string_view english);
// "%@" placeholders filled in order with texts that are already formatted.
QString interfaceFormat(std::string_view english, const QStringList& arguments);
QIcon symbolIcon(std::string_view symbolName);

} // namespace orvane::app
