#pragma once

#include <QString>

#include <string_view>

namespace orvane::app {

// Every user-visible English text of the workspace passes through here, keyed by itself, so the
// interface language's table can replace it in one place.
QString interfaceText(std::string_view english);
// "%@" placeholders filled in order with texts that are already formatted.
QString interfaceFormat(std::string_view english, const QStringList& arguments);

} // namespace orvane::app
