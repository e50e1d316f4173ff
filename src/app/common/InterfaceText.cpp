#include "app/common/InterfaceText.h"

#include "app/common/InterfaceLocalization.h"
#include "app/common/SymbolIcon.h"

namespace orvane::app {

namespace {

QString fromUtf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

QString interfaceText(std::string_view english)
{
    return InterfaceLocalization::string(fromUtf8(english));
}

QString interfaceFormat(std::string_view english, const QStringList& arguments)
{
    return InterfaceLocalization::format(fromUtf8(english), arguments);
}

QIcon symbolIcon(std::string_view symbolName)
{
    return SymbolIcon::icon(fromUtf8(symbolName));
}

} // namespace orvane::app
