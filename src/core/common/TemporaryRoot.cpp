#include "core/common/TemporaryRoot.h"

#include <cerrno>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/Paths.h"

namespace orvane {
namespace {

constexpr const char* errorDomain = "OrvaneDesk.TemporaryRoot";
constexpr int creationFailedCode = 1;
constexpr int invalidPrefixCode = 2;
constexpr std::string_view runPrefix = "run-";

[[noreturn]] void throwCreationFailure(const std::filesystem::path& folder, int error)
{
    throw Error(errorDomain, creationFailedCode,
                "The temporary folder \"" + folder.string() + "\" could not be created (" +
                    std::generic_category().message(error) + ").");
}

// A folder this user owns and nobody else may enter; anything else (a symbolic link planted in
// the way, another user's folder) is refused rather than used.
void requirePrivateFolder(const std::filesystem::path& folder)
{
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        throwCreationFailure(folder, errno);
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
        throwCreationFailure(folder, EPERM);
    }
}

std::filesystem::path makeUniqueFolder(const std::filesystem::path& parent,
                                       const std::string& prefix)
{
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    // mkdtemp makes the folder 0700.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throwCreationFailure(parent / prefix, errno);
    }
    return pattern;
}

// The pid of a "run-<pid>-<id>" folder name, or 0 when the name has another form.
pid_t ownerPid(const std::string& name)
{
    if (!name.starts_with(runPrefix)) {
        return 0;
    }
    const char* begin = name.data() + runPrefix.size();
    const char* end = name.data() + name.size();
    long long pid = 0;
    const auto [stop, error] = std::from_chars(begin, end, pid);
    if (error != std::errc() || stop == begin || stop == end || *stop != '-' || pid <= 0 ||
        pid > std::numeric_limits<pid_t>::max()) {
        return 0;
    }
    return static_cast<pid_t>(pid);
}

bool isProcessGone(pid_t pid)
{
    return ::kill(pid, 0) == -1 && errno == ESRCH;
}

// Removes the roots left by runs that ended without cleaning up. Failures are ignored: a stale
// root that cannot be removed now is tried again at the next start.
void removeStaleRoots(const std::filesystem::path& parent)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(parent, error);
    if (error) {
        return;
    }
    for (const auto& entry : entries) {
        const pid_t pid = ownerPid(entry.path().filename().string());
        if (pid != 0 && pid != ::getpid() && isProcessGone(pid)) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
}

} // namespace

TemporaryRoot::TemporaryRoot(const std::filesystem::path& base)
{
    const std::filesystem::path appFolder = base / "orvane-desk";
    const std::filesystem::path parent = appFolder / "tmp";
    try {
        FileIO::ensureFolder(appFolder, FileIO::privateFolderMode);
        FileIO::ensureFolder(parent, FileIO::privateFolderMode);
    } catch (const Error& error) {
        throw Error(errorDomain, creationFailedCode, error.what());
    }
    requirePrivateFolder(appFolder);
    requirePrivateFolder(parent);
    removeStaleRoots(parent);
    m_path = makeUniqueFolder(parent, std::string(runPrefix) + std::to_string(::getpid()) + "-");
}

TemporaryRoot::~TemporaryRoot()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TemporaryRoot::defaultBase(const XdgFolders& folders)
{
    return folders.runtimeDir.empty() ? folders.cacheHome : folders.runtimeDir;
}

std::filesystem::path TemporaryRoot::makeFolder(std::string_view prefix) const
{
    if (prefix.find('/') != std::string_view::npos || prefix.find('\0') != std::string_view::npos) {
        throw Error(errorDomain, invalidPrefixCode,
                    "A temporary folder name may not contain \"/\".");
    }
    return makeUniqueFolder(m_path, std::string(prefix));
}

} // namespace orvane
