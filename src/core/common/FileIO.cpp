#include "core/common/FileIO.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/common/Error.h"
#include "core/common/detail/FileDescriptor.h"

namespace orvane::FileIO {
namespace {

constexpr const char* errorDomain = "OrvaneDesk.FileIO";
constexpr int readFailedCode = 1;
constexpr int tooLargeCode = 2;
constexpr int writeFailedCode = 3;
constexpr int folderFailedCode = 4;

std::string reason(int error)
{
    return std::generic_category().message(error);
}

[[noreturn]] void throwReadFailure(const std::filesystem::path& path, int error)
{
    throw Error(errorDomain, readFailedCode,
                "The file \"" + path.string() + "\" could not be read (" + reason(error) + ").");
}

[[noreturn]] void throwWriteFailure(const std::filesystem::path& path, int error)
{
    throw Error(errorDomain, writeFailedCode,
                "The file \"" + path.string() + "\" could not be saved (" + reason(error) + ").");
}

[[noreturn]] void throwFolderFailure(const std::filesystem::path& path, int error)
{
    throw Error(errorDomain, folderFailedCode,
                "The folder \"" + path.string() + "\" could not be created (" + reason(error) +
                    ").");
}

[[noreturn]] void throwTooLarge(const std::filesystem::path& path, std::size_t maxBytes)
{
    throw Error(errorDomain, tooLargeCode,
                "The file \"" + path.string() + "\" is larger than the limit of " +
                    std::to_string(maxBytes) + " bytes.");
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
    const detail::FileDescriptor descriptor(
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (descriptor.isOpen()) {
        ::fsync(descriptor.get());
    }
}

} // namespace

std::string readFile(const std::filesystem::path& path)
{
    return readFile(path, std::numeric_limits<std::size_t>::max());
}

std::string readFile(const std::filesystem::path& path, std::size_t maxBytes)
{
    // O_NONBLOCK keeps a FIFO in place of the file from blocking the open; it is refused below.
    const detail::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.isOpen()) {
        throwReadFailure(path, errno);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        throwReadFailure(path, errno);
    }
    if (S_ISDIR(status.st_mode)) {
        throwReadFailure(path, EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
        throwReadFailure(path, EINVAL);
    }
    const auto size = static_cast<std::uintmax_t>(status.st_size);
    if (size > maxBytes) {
        throwTooLarge(path, maxBytes);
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
            throwReadFailure(path, errno);
        }
        if (count == 0) {
            break;
        }
        // The file may grow while it is read.
        if (static_cast<std::size_t>(count) > maxBytes - content.size()) {
            throwTooLarge(path, maxBytes);
        }
        content.append(buffer.data(), static_cast<std::size_t>(count));
    }
    return content;
}

void writeAtomically(const std::filesystem::path& target, std::string_view bytes, mode_t mode,
                     FolderSync folderSync)
{
    if (target.filename().empty()) {
        throwWriteFailure(target, EISDIR);
    }
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // A hidden name beside the target, so the rename stays on one file system.
    std::string temporaryName = (folder / ".orvane-write-XXXXXX").string();
    detail::FileDescriptor file(::mkostemp(temporaryName.data(), O_CLOEXEC));
    if (!file.isOpen()) {
        throwWriteFailure(target, errno);
    }

    int failure = 0;
    if (!writeAll(file.get(), bytes)) {
        failure = errno;
    } else if (::fchmod(file.get(), mode) != 0) {
        failure = errno;
    } else if (::fsync(file.get()) != 0) {
        failure = errno;
    } else if (file.closeChecked() != 0) {
        failure = errno;
    } else if (::rename(temporaryName.c_str(), target.c_str()) != 0) {
        failure = errno;
    }
    if (failure != 0) {
        file.closeChecked();
        ::unlink(temporaryName.c_str());
        throwWriteFailure(target, failure);
    }
    if (folderSync == FolderSync::flush) {
        syncFolder(folder);
    }
}

void ensureFolder(const std::filesystem::path& folder, mode_t mode)
{
    if (folder.empty()) {
        throwFolderFailure(folder, ENOENT);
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
            throwFolderFailure(folder, errno);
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
                throwFolderFailure(folder, errno);
            }
            continue;
        }
        // mkdir applies the umask; the mode asked for is the mode wanted.
        if (::chmod(it->c_str(), mode) != 0) {
            throwFolderFailure(folder, errno);
        }
    }
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        throwFolderFailure(folder, errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        throwFolderFailure(folder, ENOTDIR);
    }
    if ((status.st_mode & 07777) != mode && ::chmod(folder.c_str(), mode) != 0) {
        throwFolderFailure(folder, errno);
    }
}

} // namespace orvane::FileIO
