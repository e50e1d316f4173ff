#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Error.h"
#include "core/common/Json.h"

namespace orvane {

// One prepared business package kept for a repeated export. Identity is `id`.
struct WebsiteRecoverableExport {
    enum class Operation { generation, recovery };
    using Clock = std::chrono::system_clock;

    static constexpr std::chrono::seconds lifetime{86'400};

    std::string id; // canonical upper-case UUID; its lower-case form names the package folder
    Operation operation = Operation::generation;
    Clock::time_point createdAt;
    Clock::time_point expiresAt;
    std::int64_t byteCount = 0;

    // By the wall clock.
    bool isExpired() const { return expiresAt <= Clock::now(); }
    // "Generated-Forms.zip" or "Recovered-Data.zip".
    std::string_view defaultFileName() const;

    bool operator==(const WebsiteRecoverableExport&) const = default;
};

std::string_view rawValue(WebsiteRecoverableExport::Operation operation);

// Compact, keys ascending, whole-second UTC dates.
std::string encodeMetadata(const WebsiteRecoverableExport& record);
// Throws orvane::Error (decoding) for anything but the five keys with their types, a strict UUID
// and whole-second dates.
WebsiteRecoverableExport decodeMetadata(std::string_view text);

enum class WebsiteExportRecoveryStoreError {
    emptyPackage = 1,
    expired = 2,
    missingPackage = 3,
};

namespace WebsiteExportRecoveryStoreErrors {
constexpr std::string_view domain = "OrvaneDesk.WebsiteExportRecoveryStore";
std::string description(WebsiteExportRecoveryStoreError error);
Error make(WebsiteExportRecoveryStoreError error);
} // namespace WebsiteExportRecoveryStoreErrors

// Business packages kept on disk for 24 hours, and the private working folders of batch runs:
//   <root>/<lower-case uuid>/package.zip + metadata.json   (folders 0700, files 0600)
//   <root>/working/<lower-case uuid>/
// Everything the store knows is on disk and read again by each operation. One lock serialises
// every operation, so a purge never removes a package another thread is staging or reading.
// Safe on any thread.
class WebsiteExportRecoveryStore {
  public:
    using Clock = WebsiteRecoverableExport::Clock;
    using CreationTime =
        std::function<std::optional<Clock::time_point>(const std::filesystem::path&)>;

    // The root is not touched until the first operation. The creation-time reader defaults to
    // `fileCreationTime`.
    explicit WebsiteExportRecoveryStore(std::filesystem::path rootURL,
                                        CreationTime creationTime = {});
    ~WebsiteExportRecoveryStore();
    WebsiteExportRecoveryStore(const WebsiteExportRecoveryStore&) = delete;
    WebsiteExportRecoveryStore& operator=(const WebsiteExportRecoveryStore&) = delete;

    // <data home>/"Orvane Desk"/"Export Jobs".
    static std::filesystem::path defaultRoot();
    // The birth time where the file system records one, else the modification time; none when
    // the entry cannot be examined.
    static std::optional<Clock::time_point> fileCreationTime(const std::filesystem::path& path);

    const std::filesystem::path& rootURL() const { return m_rootURL; }

    // Throws emptyPackage (before touching the disk) or orvane::Error of the file system.
    WebsiteRecoverableExport stage(std::string_view bytes,
                                   WebsiteRecoverableExport::Operation operation,
                                   Clock::time_point now);
    // Unexpired packages, newest first; empty when the root is unusable.
    std::vector<WebsiteRecoverableExport> recoverableExports(Clock::time_point now);
    // Throws expired (and deletes the package), missingPackage, or the read error.
    std::string packageData(const WebsiteRecoverableExport& record, Clock::time_point now);
    void remove(const WebsiteRecoverableExport& record);
    // Removes expired packages and working folders older than a day; never fails.
    void purgeExpired(Clock::time_point now);
    // Throws orvane::Error of the file system. The folder stays marked as its run's until
    // removeWorkingDirectory or the end of the process, whichever comes first.
    std::filesystem::path makeWorkingDirectory();
    // Deletes only a direct child of the store's working folder.
    void removeWorkingDirectory(const std::filesystem::path& folder);
    // Deletes every working folder that no run of any process owns any more (left by a crash,
    // a kill or a quit mid-run), whatever its age; returns how many were deleted. Never fails.
    std::size_t removeAbandonedWorkingDirectories();

  private:
    void prepareRoot() const;
    void purgeExpiredLocked(Clock::time_point now);
    void removeLocked(const WebsiteRecoverableExport& record);
    std::optional<std::filesystem::path> directoryURL(std::string_view id) const;
    std::optional<WebsiteRecoverableExport> readMetadata(const std::filesystem::path& folder) const;

    // An open, locked handle on a working folder, which tells every process that a run owns it.
    class OwnedFolder;

    std::filesystem::path m_rootURL;
    CreationTime m_creationTime;
    std::mutex m_lock;
    std::map<std::filesystem::path, std::unique_ptr<OwnedFolder>> m_ownedFolders;
};

} // namespace orvane
