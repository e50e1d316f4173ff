/*
 * Converts batch job records and their rerun snapshots to and from JSON, and keeps them as a list
 * in one history file. The store holds no records between calls: loading reads the file, and
 * appending reads it, inserts, sorts, trims and writes it back. Optional values are written only
 * when present, and the decoders take a missing key as empty or as a default. Bookmark bytes
 * travel as Base64 text inside the snapshot.
 */
#include "core/batch/BatchJobHistoryStore.h"

#include <algorithm>

#include "core/batchdata/BatchGenerationResult.h"
#include "core/common/Base64.h"
#include "core/common/Decoding.h"
#include "core/common/Error.h"
#include "core/common/StoredJsonList.h"

namespace orvane {

namespace {

// The key serves only the error text, so a failure names the JSON entry that held the bad data.
std::string fromBase64(const std::string& text, const std::string& key)
{
    auto bytes = Base64::decoded(text);
    if (!bytes) {
        Decoding::fail(Decoding::Failure::dataCorrupted, "Invalid Base64 data under " + key + ".");
    }
    return std::move(*bytes);
}

template <typename T> T orDefault(const Json& object, const std::string& key, T fallback)
{
    return Decoding::optional<T>(object, key).value_or(std::move(fallback));
}

// An empty value writes no key at all rather than a null, which matches how the decoders below
// read these entries as optional.
void putOptional(Json& json, const char* key, const std::optional<std::string>& value)
{
    if (value) {
        json[key] = *value;
    }
}

} // namespace

// The stored text comes from the raw value table in the header, so changing an entry there changes
// the file format and affects records already on disk.
void to_json(Json& json, BatchJobKind kind)
{
    json = std::string(EnumCoding::rawValue(BatchJobKinds::rawValues, kind));
}

void from_json(const Json& json, BatchJobKind& kind)
{
    kind = EnumCoding::fromJson(json, BatchJobKinds::rawValues, "BatchJobKind",
                                "Expected to decode String but found another value instead.");
}

void to_json(Json& json, BatchDataSourceMode mode)
{
    json = std::string(EnumCoding::rawValue(BatchDataSourceModes::rawValues, mode));
}

void from_json(const Json& json, BatchDataSourceMode& mode)
{
    mode = EnumCoding::fromJson(json, BatchDataSourceModes::rawValues, "BatchDataSourceMode",
                                "Expected to decode String but found another value instead.");
}

// Works on a copy and leaves this snapshot as it was. Paths are gathered first, in the order
// template, data, output folder, recovery inputs, and the adapter is then asked for each one not
// yet in the map.
BatchJobRerunSnapshot
BatchJobRerunSnapshot::withBookmarks(const FormFileAccessAdapting& adapter) const
{
    std::vector<std::string> candidates;
    for (const auto& path : {templatePath, dataPath}) {
        if (path) {
            candidates.push_back(*path);
        }
    }
    // For an output path of "/a/b/out.pdf" the candidate is "/a/b".
    if (outputPath) {
        candidates.push_back(std::filesystem::path(*outputPath).parent_path().string());
    }
    candidates.insert(candidates.end(), recoveryInputPaths.begin(), recoveryInputPaths.end());

    BatchJobRerunSnapshot snapshot = *this;
    // Without this, bookmarks carried over from the copied snapshot would make the check below
    // skip their paths, and old bytes would survive instead of fresh ones.
    snapshot.fileBookmarks.clear();
    for (const std::string& path : candidates) {
        // Only paths that yielded a bookmark are in the map, so a repeated path that had none is
        // asked for again.
        if (snapshot.fileBookmarks.contains(path)) {
            continue;
        }
        if (auto bookmark = adapter.bookmarkData(path)) {
            snapshot.fileBookmarks.emplace(path, std::move(*bookmark));
        }
    }
    return snapshot;
}

void to_json(Json& json, const BatchJobRerunSnapshot& snapshot)
{
    // Started as an object so that a snapshot without bookmarks is written as {} and not as null.
    Json bookmarks = Json::object();
    for (const auto& [path, bytes] : snapshot.fileBookmarks) {
        bookmarks[path] = Base64::encoded(bytes);
    }
    json = Json{{"fileBookmarks", bookmarks},
                {"templateKind", snapshot.templateKind},
                {"task", snapshot.task},
                {"dataSourceMode", snapshot.dataSourceMode},
                {"recoveryInputPaths", snapshot.recoveryInputPaths},
                {"mappings", snapshot.mappings},
                {"outputSettings", snapshot.outputSettings},
                {"recoverySelectedColumns", snapshot.recoverySelectedColumns},
                {"recoveryColumnAliases", snapshot.recoveryColumnAliases}};
    putOptional(json, "templatePath", snapshot.templatePath);
    putOptional(json, "dataPath", snapshot.dataPath);
    putOptional(json, "outputPath", snapshot.outputPath);
}

void from_json(const Json& json, BatchJobRerunSnapshot& snapshot)
{
    const Json& object = Decoding::object(json, "BatchJobRerunSnapshot");
    // Decoding fills a local value, so an error thrown halfway leaves the caller's snapshot
    // untouched.
    BatchJobRerunSnapshot decoded;
    for (const auto& [path, text] :
         orDefault<std::map<std::string, std::string>>(object, "fileBookmarks", {})) {
        decoded.fileBookmarks.emplace(path, fromBase64(text, "fileBookmarks"));
    }
    decoded.templateKind = Decoding::required<BatchTemplateKind>(object, "templateKind");
    decoded.task = Decoding::required<BatchJobKind>(object, "task");
    decoded.dataSourceMode =
        orDefault<BatchDataSourceMode>(object, "dataSourceMode", BatchDataSourceMode::table);
    decoded.templatePath = Decoding::optional<std::string>(object, "templatePath");
    decoded.dataPath = Decoding::optional<std::string>(object, "dataPath");
    decoded.recoveryInputPaths =
        orDefault<std::vector<std::string>>(object, "recoveryInputPaths", {});
    decoded.outputPath = Decoding::optional<std::string>(object, "outputPath");
    decoded.mappings = orDefault<std::vector<BatchFieldMapping>>(object, "mappings", {});
    decoded.outputSettings =
        orDefault<BatchOutputSettings>(object, "outputSettings", {true, true, true, true, true});
    decoded.recoverySelectedColumns =
        orDefault<std::vector<std::string>>(object, "recoverySelectedColumns", {});
    decoded.recoveryColumnAliases =
        orDefault<std::map<std::string, std::string>>(object, "recoveryColumnAliases", {});
    snapshot = std::move(decoded);
}

void to_json(Json& json, const BatchJobHistoryRecord& record)
{
    json = Json{{"id", record.id},
                {"kind", record.kind},
                {"title", record.title},
                {"createdAt", IsoDate::format(record.createdAt)},
                {"itemCount", record.itemCount},
                {"detail", record.detail}};
    putOptional(json, "sourceName", record.sourceName);
    putOptional(json, "outputPath", record.outputPath);
    if (record.rerunSnapshot) {
        json["rerunSnapshot"] = *record.rerunSnapshot;
    }
}

void from_json(const Json& json, BatchJobHistoryRecord& record)
{
    const Json& object = Decoding::object(json, "BatchJobHistoryRecord");
    // The values are matched to the struct's members by position, so the order must follow the
    // declaration. Swapping neighbours of one type, such as sourceName and outputPath, would still
    // compile. Braces evaluate from left to right, so the first bad entry in this order is the one
    // reported.
    record = BatchJobHistoryRecord{
        Decoding::required<std::string>(object, "id"),
        Decoding::required<BatchJobKind>(object, "kind"),
        Decoding::required<std::string>(object, "title"),
        BatchJson::requiredDate(object, "createdAt"),
        Decoding::optional<std::string>(object, "sourceName"),
        Decoding::optional<std::string>(object, "outputPath"),
        Decoding::required<std::int64_t>(object, "itemCount"),
        Decoding::required<std::string>(object, "detail"),
        Decoding::optional<BatchJobRerunSnapshot>(object, "rerunSnapshot"),
    };
}

BatchJobHistoryStore::BatchJobHistoryStore(const XdgFolders& folders, std::int64_t limit, Clock now)
    : BatchJobHistoryStore(defaultStorageURL(folders), limit, std::move(now))
{
}

BatchJobHistoryStore::BatchJobHistoryStore(std::filesystem::path storageURL, std::int64_t limit,
                                           Clock now)
    : m_storageURL(std::move(storageURL)), m_limit(limit), m_now(std::move(now))
{
}

std::filesystem::path BatchJobHistoryStore::defaultStorageURL(const XdgFolders& folders)
{
    return folders.formsDataFolder() / folderName / fileName;
}

// Neither sorts nor trims: the order is the one append wrote. A file written under a larger limit
// therefore still returns all its records until the next append cuts it down.
std::vector<BatchJobHistoryRecord> BatchJobHistoryStore::loadRecords() const
{
    return StoredJsonList::read<BatchJobHistoryRecord>(m_storageURL, maximumFileBytes).records;
}

std::optional<std::filesystem::path>
BatchJobHistoryStore::append(const BatchJobHistoryRecord& record) const
{
    auto stored = StoredJsonList::read<BatchJobHistoryRecord>(m_storageURL, maximumFileBytes);
    std::vector<BatchJobHistoryRecord>& records = stored.records;
    // Inserting at the front before a stable sort is what puts the new record ahead of older
    // entries with the same createdAt. Adding it at the end would place it behind them.
    records.insert(records.begin(), record);
    // A record dated earlier than the stored ones sinks to its place by time, and may then be cut
    // off at once by the limit.
    std::stable_sort(records.begin(), records.end(),
                     [](const BatchJobHistoryRecord& a, const BatchJobHistoryRecord& b) {
                         return a.createdAt > b.createdAt;
                     });
    // The limit is raised to zero before the cast, since -1 as an unsigned size would keep
    // everything. The minimum stops resize from padding the list with blank records: 3 records
    // with limit 2 leave 2, with limit 10 they stay 3.
    records.resize(
        std::min(records.size(), static_cast<std::size_t>(std::max<std::int64_t>(0, m_limit))));
    // The state must come from the same read that supplied the list, as it tells the write how
    // that read went.
    return StoredJsonList::write(m_storageURL, records, stored.state, m_now());
}

} // namespace orvane
