/*
 * Maps each interface language to a stored identifier and a display name, and turns the system
 * choice into a concrete language. One table serves the lookups in both directions. For the system
 * choice, the locale reported by Qt is normalized, matched by prefix and then passed back through
 * the same table, with English as the last resort.
 */
#include "app/common/AppLanguage.h"

#include <QLocale>

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"

namespace orvane::app::AppLanguages {
namespace {

struct Entry {
    AppLanguage language;
    const char* raw;
    const char* name;
};

// The system entry has to stay first because entry() falls back to index 0. Only its name is a
// translation key; the others are written in their own language and shown as they are.
constexpr std::array<Entry, 11> entries = {{
    {AppLanguage::system, "system", interfaceKey("System Language")},
    {AppLanguage::english, "en", "English"},
    {AppLanguage::simplifiedChinese, "zh-Hans", "简体中文"},
    {AppLanguage::traditionalChinese, "zh-Hant", "繁體中文"},
    {AppLanguage::german, "de", "Deutsch"},
    {AppLanguage::french, "fr", "Français"},
    {AppLanguage::italian, "it", "Italiano"},
    {AppLanguage::spanish, "es", "Español"},
    {AppLanguage::brazilianPortuguese, "pt-BR", "Português (Brasil)"},
    {AppLanguage::japanese, "ja", "日本語"},
    {AppLanguage::korean, "ko", "한국어"},
}};

const Entry& entry(AppLanguage language)
{
    for (const Entry& candidate : entries) {
        if (candidate.language == language) {
            return candidate;
        }
    }
    return entries[0];
}

} // namespace

QString rawValue(AppLanguage language)
{
    return toQString(entry(language).raw);
}

// The match is exact and case-sensitive: "pt-BR" is found, while "pt-br" gives nullopt, as does an
// empty string.
std::optional<AppLanguage> fromRawValue(const QString& raw)
{
    for (const Entry& candidate : entries) {
        if (raw == toQString(candidate.raw)) {
            return candidate.language;
        }
    }
    return std::nullopt;
}

QString displayName(AppLanguage language)
{
    const QString name = toQString(entry(language).name);
    return language == AppLanguage::system ? InterfaceLocalization::string(name) : name;
}

AppLanguage matchingSystemLocale(const QString& localeName, const QStringList& preferredLanguages)
{
    // Only the first preferred language counts; localeName is used when the list is empty.
    const QString first = preferredLanguages.isEmpty() ? localeName : preferredLanguages.first();
    const QString code = QString(first).replace(QLatin1Char('_'), QLatin1Char('-')).toLower();
    const auto startsWith = [&code](const char* prefix) {
        return code.startsWith(QLatin1String(prefix));
    };
    const auto contains = [&code](const char* part) { return code.contains(QLatin1String(part)); };

    if (startsWith("zh")) {
        // The script is tested before the region, so "zh-Hans-HK" stays simplified. "zh_TW"
        // becomes "zh-tw" and gives traditional, and a bare "zh" falls through to simplified.
        if (contains("hans")) {
            return AppLanguage::simplifiedChinese;
        }
        if (contains("hant") || contains("tw") || contains("hk") || contains("mo")) {
            return AppLanguage::traditionalChinese;
        }
        return AppLanguage::simplifiedChinese;
    }
    const std::pair<const char*, AppLanguage> prefixes[] = {
        {"ja", AppLanguage::japanese},
        {"ko", AppLanguage::korean},
        {"de", AppLanguage::german},
        {"fr", AppLanguage::french},
        {"it", AppLanguage::italian},
        {"es", AppLanguage::spanish},
        {"pt", AppLanguage::brazilianPortuguese},
    };
    // Regions are ignored here: "de_AT" becomes "de-at" and gives German, and "pt-PT" gives
    // Brazilian Portuguese, the one Portuguese entry.
    for (const auto& [prefix, language] : prefixes) {
        if (startsWith(prefix)) {
            return language;
        }
    }
    return AppLanguage::english;
}

QString resolvedLocaleIdentifier(AppLanguage language)
{
    if (language != AppLanguage::system) {
        return rawValue(language);
    }
    // matchingSystemLocale never returns the system value, so this path ends in a concrete
    // identifier such as "en".
    const QLocale locale = QLocale::system();
    return rawValue(matchingSystemLocale(locale.name(), locale.uiLanguages()));
}

} // namespace orvane::app::AppLanguages
