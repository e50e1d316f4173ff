#pragma once

#include <array>
#include <optional>

#include <QString>
#include <QStringList>

namespace orvane::app {

// The interface languages, in the order the language picker lists them.
enum class AppLanguage {
    system,
    english,
    simplifiedChinese,
    traditionalChinese,
    german,
    french,
    italian,
    spanish,
    brazilianPortuguese,
    japanese,
    korean,
};

namespace AppLanguages {

constexpr std::array<AppLanguage, 11> allCases = {
    AppLanguage::system,
    AppLanguage::english,
    AppLanguage::simplifiedChinese,
    AppLanguage::traditionalChinese,
    AppLanguage::german,
    AppLanguage::french,
    AppLanguage::italian,
    AppLanguage::spanish,
    AppLanguage::brazilianPortuguese,
    AppLanguage::japanese,
    AppLanguage::korean,
};

// "system", "en", "zh-Hans", ...: the value stored under "forms_app_language".
QString rawValue(AppLanguage language);
// Exact, case-sensitive: "zh-hans" and "english" are not raw values.
std::optional<AppLanguage> fromRawValue(const QString& raw);

// Every language is named in its own script; only "System Language" is looked up in the
// current interface language.
QString displayName(AppLanguage language);

// Only the first preferred language counts; with none, the locale name decides. Never `system`.
AppLanguage matchingSystemLocale(const QString& localeName, const QStringList& preferredLanguages);

// One of the ten language identifiers, never "system". The system choice is resolved from the
// process locale each time, so a change of the desktop's language shows on the next lookup.
QString resolvedLocaleIdentifier(AppLanguage language);

} // namespace AppLanguages

} // namespace orvane::app
