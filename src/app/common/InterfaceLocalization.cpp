#include "app/common/InterfaceLocalization.h"

#include <map>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include "app/common/AppLanguage.h"
#include "app/common/QtConversions.h"
#include "core/common/Paths.h"
#include "core/common/Text.h"

namespace orvane::app::InterfaceLocalization {
namespace {

using Table = QHash<QString, QString>;

// Tables do not change while the program runs, so each file is parsed once; what language to
// use is still decided afresh on every lookup.
struct TableCache {
    std::mutex mutex;
    std::map<QString, std::optional<Table>> tables;
    std::optional<QStringList> rootsOverride;
};

TableCache& cache()
{
    static TableCache instance;
    return instance;
}

QStringList tableRoots()
{
    TableCache& c = cache();
    std::lock_guard lock(c.mutex);
    return c.rootsOverride ? *c.rootsOverride : defaultTableRoots();
}

std::optional<Table> readTable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        return std::nullopt;
    }
    Table table;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString()) {
            table.insert(it.key(), it.value().toString());
        }
    }
    return table;
}

// The entry of one table, or none when the key is absent or the table unreadable.
std::optional<QString> lookUp(const QString& path, const QString& key)
{
    TableCache& c = cache();
    std::lock_guard lock(c.mutex);
    auto found = c.tables.find(path);
    if (found == c.tables.end()) {
        found = c.tables.emplace(path, readTable(path)).first;
    }
    if (!found->second) {
        return std::nullopt;
    }
    const auto entry = found->second->constFind(key);
    if (entry == found->second->constEnd()) {
        return std::nullopt;
    }
    return *entry;
}

} // namespace

QStringList supportedLanguages()
{
    return {QStringLiteral("en"), QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant"),
            QStringLiteral("de"), QStringLiteral("fr"),      QStringLiteral("it"),
            QStringLiteral("es"), QStringLiteral("pt-BR"),   QStringLiteral("ja"),
            QStringLiteral("ko")};
}

QString currentLanguageIdentifier(const QSettings& defaults)
{
    const QVariant stored = defaults.value(QLatin1String(languageKey));
    std::optional<AppLanguage> language;
    if (stored.typeId() == QMetaType::QString) {
        language = AppLanguages::fromRawValue(stored.toString());
    }
    return AppLanguages::resolvedLocaleIdentifier(language.value_or(AppLanguage::system));
}

QString currentLanguageIdentifier()
{
    const QSettings defaults;
    return currentLanguageIdentifier(defaults);
}

QStringList resourceLanguageCandidates(const QString& identifier)
{
    const QString dashed = QString(identifier).replace(QLatin1Char('_'), QLatin1Char('-'));
    const QString normalised = dashed.toLower();
    for (const char* prefix : {"zh-hant", "zh-tw", "zh-hk", "zh-mo"}) {
        if (normalised.startsWith(QLatin1String(prefix))) {
            return {QStringLiteral("zh-Hant")};
        }
    }
    if (normalised.startsWith(QLatin1String("zh"))) {
        return {QStringLiteral("zh-Hans")};
    }
    if (normalised.startsWith(QLatin1String("en"))) {
        return {QStringLiteral("en")};
    }
    if (normalised.startsWith(QLatin1String("pt"))) {
        return {QStringLiteral("pt-BR")};
    }
    const QStringList supported = supportedLanguages();
    if (supported.contains(dashed)) {
        return {dashed};
    }
    const QStringList parts = dashed.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && supported.contains(parts.first())) {
        return {parts.first()};
    }
    return {dashed};
}

std::optional<QString> tablePath(const QString& language)
{
    const QStringList roots = tableRoots();
    for (const QString& candidate : resourceLanguageCandidates(language)) {
        // A name that could leave the folder never names a table.
        if (candidate.isEmpty() || candidate.contains(QLatin1Char('/')) ||
            candidate.startsWith(QLatin1Char('.'))) {
            continue;
        }
        for (const QString& root : roots) {
            const QString path = root + QLatin1Char('/') + candidate + QStringLiteral(".json");
            if (QFileInfo(path).isFile()) {
                return path;
            }
        }
    }
    return std::nullopt;
}

std::optional<QString> localizedString(const QString& key, const QString& language)
{
    const std::optional<QString> path = tablePath(language);
    if (!path) {
        return std::nullopt;
    }
    std::optional<QString> answer = lookUp(*path, key);
    if (!answer || *answer == QLatin1String(missingTranslationMarker)) {
        return std::nullopt;
    }
    return answer;
}

QString string(const QString& key, const QString& language)
{
    if (std::optional<QString> translation = localizedString(key, language)) {
        return *translation;
    }
    if (language != QLatin1String(fallbackLanguage)) {
        if (std::optional<QString> english =
                localizedString(key, QLatin1String(fallbackLanguage))) {
            return *english;
        }
    }
    return key;
}

QString string(const QString& key)
{
    return string(key, currentLanguageIdentifier());
}

QString format(const QString& key, const QStringList& arguments)
{
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(arguments.size()));
    for (const QString& argument : arguments) {
        texts.push_back(toStdString(argument));
    }
    return toQString(Text::format(toStdString(string(key)), texts));
}

QStringList defaultTableRoots()
{
    return {QStringLiteral(":/localization"), pathToQString(Resources::folder() / "localization")};
}

ScopedTableRoots::ScopedTableRoots(QStringList roots)
{
    TableCache& c = cache();
    std::lock_guard lock(c.mutex);
    m_hadPrevious = c.rootsOverride.has_value();
    if (m_hadPrevious) {
        m_previous = *c.rootsOverride;
    }
    c.rootsOverride = std::move(roots);
    c.tables.clear();
}

ScopedTableRoots::~ScopedTableRoots()
{
    TableCache& c = cache();
    std::lock_guard lock(c.mutex);
    c.rootsOverride = m_hadPrevious ? std::optional<QStringList>(m_previous) : std::nullopt;
    c.tables.clear();
}

} // namespace orvane::app::InterfaceLocalization
