/*
 * Converts UTF-8 text to QString and fills "%@" placeholders in a single left-to-right pass, so a
 * "%@" inside an argument is copied as it stands.
 */
#include "app/workspace/InterfaceText.h"

#include <QStringList>

namespace orvane::app {

QString interfaceText(std::string_view english)
{
    return QString::fromUtf8(english.data(), static_cast<qsizetype>(english.size()));
}

QString interfaceFormat(std::string_view english, const QStringList& arguments)
{
    const QString format = interfaceText(english);
    QString result;
    qsizetype next = 0;
    // With the one argument "3", "%@ of %@, 50%%" becomes "3 of , 50%": a missing argument gives
    // empty text, and surplus ones are ignored.
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size()) {
            if (format[i + 1] == u'@') {
                result += next < arguments.size() ? arguments[next] : QString();
                ++next;
                ++i;
                continue;
            }
            if (format[i + 1] == u'%') {
                result += u'%';
                ++i;
                continue;
            }
        }
        result += format[i];
    }
    return result;
}

} // namespace orvane::app
