#pragma once

#include <optional>

#include <QString>
#include <QStringList>

class QSettings;

namespace orvane::app {

// Every user-visible text of the application is written as its English sentence and looked up
// here. A table is one JSON object per language ("<identifier>.json", English text → translation),
// searched in the tables compiled into the program and then in the resources folder beside it.
// The next text after a change of language is already in the new language: the stored choice is
// read again whenever the program wrote it (see storedChoiceChanged) or its file changed on disk.
// Safe on any thread.
namespace InterfaceLocalization {

inline constexpr const char* languageKey = "forms_app_language";
inline constexpr const char* missingTranslationMarker = "__forms_missing_translation_7E490B__";
inline constexpr const char* fallbackLanguage = "en";
QStringList supportedLanguages();

// The resolved identifier of the stored choice (one of the ten, never "system").
QString currentLanguageIdentifier();
QString currentLanguageIdentifier(const QSettings& defaults);
// To be called after the program writes the stored choice or points its settings elsewhere.
void storedChoiceChanged();

// Never fails: the translation, else the English translation, else the key.
QString string(const QString& key);
QString string(const QString& key, const QString& language);
// "%@" placeholders filled in order with texts the caller already formatted; "%%" is "%".
QString format(const QString& key, const QStringList& arguments);

// The translation in one language only; an entry equal to the marker counts as missing, an empty
// translation is a translation.
std::optional<QString> localizedString(const QString& key, const QString& language);
// The table file to use for a language identifier, or none.
std::optional<QString> tablePath(const QString& language);
// Always exactly one name: "zh-TW" → "zh-Hant", "pt-PT" → "pt-BR", "de-CH" → "de".
QStringList resourceLanguageCandidates(const QString& identifier);

// Where tables are searched, in order: the compiled-in tables, then the resources folder.
QStringList defaultTableRoots();

// Points every lookup of the process at other table folders while it lives (tests).
class ScopedTableRoots {
  public:
    explicit ScopedTableRoots(QStringList roots);
    ~ScopedTableRoots();
    ScopedTableRoots(const ScopedTableRoots&) = delete;
    ScopedTableRoots& operator=(const ScopedTableRoots&) = delete;

  private:
    QStringList m_previous;
    bool m_hadPrevious = false;
};

} // namespace InterfaceLocalization

// InterfaceLocalization::string of an English text.
inline QString interfaceLocalized(const QString& key)
{
    return InterfaceLocalization::string(key);
}

// Marks an English key that reaches the lookup later (an entry of a table, the argument of a
// window's own helper) so that scripts/check-translations finds it; returns it unchanged.
template <typename Text> constexpr Text interfaceKey(Text english)
{
    return english;
}

} // namespace orvane::app
