/*
 * Checks how the app's language is chosen from the system's settings and how stored language codes
 * are read back. Matching is lenient, since regional tags lead to the nearest supported language,
 * while reading a raw value accepts exact spellings only.
 */
#include "app/common/AppLanguage.h"

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

TEST(AppLanguage, MatchesTheFirstPreferredLanguage)
{
    // The name only labels a failure. In the rows with a preferred language, localeName differs
    // from the expected result, so a fallback to the locale would show: "nl" with de_DE must give
    // English, not German.
    struct Case {
        const char* name;
        QString localeName;
        QStringList preferred;
        AppLanguage expected;
    };
    const Case cases[] = {
        {"zh-Hant-TW", "en_US", {"zh-Hant-TW"}, AppLanguage::traditionalChinese},
        {"zh-TW", "en_US", {"zh-TW"}, AppLanguage::traditionalChinese},
        {"zh-HK", "en_US", {"zh-HK"}, AppLanguage::traditionalChinese},
        {"zh_MO with underscore", "en_US", {"zh_MO"}, AppLanguage::traditionalChinese},
        {"zh-Hans-HK: hans wins", "en_US", {"zh-Hans-HK"}, AppLanguage::simplifiedChinese},
        {"plain zh", "en_US", {"zh"}, AppLanguage::simplifiedChinese},
        {"zh-CN", "en_US", {"zh-CN"}, AppLanguage::simplifiedChinese},
        {"pt-PT", "en_US", {"pt-PT"}, AppLanguage::brazilianPortuguese},
        {"upper case DE-AT", "en_US", {"DE-AT"}, AppLanguage::german},
        {"ja-JP", "en_US", {"ja-JP"}, AppLanguage::japanese},
        {"ko", "en_US", {"ko"}, AppLanguage::korean},
        {"fr-CA", "en_US", {"fr-CA"}, AppLanguage::french},
        {"it", "en_US", {"it"}, AppLanguage::italian},
        {"es-419", "en_US", {"es-419"}, AppLanguage::spanish},
        {"en-GB", "de_DE", {"en-GB"}, AppLanguage::english},
        {"nl", "de_DE", {"nl"}, AppLanguage::english},
        {"sv before de: only the first counts", "de_DE", {"sv", "de"}, AppLanguage::english},
        {"empty list: the locale decides", "de_CH", {}, AppLanguage::german},
        {"C locale", "C", {}, AppLanguage::english},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppLanguages::matchingSystemLocale(c.localeName, c.preferred), c.expected);
    }
}

TEST(AppLanguage, AcceptsOnlyExactRawValues)
{
    for (AppLanguage language : AppLanguages::allCases) {
        EXPECT_EQ(AppLanguages::fromRawValue(AppLanguages::rawValue(language)), language);
    }
    // Near misses in case, region and spacing. "pt" is refused here although the system tag pt-PT
    // is matched to Brazilian Portuguese above.
    for (const char* raw : {"zh-hans", "english", "EN", "pt-br", "pt", "", " en"}) {
        SCOPED_TRACE(raw);
        EXPECT_FALSE(AppLanguages::fromRawValue(QString::fromUtf8(raw)).has_value());
    }
    EXPECT_EQ(AppLanguages::resolvedLocaleIdentifier(AppLanguage::brazilianPortuguese),
              QStringLiteral("pt-BR"));
    // The system choice resolves to an identifier that depends on the machine, so the test only
    // rules out its own raw value being passed through.
    EXPECT_NE(AppLanguages::resolvedLocaleIdentifier(AppLanguage::system),
              QStringLiteral("system"));
}

} // namespace
} // namespace orvane::app
