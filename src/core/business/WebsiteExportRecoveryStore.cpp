/*
 * Keeps finished export packages on disk until they expire and hands out private working folders
 * for runs. A package is a folder named by its lower-case UUID that holds the archive and its
 * metadata; working folders sit beside them under "working". stage writes a package,
 * recoverableExports lists what can still be offered, packageData reads one back, and purging
 * clears what is expired or broken. Public methods that touch the folders take m_lock, and the
 * helpers ending in Locked expect it to be held. Between processes, a lock on the folder itself
 * marks it as in use.
 */
#include "core/business/WebsiteExportRecoveryStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/common/Decoding.h"
#include "core/common/FileIO.h"
#include "core/common/Paths.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using Clock = WebsiteRecoverableExport::Clock;

constexpr std::string_view workingFolderName = "working";
constexpr std::string_view archiveName = "package.zip";
constexpr std::string_view metadataName = "metadata.json";
constexpr int fileSystemCode = 100;

Clock::time_point fromSeconds(IsoDate::TimePoint seconds)
{
    return Clock::time_point(seconds.time_since_epoch());
}

IsoDate::TimePoint wholeSeconds(Clock::time_point time)
{
    // Rounds down, so 12:00:05.9 is stored as 12:00:05. A record read back can therefore expire up
    // to a second earlier than the one stage returned.
    return std::chrono::floor<std::chrono::seconds>(time);
}

bool isHidden(const fs::path& entry)
{
    const std::string name = entry.filename().string();
    return !name.empty() && name.front() == '.';
}

// One level, hidden entries skipped; a folder that cannot be listed lists as empty.
std::vector<fs::path> listFolder(const fs::path& folder)
{
    // The entries are collected before anything is returned, so callers can delete them without
    // disturbing a running iterator.
    std::vector<fs::path> entries;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) {
        return entries;
    }
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) {
            break;
        }
        if (!isHidden(it->path())) {
            entries.push_back(it->path());
        }
    }
    return entries;
}

void removeQuietly(const fs::path& path)
{
    // A failed removal is not reported; a caller that has to know looks for the path afterwards.
    FileIO::removeFolderQuietly(path);
}

[[noreturn]] void throwSystem(const std::string& sentence, int error)
{
    throw Error("OrvaneDesk.WebsiteExportRecoveryStore", fileSystemCode,
                sentence + " (" + std::strerror(error) + ")");
}

void secure(const fs::path& path, mode_t mode)
{
    if (::chmod(path.c_str(), mode) != 0) {
        throwSystem("The permissions of \"" + path.string() + "\" could not be set.", errno);
    }
}

// A new folder with no missing parents created; an existing one is an error.
void makeFolder(const fs::path& path)
{
    if (::mkdir(path.c_str(), 0700) != 0) {
        throwSystem("The folder \"" + path.string() + "\" could not be created.", errno);
    }
    // The process's umask can take bits away from the mode given to mkdir, so it is set again
    // exactly.
    secure(path, 0700);
}

std::string lowercaseId(std::string_view id)
{
    std::string lower(id);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

} // namespace

std::string_view WebsiteRecoverableExport::defaultFileName() const
{
    return operation == Operation::generation ? "Generated-Forms.zip" : "Recovered-Data.zip";
}

std::string_view rawValue(WebsiteRecoverableExport::Operation operation)
{
    return operation == WebsiteRecoverableExport::Operation::generation ? "generation" : "recovery";
}

std::string encodeMetadata(const WebsiteRecoverableExport& record)
{
    // The keys and the two operation names must match decodeMetadata; a package whose metadata
    // cannot be decoded is no longer offered, and the purge may delete it.
    Json json = Json::object();
    json["byteCount"] = record.byteCount;
    json["createdAt"] = IsoDate::format(wholeSeconds(record.createdAt));
    json["expiresAt"] = IsoDate::format(wholeSeconds(record.expiresAt));
    json["id"] = record.id;
    json["operation"] = std::string(rawValue(record.operation));
    return JsonText::writeCompact(json);
}

WebsiteRecoverableExport decodeMetadata(std::string_view text)
{
    const Json json = JsonText::parse(text);
    const Json& object = Decoding::object(json, "The prepared package's metadata");
    // Borrows object, which points into json, so it must not outlive this function. Text that is
    // not a date fails as corrupt data.
    const auto date = [&object](const std::string& key) {
        const auto parsed = IsoDate::parse(Decoding::required<std::string>(object, key));
        if (!parsed) {
            Decoding::fail(Decoding::Failure::dataCorrupted,
                           "The value for key \"" + key + "\" is not a valid date.");
        }
        return fromSeconds(*parsed);
    };

    WebsiteRecoverableExport record;
    // The id names a folder, so it must be a UUID and nothing else.
    const auto id = Uuid::parse(Decoding::required<std::string>(object, "id"));
    if (!id) {
        Decoding::fail(Decoding::Failure::dataCorrupted, "The value for key \"id\" is not a UUID.");
    }
    // Takes the parser's result rather than the text from the file.
    record.id = *id;
    const std::string operation = Decoding::required<std::string>(object, "operation");
    if (operation == "generation") {
        record.operation = WebsiteRecoverableExport::Operation::generation;
    } else if (operation == "recovery") {
        record.operation = WebsiteRecoverableExport::Operation::recovery;
    } else {
        // An unknown operation is refused instead of falling back to the record's default, so the
        // package is not offered under the wrong file name.
        Decoding::fail(Decoding::Failure::dataCorrupted,
                       "The value for key \"operation\" names no operation.");
    }
    record.createdAt = date("createdAt");
    record.expiresAt = date("expiresAt");
    record.byteCount = Decoding::required<std::int64_t>(object, "byteCount");
    return record;
}

namespace WebsiteExportRecoveryStoreErrors {

std::string description(WebsiteExportRecoveryStoreError error)
{
    switch (error) {
    case WebsiteExportRecoveryStoreError::emptyPackage:
        return "The completed package was empty.";
    case WebsiteExportRecoveryStoreError::expired:
        return "This prepared package expired. Generate it again to export.";
    case WebsiteExportRecoveryStoreError::missingPackage:
        return "The prepared package is no longer available.";
    }
    return {};
}

Error make(WebsiteExportRecoveryStoreError error)
{
    // The enum's numeric value becomes the error code, so changing those values changes what
    // callers see.
    return Error(std::string(domain), static_cast<int>(error), description(error));
}

} // namespace WebsiteExportRecoveryStoreErrors

// The kernel drops the lock with the last handle, so a folder whose process crashed or was
// killed is free to take at the next start.
class WebsiteExportRecoveryStore::OwnedFolder {
  public:
    // None when the folder cannot be opened or another handle holds it.
    static std::unique_ptr<OwnedFolder> take(const fs::path& folder)
    {
        // O_DIRECTORY makes the open fail for anything but a folder. O_CLOEXEC keeps the handle
        // out of programs started later, which would otherwise hold the lock after this process
        // has let go.
        const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0) {
            return nullptr;
        }
        // Wrapped before the lock is tried, so the early return below closes the descriptor.
        auto owned = std::unique_ptr<OwnedFolder>(new OwnedFolder(descriptor));
        // Returns at once instead of waiting for the holder. The lock belongs to this one open
        // handle, so a second take within the same process is refused too; that is how the
        // clean-up methods spare folders this store is using.
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            return nullptr;
        }
        return owned;
    }
    ~OwnedFolder() { ::close(m_descriptor); }
    // A copy would close the same descriptor twice.
    OwnedFolder(const OwnedFolder&) = delete;
    OwnedFolder& operator=(const OwnedFolder&) = delete;

  private:
    explicit OwnedFolder(int descriptor) : m_descriptor(descriptor) {}
    int m_descriptor;
};

WebsiteExportRecoveryStore::WebsiteExportRecoveryStore(fs::path rootURL, CreationTime creationTime)
    : m_rootURL(std::move(rootURL)), m_creationTime(std::move(creationTime))
{
    // An empty function stands for the real file times; a caller can pass its own to control how
    // old working folders appear.
    if (!m_creationTime) {
        m_creationTime = &WebsiteExportRecoveryStore::fileCreationTime;
    }
}

// Defined here because OwnedFolder is complete only in this file. Destroying the store closes its
// handles and so frees the working folders' locks, but leaves the folders on disk.
WebsiteExportRecoveryStore::~WebsiteExportRecoveryStore() = default;

fs::path WebsiteExportRecoveryStore::defaultRoot()
{
    return XdgFolders::fromEnvironment().deskDataFolder() / "Export Jobs";
}

std::optional<Clock::time_point> WebsiteExportRecoveryStore::fileCreationTime(const fs::path& path)
{
    struct statx info {};
    // Links are not followed, so a link is judged by its own age and not by its target's.
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &info) !=
        0) {
        return std::nullopt;
    }
    // Not every file system records a birth time; the modification time is the next best age.
    const statx_timestamp& stamp =
        (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime : info.stx_mtime;
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
}

std::optional<fs::path> WebsiteExportRecoveryStore::directoryURL(std::string_view id) const
{
    // The one way from an id to a path: text that is not a UUID gives no folder, so it can neither
    // be read nor removed.
    const auto parsed = Uuid::parse(id);
    if (!parsed) {
        return std::nullopt;
    }
    return m_rootURL / lowercaseId(*parsed);
}

void WebsiteExportRecoveryStore::prepareRoot() const
{
    FileIO::ensureFolder(m_rootURL, FileIO::privateFolderMode);
}

std::optional<WebsiteRecoverableExport>
WebsiteExportRecoveryStore::readMetadata(const fs::path& folder) const
{
    // Missing, unreadable and malformed metadata all end as none. The purge reads that as a
    // possible broken staging, and the listing skips the folder.
    try {
        return decodeMetadata(FileIO::readFile(folder / metadataName, 64 * 1024));
    } catch (const Error&) {
        return std::nullopt;
    }
}

WebsiteRecoverableExport WebsiteExportRecoveryStore::stage(
    std::string_view bytes, WebsiteRecoverableExport::Operation operation, Clock::time_point now)
{
    // Checked before the lock and the purge, so an empty package changes nothing on disk.
    if (bytes.empty()) {
        throw WebsiteExportRecoveryStoreErrors::make(WebsiteExportRecoveryStoreError::emptyPackage);
    }
    std::lock_guard lock(m_lock);
    prepareRoot();
    // Expired packages go first, which frees their space before the new one is written.
    purgeExpiredLocked(now);

    WebsiteRecoverableExport record;
    record.id = Uuid::generate();
    record.operation = operation;
    record.createdAt = now;
    record.expiresAt = now + WebsiteRecoverableExport::lifetime;
    record.byteCount = static_cast<std::int64_t>(bytes.size());

    // Dereferenced without a check because the id was generated just above and is a UUID.
    const fs::path folder = *directoryURL(record.id);
    makeFolder(folder);
    // Held while the two files are written, so another process's purge never takes the folder
    // for a failed staging half-way.
    const auto owned = OwnedFolder::take(folder);
    try {
        // Tested inside the try so that a failure here also removes the folder just made.
        if (!owned) {
            throwSystem("The folder \"" + folder.string() + "\" could not be opened.", errno);
        }
        FileIO::writeAtomically(folder / archiveName, bytes, FileIO::privateFileMode);
        // Written after the archive, because readable metadata is what gets a package listed. A
        // process killed between the two writes leaves a folder without metadata, which a later
        // purge removes.
        FileIO::writeAtomically(folder / metadataName, encodeMetadata(record),
                                FileIO::privateFileMode);
        secure(folder, FileIO::privateFolderMode);
        secure(folder / archiveName, FileIO::privateFileMode);
    } catch (...) {
        // A package nobody is offered must not stay on disk (a full disk at the metadata).
        removeQuietly(folder);
        throw;
    }
    return record;
}

void WebsiteExportRecoveryStore::purgeExpiredLocked(Clock::time_point now)
{
    // First pass, over the packages: readable metadata decides by date alone, and a folder without
    // it goes only if its name is a UUID and no one holds it.
    for (const fs::path& entry : listFolder(m_rootURL)) {
        if (entry.filename() == workingFolderName) {
            continue;
        }
        const auto record = readMetadata(entry);
        if (record) {
            // The moment of expiry counts as expired: a package that expires at 12:00:00 is
            // removed by a purge at 12:00:00. packageData draws the line in the same place.
            if (record->expiresAt <= now) {
                removeQuietly(entry);
            }
            continue;
        }
        // A package folder without readable metadata (a staging killed half-way) is never
        // offered, so it would keep its filled forms for good. One still being staged is held.
        std::error_code error;
        // Other names, plain files and links are left alone, since stage makes none of them here.
        if (Uuid::parse(entry.filename().string()) &&
            fs::is_directory(fs::symlink_status(entry, error))) {
            // The handle lives until the end of this block, so the folder stays locked while it is
            // deleted.
            if (const auto owned = OwnedFolder::take(entry)) {
                removeQuietly(entry);
            }
        }
    }

    const Clock::time_point cutOff = now - WebsiteRecoverableExport::lifetime;
    for (const fs::path& entry : listFolder(m_rootURL / workingFolderName)) {
        const auto created = m_creationTime(entry);
        // A folder whose age cannot be read counts as old. One created exactly a lifetime ago is
        // still kept, as the comparison is strict.
        if (!created || *created < cutOff) {
            removeQuietly(entry);
        }
    }
}

std::vector<WebsiteRecoverableExport>
WebsiteExportRecoveryStore::recoverableExports(Clock::time_point now)
{
    std::lock_guard lock(m_lock);
    // A root that cannot be prepared means nothing to offer, so the list is empty; stage lets the
    // same error through because its caller has a package to save.
    try {
        prepareRoot();
    } catch (const Error&) {
        return {};
    }
    purgeExpiredLocked(now);

    std::vector<WebsiteRecoverableExport> records;
    for (const fs::path& entry : listFolder(m_rootURL)) {
        auto record = readMetadata(entry);
        if (!record) {
            continue;
        }
        // The record names its package folder, which need not be the folder it was found in.
        const auto folder = directoryURL(record->id);
        std::error_code error;
        // Metadata alone is not enough: without the archive there would be nothing to hand out.
        if (folder && fs::is_regular_file(*folder / archiveName, error)) {
            records.push_back(std::move(*record));
        }
    }
    // Newest first. Stored times are whole seconds, so two packages can tie, and the stable sort
    // then keeps them in listing order.
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
    return records;
}

std::string WebsiteExportRecoveryStore::packageData(const WebsiteRecoverableExport& record,
                                                    Clock::time_point now)
{
    std::lock_guard lock(m_lock);
    // Judged from the record passed in, not from the metadata on disk. An expired package is
    // deleted before the error is thrown, so asking again cannot bring it back.
    if (record.isExpired() || record.expiresAt <= now) {
        // The Locked variant, as m_lock is already held here.
        removeLocked(record);
        throw WebsiteExportRecoveryStoreErrors::make(WebsiteExportRecoveryStoreError::expired);
    }
    const auto folder = directoryURL(record.id);
    std::error_code error;
    // The folder may have been removed since the record was listed, for example by another
    // process's purge.
    if (!folder || !fs::is_regular_file(*folder / archiveName, error)) {
        throw WebsiteExportRecoveryStoreErrors::make(
            WebsiteExportRecoveryStoreError::missingPackage);
    }
    return FileIO::readFile(*folder / archiveName);
}

void WebsiteExportRecoveryStore::remove(const WebsiteRecoverableExport& record)
{
    std::lock_guard lock(m_lock);
    removeLocked(record);
}

void WebsiteExportRecoveryStore::removeLocked(const WebsiteRecoverableExport& record)
{
    if (const auto folder = directoryURL(record.id)) {
        removeQuietly(*folder);
    }
}

void WebsiteExportRecoveryStore::purgeExpired(Clock::time_point now)
{
    std::lock_guard lock(m_lock);
    // With no usable root there is nothing to purge, so the failure is not passed on.
    try {
        prepareRoot();
    } catch (const Error&) {
        return;
    }
    purgeExpiredLocked(now);
}

fs::path WebsiteExportRecoveryStore::makeWorkingDirectory()
{
    std::lock_guard lock(m_lock);
    prepareRoot();
    const fs::path working = m_rootURL / workingFolderName;
    FileIO::ensureFolder(working, FileIO::privateFolderMode);
    const fs::path folder = working / lowercaseId(Uuid::generate());
    makeFolder(folder);
    auto owned = OwnedFolder::take(folder);
    if (!owned) {
        // Saved first, because the calls made during the removal can overwrite errno.
        const int error = errno;
        removeQuietly(folder);
        throwSystem("The folder \"" + folder.string() + "\" could not be opened.", error);
    }
    // Keeping the handle keeps the folder locked until removeWorkingDirectory or the end of the
    // store. The key is the normalised path, the same form removeWorkingDirectory uses to erase
    // it.
    m_ownedFolders[folder.lexically_normal()] = std::move(owned);
    return folder;
}

std::size_t WebsiteExportRecoveryStore::removeAbandonedWorkingDirectories()
{
    std::lock_guard lock(m_lock);
    std::size_t removed = 0;
    // The root is not created for this: if it is missing, the list is empty and the result is 0.
    for (const fs::path& entry : listFolder(m_rootURL / workingFolderName)) {
        std::error_code error;
        if (!fs::is_directory(fs::symlink_status(entry, error))) {
            continue;
        }
        // Taken here, the folder is no run's; held while it is removed, so no other process
        // takes it for abandoned at the same time.
        if (const auto owned = OwnedFolder::take(entry)) {
            removeQuietly(entry);
            // The removal does not report failure, so a folder counts as removed only once it is
            // really gone.
            if (!fs::exists(fs::symlink_status(entry, error))) {
                ++removed;
            }
        }
    }
    return removed;
}

void WebsiteExportRecoveryStore::removeWorkingDirectory(const fs::path& folder)
{
    std::lock_guard lock(m_lock);
    const fs::path working = (m_rootURL / workingFolderName).lexically_normal();
    const fs::path given = folder.lexically_normal();
    // "working/x/" normalises with an empty last part; its parent is then "working/x".
    const fs::path trimmed = given.filename().empty() ? given.parent_path() : given;
    // Accepts direct children of the working folder and ignores everything else without an error.
    // "working/a/../b" normalises to "working/b" and passes, while "working/a/b" has the parent
    // "working/a" and is left alone.
    if (trimmed.parent_path() != working || trimmed.filename().empty() ||
        trimmed.filename() == "." || trimmed.filename() == "..") {
        return;
    }
    removeQuietly(trimmed);
    // Erased after the removal, so the lock is held until the folder's files are gone. For a
    // folder this store does not hold, the erase does nothing.
    m_ownedFolders.erase(trimmed);
}

} // namespace orvane
