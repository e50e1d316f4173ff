#include "core/common/FileIO.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/common/Error.h"
#include "core/common/Json.h"
#include "core/common/Uuid.h"
#include "core/common/detail/FileDescriptor.h"

namespace orvane::FileIO {
namespace {

Error systemError(FileIOError failure, const std::filesystem::path& path, int number)
{
    return error(failure, path, std::error_code(number, std::generic_category()));
}

bool writeAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes the renamed entry durable; the new content is already in place, so a failure here is
// not reported.
void syncFolder(const std::filesystem::path& folder)
{
    const common::detail::FileDescriptor descriptor(
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (descriptor.isOpen()) {
        ::fsync(descriptor.get());
    }
}

// Removes the temporary file unless it was renamed into place; by then the failing step's own
// error is what matters, so a failed removal is ignored. It holds the file's lock until then:
// the lock goes with the last handle, so a write that a kill ended leaves its file unlocked.
class TemporaryFileGuard {
  public:
    TemporaryFileGuard(std::filesystem::path path, int lockHandle)
        : m_path(std::move(path)), m_lockHandle(lockHandle)
    {
    }
    ~TemporaryFileGuard()
    {
        if (!m_isKept) {
            ::unlink(m_path.c_str());
        }
    }
    TemporaryFileGuard(const TemporaryFileGuard&) = delete;
    TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

    void keep() { m_isKept = true; }

  private:
    std::filesystem::path m_path;
    common::detail::FileDescriptor m_lockHandle;
    bool m_isKept = false;
};

std::mutex noteLock;
std::function<void(const std::filesystem::path&)> temporaryFolderNote;
// Set while the note runs on this thread, so the note's own writes are not noted again.
thread_local bool isNoting = false;

void noteTemporaryFolder(const std::filesystem::path& folder)
{
    if (isNoting) {
        return;
    }
    std::function<void(const std::filesystem::path&)> note;
    {
        const std::lock_guard lock(noteLock);
        note = temporaryFolderNote;
    }
    if (note) {
        isNoting = true;
        note(folder);
        isNoting = false;
    }
}

// The process's umask without changing it (umask(2) can only be read by setting it, which races
// with every other thread creating files). Linux reports it in /proc since 4.7.
mode_t processUmask()
{
    constexpr mode_t usual = 022;
    std::string status;
    try {
        status = readFile("/proc/self/status", 64 * 1024);
    } catch (const Error&) {
        return usual;
    }
    const std::string_view key = "\nUmask:";
    const auto found = status.find(key);
    if (found == std::string::npos) {
        return usual;
    }
    const char* start = status.c_str() + found + key.size();
    char* end = nullptr;
    const unsigned long value = std::strtoul(start, &end, 8);
    return end == start ? usual : static_cast<mode_t>(value & 0777);
}

// The mode the finished file gets: the one asked for, else the replaced file's, else a new
// file's under the umask.
mode_t finalMode(const std::filesystem::path& target, std::optional<mode_t> asked)
{
    if (asked) {
        return *asked;
    }
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        return existing.st_mode & 07777;
    }
    return 0666 & ~processUmask();
}

bool isTemporaryFileName(std::string_view name)
{
    return name.starts_with(temporaryFilePrefix) &&
           Uuid::parse(name.substr(temporaryFilePrefix.size())).has_value();
}

} // namespace

std::string sentence(FileIOError failure, const std::filesystem::path& path,
                     std::string_view detail)
{
    const std::string file = "\"" + path.string() + "\"";
    const std::string reason(detail);
    switch (failure) {
    case FileIOError::readFailed:
        return "The file " + file + " could not be read (" + reason + ").";
    case FileIOError::tooLarge:
        return "The file " + file + " is larger than the limit of " + reason + " bytes.";
    case FileIOError::writeFailed:
        return "The file " + file + " could not be saved (" + reason + ").";
    case FileIOError::folderFailed:
        return "The folder " + file + " could not be created (" + reason + ").";
    }
    return "The file " + file + " could not be used (" + reason + ").";
}

Error error(FileIOError failure, const std::filesystem::path& path, std::string_view detail)
{
    return Error(std::string(errorDomain), static_cast<int>(failure),
                 sentence(failure, path, detail));
}

Error error(FileIOError failure, const std::filesystem::path& path, const std::error_code& reason)
{
    return error(failure, path, reason.message());
}

std::string readFile(const std::filesystem::path& path)
{
    return readFile(path, std::numeric_limits<std::size_t>::max());
}

std::string readFile(const std::filesystem::path& path, std::size_t maxBytes)
{
    // O_NONBLOCK keeps a FIFO in place of the file from blocking the open; it is refused below.
    const common::detail::FileDescriptor file(
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.isOpen()) {
        throw systemError(FileIOError::readFailed, path, errno);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        throw systemError(FileIOError::readFailed, path, errno);
    }
    if (S_ISDIR(status.st_mode)) {
        throw systemError(FileIOError::readFailed, path, EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
        throw systemError(FileIOError::readFailed, path, EINVAL);
    }
    const auto size = static_cast<std::uintmax_t>(status.st_size);
    if (size > maxBytes) {
        throw error(FileIOError::tooLarge, path, std::to_string(maxBytes));
    }

    std::string content;
    content.reserve(static_cast<std::size_t>(size));
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw systemError(FileIOError::readFailed, path, errno);
        }
        if (count == 0) {
            break;
        }
        // The file may grow while it is read.
        if (static_cast<std::size_t>(count) > maxBytes - content.size()) {
            throw error(FileIOError::tooLarge, path, std::to_string(maxBytes));
        }
        content.append(buffer.data(), static_cast<std::size_t>(count));
    }
    return content;
}

void writeAtomically(const std::filesystem::path& target, std::string_view bytes, mode_t mode,
                     FolderSync folderSync)
{
    writeAtomically(target, bytes, AtomicWrite{mode, {}, {}, folderSync});
}

void writeAtomically(const std::filesystem::path& target, std::string_view bytes,
                     const AtomicWrite& options)
{
    if (target.filename().empty()) {
        throw systemError(FileIOError::writeFailed, target, EISDIR);
    }
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // A hidden name beside the target, so the rename stays on one file system.
    const std::filesystem::path temporaryPath =
        folder / (options.temporaryName.empty()
                      ? std::string(temporaryFilePrefix) + Uuid::generate()
                      : options.temporaryName);
    noteTemporaryFolder(folder);
    // Private until it replaces the target: a partial or unverified file holds filled values
    // that nobody else may read, wherever it lies.
    common::detail::FileDescriptor file(
        ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, privateFileMode));
    if (!file.isOpen()) {
        throw systemError(FileIOError::writeFailed, target, errno);
    }
    // A second handle on the same open file keeps the lock after the checked close below.
    const int lockHandle = ::fcntl(file.get(), F_DUPFD_CLOEXEC, 0);
    TemporaryFileGuard temporary(temporaryPath, lockHandle);
    if (lockHandle >= 0) {
        ::flock(lockHandle, LOCK_EX | LOCK_NB);
    }

    int failure = 0;
    if (!writeAll(file.get(), bytes)) {
        failure = errno;
    } else if (::fchmod(file.get(), privateFileMode) != 0) {
        failure = errno;
    } else if (::fsync(file.get()) != 0) {
        failure = errno;
    } else if (file.closeChecked() != 0) {
        failure = errno;
    }
    if (failure != 0) {
        throw systemError(FileIOError::writeFailed, target, failure);
    }
    if (options.verify) {
        options.verify(temporaryPath);
    }
    // The checked content gets its final mode only now, as it takes the target's place.
    if (::chmod(temporaryPath.c_str(), finalMode(target, options.mode)) != 0) {
        throw systemError(FileIOError::writeFailed, target, errno);
    }
    // rename(2) within one folder replaces an existing target in one step.
    if (::rename(temporaryPath.c_str(), target.c_str()) != 0) {
        throw systemError(FileIOError::writeFailed, target, errno);
    }
    temporary.keep();
    if (options.folderSync == FolderSync::flush) {
        syncFolder(folder);
    }
}

void setTemporaryFolderNote(std::function<void(const std::filesystem::path& folder)> note)
{
    const std::lock_guard lock(noteLock);
    temporaryFolderNote = std::move(note);
}

std::size_t removeLeftTemporaryFiles(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::size_t removed = 0;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path path = entry->path();
        if (!isTemporaryFileName(path.filename().string())) {
            continue;
        }
        struct stat named {};
        if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) ||
            named.st_uid != ::geteuid()) {
            continue;
        }
        const common::detail::FileDescriptor file(
            ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {};
        // A lock taken means no write holds the file; the same inode means it is still the one
        // named (a finished write has renamed it away).
        if (!file.isOpen() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0 ||
            ::fstat(file.get(), &opened) != 0 || opened.st_ino != named.st_ino ||
            opened.st_dev != named.st_dev) {
            continue;
        }
        if (::unlink(path.c_str()) == 0) {
            ++removed;
        }
    }
    return removed;
}

void writeOutput(const std::filesystem::path& target, std::string_view bytes,
                 const std::function<void(const std::filesystem::path& temporaryFile)>& verify)
{
    AtomicWrite options;
    options.mode = std::nullopt;
    options.verify = verify;
    writeAtomically(target, bytes, options);
}

void ensureFolder(const std::filesystem::path& folder, mode_t mode)
{
    if (folder.empty()) {
        throw systemError(FileIOError::folderFailed, folder, ENOENT);
    }
    // Missing ancestors are made with the same mode, so a private folder never sits in a freshly
    // made folder that others can read.
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path current = folder; !current.empty();) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) == 0) {
            break;
        }
        if (errno != ENOENT) {
            throw systemError(FileIOError::folderFailed, folder, errno);
        }
        missing.push_back(current);
        const std::filesystem::path parent = current.parent_path();
        if (parent == current) {
            break;
        }
        current = parent;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), mode) != 0) {
            if (errno != EEXIST) {
                throw systemError(FileIOError::folderFailed, folder, errno);
            }
            continue;
        }
        // mkdir applies the umask; the mode asked for is the mode wanted.
        if (::chmod(it->c_str(), mode) != 0) {
            throw systemError(FileIOError::folderFailed, folder, errno);
        }
    }
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        throw systemError(FileIOError::folderFailed, folder, errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        throw systemError(FileIOError::folderFailed, folder, ENOTDIR);
    }
    if ((status.st_mode & 07777) != mode && ::chmod(folder.c_str(), mode) != 0) {
        throw systemError(FileIOError::folderFailed, folder, errno);
    }
}

std::filesystem::path moveAsideUnreadable(const std::filesystem::path& path,
                                          std::chrono::system_clock::time_point now)
{
    namespace fs = std::filesystem;
    std::string stamp = IsoDate::format(now);
    std::erase(stamp, '-');
    std::erase(stamp, ':');
    const std::string base = path.filename().string() + ".unreadable-" + stamp;
    constexpr int attempts = 1000;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        const fs::path candidate =
            path.parent_path() / (attempt == 1 ? base : base + "-" + std::to_string(attempt));
        std::error_code error;
        if (fs::symlink_status(candidate, error).type() != fs::file_type::not_found) {
            continue;
        }
        fs::rename(path, candidate, error);
        if (error) {
            throw FileIO::error(FileIOError::writeFailed, path, error);
        }
        return candidate;
    }
    throw FileIO::error(FileIOError::writeFailed, path,
                        std::make_error_code(std::errc::file_exists));
}

void removeFolderQuietly(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    // Unlinking a file whose blocks are on disk waits for the file system (its journal, and the
    // discards where it is mounted so) file by file: one after another, a folder of a thousand
    // written forms took seconds. Many unlinks at once overlap those waits.
    constexpr std::size_t removalThreads = 16;
    constexpr std::size_t filesPerThread = 32;
    std::vector<fs::path> files;
    std::error_code error;
    // Links to folders are listed as links and never entered.
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code statusError;
        if (entry->is_symlink(statusError) || !entry->is_directory(statusError)) {
            files.push_back(entry->path());
        }
    }
    std::atomic<std::size_t> next = 0;
    const auto unlinkFiles = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++) {
            ::unlink(files[i].c_str());
        }
    };
    {
        std::vector<std::jthread> threads;
        const std::size_t helpers = std::min(removalThreads, files.size() / filesPerThread);
        for (std::size_t i = 0; i < helpers; ++i) {
            try {
                threads.emplace_back(unlinkFiles);
            } catch (const std::system_error&) {
                break;
            }
        }
        unlinkFiles();
    }
    // The folders left, and whatever the listing missed.
    fs::remove_all(folder, error);
}

} // namespace orvane::FileIO
