/*
 * Thin adapters that convert UTF-8 views to QString for the text lookup, the formatter and the
 * symbol icons; format arguments are passed on as they are.
 */
#include "app/common/InterfaceText.h"

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "app/common/SymbolIcon.h"

namespace orvane::app {

QString interfaceText(std::string_view english)
{
    return InterfaceLocalization::string(toQString(english));
}

QString interfaceFormat(std::string_view english, const QStringList& arguments)
{
    return InterfaceLocalization::format(toQString(english), arguments);
}

QIcon symbolIcon(std::string_view symbolName)
{
    return SymbolIcon::icon(toQString(symbolName));
}

} // namespace orvane::app
