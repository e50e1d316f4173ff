/*
 * Turns an English key into text in the chosen interface language. A lookup without a language
 * first resolves the stored choice, then finds that language's table file, reads the entry from
 * the parsed table, and falls back to English and finally to the key itself. Two caches, each
 * under its own mutex, hold the tables with their paths and the last stored choice. Slow work
 * outside a lock is guarded by a change counter: it is noted before unlocking, and the result is
 * cached only if the counter still matches.
 */
#include "app/common/InterfaceLocalization.h"

#include <cstdint>
#include <map>
#include <mutex>

#include <sys/stat.h>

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

// Tables do not change while the program runs, so each file is parsed once and each language's
// file is looked for once; what language to use is still decided afresh on every lookup.
struct TableCache {
    std::mutex mutex;
    // Keyed by file path; an empty optional records a file that could not be read or parsed, so it
    // is not tried again.
    std::map<QString, std::optional<Table>> tables;
    // Keyed by the language identifier as asked for; an empty optional records that no table was
    // found.
    std::map<QString, std::optional<QString>> paths;
    std::optional<QStringList> rootsOverride;
    // Raised whenever the roots are replaced or restored, so a search begun under the old roots
    // can tell that its answer is stale.
    std::uint64_t rootsChanges = 0;
};

TableCache& cache()
{
    static TableCache instance;
    return instance;
}

std::optional<Table> readTable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // Malformed JSON gives a null document, which fails this test as well.
    if (!document.isObject()) {
        return std::nullopt;
    }
    Table table;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Values that are not strings are left out, so their keys count as absent.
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
        // Parsing happens under the lock, so threads that want the same file wait for one parse
        // instead of each doing their own.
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

// What identifies one state of the settings file: a write replaces the file or changes its time.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QByteArray& path)
{
    struct stat status {};
    // A failed stat gives the default stamp. Two such stamps compare equal, so the choice stays
    // cached while the file is missing and is read again once it appears.
    if (::stat(path.constData(), &status) != 0) {
        return {};
    }
    const auto ns = [](const timespec& time) {
        return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    };
    return {true,           status.st_dev,      status.st_ino,
            status.st_size, ns(status.st_mtim), ns(status.st_ctim)};
}

// Opening the settings costs more than the rest of a lookup, and one redraw of a window looks up
// hundreds of texts. The choice read last is kept while the program has not written it and its
// file is unchanged on disk (another process may write it), so the next lookup after any change
// still reads it afresh.
struct StoredChoice {
    std::uint64_t writes = 0;
    QByteArray file;
    FileStamp stamp;
    QString identifier;
};

struct StoredChoiceCache {
    std::mutex mutex;
    // Counts the program's own announced writes, which a reader compares before and after its
    // unlocked read.
    std::uint64_t writes = 0;
    std::optional<StoredChoice> last;
};

StoredChoiceCache& storedChoiceCache()
{
    static StoredChoiceCache instance;
    return instance;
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
    // A missing value, one of another type or an unknown raw value all leave the optional empty
    // and end up as the system choice.
    if (stored.typeId() == QMetaType::QString) {
        language = AppLanguages::fromRawValue(stored.toString());
    }
    return AppLanguages::resolvedLocaleIdentifier(language.value_or(AppLanguage::system));
}

QString currentLanguageIdentifier()
{
    StoredChoiceCache& c = storedChoiceCache();
    std::unique_lock lock(c.mutex);
    if (c.last && c.last->writes == c.writes && stampOf(c.last->file) == c.last->stamp) {
        return c.last->identifier;
    }
    const std::uint64_t writes = c.writes;
    lock.unlock();

    // The stamp is taken before the read, so a write between the two is seen next time.
    QByteArray file = QFile::encodeName(QSettings().fileName());
    const FileStamp stamp = stampOf(file);
    const QSettings defaults;
    QString identifier = currentLanguageIdentifier(defaults);

    lock.lock();
    // If the program wrote the choice during the read, the identifier may be the old one: it is
    // still returned, but not kept for later lookups.
    if (c.writes == writes) {
        c.last = StoredChoice{writes, std::move(file), stamp, identifier};
    }
    return identifier;
}

void storedChoiceChanged()
{
    StoredChoiceCache& c = storedChoiceCache();
    std::lock_guard lock(c.mutex);
    ++c.writes;
    c.last.reset();
}

QStringList resourceLanguageCandidates(const QString& identifier)
{
    // Locale names may use underscores: "ko_KR" becomes "ko-KR", matches no supported name in
    // full, and is then cut to "ko".
    const QString dashed = QString(identifier).replace(QLatin1Char('_'), QLatin1Char('-'));
    const QString normalised = dashed.toLower();
    // The Traditional Chinese prefixes must be tested before the plain "zh" below, or "zh-TW"
    // would be given the Simplified table.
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
    // An unsupported language keeps its own name, so "nl-NL" looks for "nl-NL.json".
    return {dashed};
}

namespace {

std::optional<QString> findTable(const QStringList& roots, const QString& language)
{
    for (const QString& candidate : resourceLanguageCandidates(language)) {
        // A name that could leave the folder never names a table.
        if (candidate.isEmpty() || candidate.contains(QLatin1Char('/')) ||
            candidate.startsWith(QLatin1Char('.'))) {
            continue;
        }
        // The first root that has the file wins as a whole: a key absent from that table is not
        // sought in a later root.
        for (const QString& root : roots) {
            const QString path = root + QLatin1Char('/') + candidate + QStringLiteral(".json");
            if (QFileInfo(path).isFile()) {
                return path;
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> tablePath(const QString& language)
{
    TableCache& c = cache();
    std::unique_lock lock(c.mutex);
    if (const auto found = c.paths.find(language); found != c.paths.end()) {
        return found->second;
    }
    const QStringList roots = c.rootsOverride ? *c.rootsOverride : defaultTableRoots();
    const std::uint64_t rootsChanges = c.rootsChanges;
    lock.unlock();

    std::optional<QString> path = findTable(roots, language);
    lock.lock();
    // Had the roots changed during the unlocked search, storing this path would bring an old
    // folder back into the freshly cleared cache.
    if (c.rootsChanges == rootsChanges) {
        c.paths.emplace(language, path);
    }
    return path;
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
    // The English table has already been searched when it is the requested language, so the second
    // lookup is skipped.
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
    // The sentence is translated before its placeholders are filled, so the arguments themselves
    // are never looked up.
    return toQString(Text::format(toStdString(string(key)), texts));
}

QStringList defaultTableRoots()
{
    return {QStringLiteral(":/localization"), pathToQString(Resources::folder() / "localization")};
}

// Remembers the override it replaces, so scopes may nest, provided they end in the reverse order
// of their creation.
ScopedTableRoots::ScopedTableRoots(QStringList roots)
{
    TableCache& c = cache();
    std::lock_guard lock(c.mutex);
    m_hadPrevious = c.rootsOverride.has_value();
    if (m_hadPrevious) {
        m_previous = *c.rootsOverride;
    }
    c.rootsOverride = std::move(roots);
    // Dropping the parsed tables too makes a file be read again even if its path was used before.
    c.tables.clear();
    c.paths.clear();
    ++c.rootsChanges;
}

ScopedTableRoots::~ScopedTableRoots()
{
    TableCache& c = cache();
    std::lock_guard lock(c.mutex);
    // Without an earlier override the optional is emptied, which returns lookups to the default
    // roots.
    c.rootsOverride = m_hadPrevious ? std::optional<QStringList>(m_previous) : std::nullopt;
    c.tables.clear();
    c.paths.clear();
    ++c.rootsChanges;
}

} // namespace orvane::app::InterfaceLocalization
