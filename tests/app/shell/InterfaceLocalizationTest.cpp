/*
 * Tests how interface texts are looked up: which table serves a language, what comes back when a
 * text is missing, how placeholders are filled and how the stored language choice reaches the next
 * lookup. The fixture writes small JSON tables into a temporary folder and points the lookup at
 * them while it lives. The InterfaceLocalizationTables tests use no fixture and read the tables
 * compiled into the program. The last test covers reading, storing and announcing the language
 * preference.
 */
#include "app/common/InterfaceLocalization.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "SettingsSandbox.h"
#include "app/shell/FormsInterfacePreferences.h"

namespace orvane::app {
namespace {

// Two table folders: the compiled-in one ("app") and the one beside the program ("main").
class InterfaceLocalizationTest : public ::testing::Test {
  protected:
    void write(const char* root, const QString& language, const QJsonObject& table)
    {
        QDir(m_folder.path()).mkpath(QLatin1String(root));
        QFile file(m_folder.path() + QLatin1Char('/') + QLatin1String(root) + QLatin1Char('/') +
                   language + QStringLiteral(".json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(table).toJson());
    }

    void SetUp() override
    {
        const QString marker = QLatin1String(InterfaceLocalization::missingTranslationMarker);
        write("app", QStringLiteral("en"),
              {{"Open Form...", "Open Form..."},
               {"Only English", "Only English"},
               {"Marked in German", "Marked in German"},
               {"Files: %@ of %@ (100%%)", "Files: %@ of %@ (100%%)"}});
        // German lacks "Only English", has an empty text for "Emptied" and holds the marker for a
        // third key. These are three different kinds of gap, and the lookup has to tell them
        // apart.
        write("app", QStringLiteral("de"),
              {{"Open Form...", "Formular öffnen..."},
               {"Emptied", ""},
               {"Marked in German", marker},
               {"Files: %@ of %@ (100%%)", "Dateien: %@ von %@ (100%%)"}});
        write("main", QStringLiteral("zh-Hant"), {{"Open Form...", "開啟表單..."}});
        write("main", QStringLiteral("de"), {{"Open Form...", "never read: app table wins"}});
        write("main", QStringLiteral("ja"), QJsonObject{});
        // The JSON breaks off after the colon and cannot be parsed. A lookup in French has to fall
        // back to English and must not fail.
        QFile broken(m_folder.path() + QStringLiteral("/app/fr.json"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("{\"Open Form...\": ");
    }

    QTemporaryDir m_folder;
    test::SettingsSandbox m_settings;
    // Uses m_folder.path() during construction, so m_folder has to stay declared before it. The
    // order of the two roots is their precedence: a table in the first hides one for the same
    // language in the second.
    InterfaceLocalization::ScopedTableRoots m_roots{
        {m_folder.path() + QStringLiteral("/app"), m_folder.path() + QStringLiteral("/main")}};
};

TEST_F(InterfaceLocalizationTest, FallsBackToEnglishThenToTheKey)
{
    struct Case {
        const char* name;
        QString key;
        QString language;
        QString expected;
    };
    // A present but empty translation is returned as it is, while the marker is treated like an
    // absent key. "../app/de" would reach the German table if it were used as a path, so the
    // English result shows that such a name is not followed.
    const Case cases[] = {
        {"translated", "Open Form...", "de", "Formular öffnen..."},
        {"missing in German, present in English", "Only English", "de", "Only English"},
        {"in no table", "Nowhere at all", "de", "Nowhere at all"},
        {"in no table, English asked", "Nowhere at all", "en", "Nowhere at all"},
        {"empty translation is kept", "Emptied", "de", ""},
        {"the marker counts as missing", "Marked in German", "de", "Marked in German"},
        {"table only beside the program", "Open Form...", "zh-Hant", "開啟表單..."},
        {"zh-HK reads the traditional table", "Open Form...", "zh-HK", "開啟表單..."},
        {"de_CH reads the German table", "Open Form...", "de_CH", "Formular öffnen..."},
        {"no table for the language", "Open Form...", "nl", "Open Form..."},
        {"empty table", "Open Form...", "ja", "Open Form..."},
        {"unreadable table", "Open Form...", "fr", "Open Form..."},
        {"a name that leaves the folder", "Open Form...", "../app/de", "Open Form..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InterfaceLocalization::string(c.key, c.language), c.expected);
    }
    // localizedString() does not fall back: the English table has this key, yet the result holds
    // no value. An empty translation does give a value, an empty string.
    EXPECT_FALSE(InterfaceLocalization::localizedString(QStringLiteral("Marked in German"),
                                                        QStringLiteral("de")));
    EXPECT_EQ(
        InterfaceLocalization::localizedString(QStringLiteral("Emptied"), QStringLiteral("de")),
        QString());
}

// Underscore and hyphen separate alike, and a leading separator is skipped. Chinese is split by
// script or region: Hant, HK and MO give the traditional table, and plain zh the simplified one.
// European Portuguese shares the Brazilian table. An identifier without a table of its own, such
// as nl-BE, comes back unchanged.
TEST_F(InterfaceLocalizationTest, NamesOneTableFolderPerIdentifier)
{
    struct Case {
        const char* identifier;
        const char* expected;
    };
    const Case cases[] = {
        {"zh-Hant-TW", "zh-Hant"},
        {"zh_HK", "zh-Hant"},
        {"zh-MO", "zh-Hant"},
        {"zh-Hans-CN", "zh-Hans"},
        {"zh", "zh-Hans"},
        {"en-GB", "en"},
        {"pt-PT", "pt-BR"},
        {"pt", "pt-BR"},
        {"de", "de"},
        {"de_CH", "de"},
        {"ko-KR", "ko"},
        {"nl-BE", "nl-BE"},
        {"-fr", "fr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(InterfaceLocalization::resourceLanguageCandidates(QLatin1String(c.identifier)),
                  QStringList{QLatin1String(c.expected)});
    }
}

TEST_F(InterfaceLocalizationTest, NextLookupFollowsTheStoredChoice)
{
    QSettings defaults;
    FormsInterfacePreferences preferences(defaults);
    const QString key = QStringLiteral("Open Form...");

    preferences.setAppLanguage(AppLanguage::german);
    EXPECT_EQ(InterfaceLocalization::currentLanguageIdentifier(), QStringLiteral("de"));
    EXPECT_EQ(interfaceLocalized(key), QStringLiteral("Formular öffnen..."));

    // The same key gives another text straight after the change, so the language must not be held
    // over from an earlier lookup.
    preferences.setAppLanguage(AppLanguage::traditionalChinese);
    EXPECT_EQ(interfaceLocalized(key), QStringLiteral("開啟表單..."));

    // A choice another process writes reaches the next lookup too.
    {
        // Writes the settings file directly, past the QSettings object above, the way another
        // process would. Keys without a group belong under [General] in the INI format.
        QSaveFile file(QSettings().fileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nforms_app_language=fr\n");
        ASSERT_TRUE(file.commit());
    }
    EXPECT_EQ(InterfaceLocalization::currentLanguageIdentifier(), QStringLiteral("fr"));

    // Stored values are matched with regard to case. "zh-hant" is not a known choice, so the
    // system language applies.
    m_settings.storeLanguage(QStringLiteral("zh-hant"));
    EXPECT_EQ(InterfaceLocalization::currentLanguageIdentifier(),
              AppLanguages::resolvedLocaleIdentifier(AppLanguage::system));
}

TEST_F(InterfaceLocalizationTest, FillsPlaceholdersAfterLookingTheFormatUp)
{
    m_settings.storeLanguage(QStringLiteral("de"));
    // The format with its placeholders is the lookup key. Only the translated text is filled in:
    // each %@ takes the next argument and %% becomes a single percent sign.
    EXPECT_EQ(InterfaceLocalization::format(QStringLiteral("Files: %@ of %@ (100%%)"),
                                            {QStringLiteral("3"), QStringLiteral("12")}),
              QStringLiteral("Dateien: 3 von 12 (100%)"));
    EXPECT_EQ(
        InterfaceLocalization::format(QStringLiteral("Left %@ unmapped."), {QStringLiteral("%@")}),
        QStringLiteral("Left %@ unmapped."));
}

// The keys are the English texts, so falling back to a key shows the same words as the English
// table. The ":/" prefix marks a path in the Qt resources.
TEST(InterfaceLocalizationTables, EnglishTableMapsEveryKeyToItself)
{
    const auto path = InterfaceLocalization::tablePath(QStringLiteral("en"));
    ASSERT_TRUE(path.has_value());
    EXPECT_TRUE(path->startsWith(QStringLiteral(":/"))) << path->toStdString();
    QFile file(*path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
    ASSERT_FALSE(table.isEmpty());
    for (auto it = table.begin(); it != table.end(); ++it) {
        EXPECT_EQ(it.value().toString(), it.key());
    }
    EXPECT_TRUE(table.contains(QStringLiteral("Check for Updates…")));
}

TEST(InterfaceLocalizationTables, EveryLanguageHasItsCompiledInTable)
{
    for (const QString& language : InterfaceLocalization::supportedLanguages()) {
        SCOPED_TRACE(language.toStdString());
        // tablePath() returns an optional, so comparing it with a string also requires that a
        // table was found, and under the language's own name.
        EXPECT_EQ(InterfaceLocalization::tablePath(language),
                  QStringLiteral(":/localization/") + language + QStringLiteral(".json"));
    }
    EXPECT_EQ(InterfaceLocalization::string(QStringLiteral("Cancel"), QStringLiteral("de")),
              QStringLiteral("Abbrechen"));
    EXPECT_EQ(InterfaceLocalization::string(QStringLiteral("Cancel"), QStringLiteral("zh-TW")),
              QStringLiteral("取消"));
    EXPECT_EQ(InterfaceLocalization::string(QStringLiteral("Quit"), QStringLiteral("ja")),
              QStringLiteral("終了"));
}

TEST(FormsInterfacePreferences, ReadsWithoutWritingAndWritesEveryChoice)
{
    test::SettingsSandbox sandbox;
    QSettings defaults;
    {
        FormsInterfacePreferences preferences(defaults);
        EXPECT_EQ(preferences.appLanguage(), AppLanguage::system);
        // Reading the default must not store it, so an untouched installation keeps following the
        // system language.
        EXPECT_FALSE(defaults.contains(QLatin1String(InterfaceLocalization::languageKey)));
    }
    // Wrong case, a language name in place of its code and an empty value are all treated as the
    // system choice.
    for (const char* stored : {"zh-hans", "english", ""}) {
        SCOPED_TRACE(stored);
        sandbox.storeLanguage(QString::fromUtf8(stored));
        EXPECT_EQ(FormsInterfacePreferences(defaults).appLanguage(), AppLanguage::system);
    }
    sandbox.storeLanguage(QStringLiteral("zh-Hant"));
    FormsInterfacePreferences preferences(defaults);
    EXPECT_EQ(preferences.appLanguage(), AppLanguage::traditionalChinese);
    EXPECT_EQ(preferences.interfaceLocaleIdentifier(), QStringLiteral("zh-Hant"));

    int notifications = 0;
    QObject::connect(&preferences, &FormsInterfacePreferences::appLanguageChanged,
                     [&notifications] { ++notifications; });
    // This is the value already stored, yet it is announced as well. Listeners have to accept a
    // signal without an actual change, and two calls give two notifications.
    preferences.setAppLanguage(AppLanguage::traditionalChinese);
    preferences.setAppLanguage(AppLanguage::brazilianPortuguese);
    EXPECT_EQ(notifications, 2);
    // Read back through a separate QSettings object, which shows that the choice reached the
    // shared settings as its language code.
    EXPECT_EQ(QSettings().value(QLatin1String(InterfaceLocalization::languageKey)).toString(),
              QStringLiteral("pt-BR"));
}

} // namespace
} // namespace orvane::app
