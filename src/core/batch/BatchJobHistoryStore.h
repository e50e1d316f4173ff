#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/batchdata/BatchFieldMapping.h"
#include "core/batchdata/BatchOutputSettings.h"
#include "core/batchdata/BatchTemplateKind.h"
#include "core/common/Clock.h"
#include "core/common/EnumCoding.h"
#include "core/common/Json.h"
#include "core/common/Paths.h"
#include "core/documents/FormFileAccessAdapter.h"

namespace orvane {

enum class BatchJobKind { generate, recover };
enum class BatchDataSourceMode { table, fieldValueFiles };

namespace BatchJobKinds {
constexpr auto rawValues = EnumCoding::table<BatchJobKind>({
    {BatchJobKind::generate, "generate"},
    {BatchJobKind::recover, "recover"},
});
} // namespace BatchJobKinds

namespace BatchDataSourceModes {
constexpr auto rawValues = EnumCoding::table<BatchDataSourceMode>({
    {BatchDataSourceMode::table, "table"},
    {BatchDataSourceMode::fieldValueFiles, "fieldValueFiles"},
});
} // namespace BatchDataSourceModes

void to_json(Json& json, BatchJobKind kind);
void from_json(const Json& json, BatchJobKind& kind);
void to_json(Json& json, BatchDataSourceMode mode);
void from_json(const Json& json, BatchDataSourceMode& mode);

// What is needed to run a job again.
struct BatchJobRerunSnapshot {
    // Bookmark bytes of each remembered location, keyed by its path.
    std::map<std::string, std::string> fileBookmarks;
    BatchTemplateKind templateKind = BatchTemplateKind::pdf;
    BatchJobKind task = BatchJobKind::generate;
    BatchDataSourceMode dataSourceMode = BatchDataSourceMode::table;
    std::optional<std::string> templatePath;
    std::optional<std::string> dataPath;
    std::vector<std::string> recoveryInputPaths;
    std::optional<std::string> outputPath;
    std::vector<BatchFieldMapping> mappings;
    BatchOutputSettings outputSettings;
    std::vector<std::string> recoverySelectedColumns;
    std::map<std::string, std::string> recoveryColumnAliases;

    // The snapshot with bookmarks of the template, the data, the output's folder (never the output
    // file) and every recovery input; a path without a bookmark is left out, a repeated path keeps
    // its first bookmark.
    BatchJobRerunSnapshot withBookmarks(const FormFileAccessAdapting& adapter) const;

    bool operator==(const BatchJobRerunSnapshot&) const = default;
};

// Absent keys read as their defaults (all output flags on); "templateKind" and "task" are
// required. Throws orvane::Error (decoding).
void to_json(Json& json, const BatchJobRerunSnapshot& snapshot);
void from_json(const Json& json, BatchJobRerunSnapshot& snapshot);

struct BatchJobHistoryRecord {
    std::string id;
    BatchJobKind kind = BatchJobKind::generate;
    std::string title;
    std::chrono::system_clock::time_point createdAt;
    std::optional<std::string> sourceName;
    std::optional<std::string> outputPath;
    std::int64_t itemCount = 0;
    std::string detail;
    std::optional<BatchJobRerunSnapshot> rerunSnapshot;

    bool operator==(const BatchJobHistoryRecord&) const = default;
};

void to_json(Json& json, const BatchJobHistoryRecord& record);
void from_json(const Json& json, BatchJobHistoryRecord& record);

// The newest job records, up to a limit, in one JSON array (folder 0700, file 0600), read afresh
// on every call. Appends to one file must not run at the same time.
class BatchJobHistoryStore {
  public:
    static constexpr std::string_view folderName = "BatchHistory";
    static constexpr std::string_view fileName = "history.json";
    static constexpr std::size_t maximumFileBytes = 64 * 1024 * 1024;

    // <data home>/Orvane AI Forms/BatchHistory/history.json
    BatchJobHistoryStore(const XdgFolders& folders, std::int64_t limit,
                         Clock now = std::chrono::system_clock::now);
    BatchJobHistoryStore(std::filesystem::path storageURL, std::int64_t limit,
                         Clock now = std::chrono::system_clock::now);

    static std::filesystem::path defaultStorageURL(const XdgFolders& folders);
    const std::filesystem::path& storageURL() const { return m_storageURL; }
    std::int64_t limit() const { return m_limit; }

    // Newest first; empty when the file is missing or cannot be decoded. Never throws.
    std::vector<BatchJobHistoryRecord> loadRecords() const;
    // Puts the record first among those of its time, keeps the newest `limit` (a negative limit
    // keeps none) and rewrites the file. A file that cannot be decoded is kept under
    // "history.json.unreadable-<stamp>", returned here. Throws orvane::Error when the folder or
    // file cannot be written; the file is then unchanged.
    std::optional<std::filesystem::path> append(const BatchJobHistoryRecord& record) const;

  private:
    std::filesystem::path m_storageURL;
    std::int64_t m_limit = 0;
    Clock m_now;
};

} // namespace orvane
