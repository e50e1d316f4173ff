/*
 * Holds the chosen interface language in memory and in QSettings. The stored value is read once on
 * construction; later changes go through setAppLanguage(), which saves the choice and then
 * announces it.
 */
#include "app/shell/FormsInterfacePreferences.h"

#include <QSettings>

#include "app/common/InterfaceLocalization.h"

namespace orvane::app {

FormsInterfacePreferences::FormsInterfacePreferences(QSettings& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults)
{
    const QVariant stored = m_defaults.value(QLatin1String(InterfaceLocalization::languageKey));
    // Text that names no known language falls back to the system choice.
    if (stored.typeId() == QMetaType::QString) {
        m_appLanguage = AppLanguages::fromRawValue(stored.toString()).value_or(AppLanguage::system);
    }
}

FormsInterfacePreferences& FormsInterfacePreferences::shared()
{
    // Declared before the instance that refers to it, so it is also destroyed after it.
    static QSettings defaults;
    static FormsInterfacePreferences instance(defaults);
    return instance;
}

void FormsInterfacePreferences::setAppLanguage(AppLanguage language)
{
    m_appLanguage = language;
    m_defaults.setValue(QLatin1String(InterfaceLocalization::languageKey),
                        AppLanguages::rawValue(language));
    m_defaults.sync();
    // Told after the value is stored and before the signal, so listeners run last.
    InterfaceLocalization::storedChoiceChanged();
    emit appLanguageChanged(language);
}

QString FormsInterfacePreferences::interfaceLocaleIdentifier() const
{
    return AppLanguages::resolvedLocaleIdentifier(m_appLanguage);
}

QLocale FormsInterfacePreferences::interfaceLocale() const
{
    return QLocale(interfaceLocaleIdentifier());
}

} // namespace orvane::app
