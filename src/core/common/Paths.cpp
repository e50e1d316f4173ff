/*
 * Works out the XDG base folders and the resource folder from environment variables, with
 * fallbacks where those give nothing usable. fromEnvironment finds the home folder first, because
 * the data, cache and config defaults are built below it. Paths are only put together here: no
 * folder is created, and the XDG folders are not checked to exist.
 */
#include "core/common/Paths.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace orvane {
namespace {

// An XDG variable counts only when it holds an absolute path; the XDG base directory rules say
// relative values are invalid and must be ignored.
std::filesystem::path absoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return {};
    }
    std::filesystem::path path(value);
    // An empty path tells the caller that the variable was unset, empty or relative, without
    // saying which.
    return path.is_absolute() ? path : std::filesystem::path();
}

std::filesystem::path homeFolder()
{
    if (auto home = absoluteFromEnvironment("HOME"); !home.empty()) {
        return home;
    }
    // No usable HOME (a service or a stripped environment): ask the password database.
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no suggestion, and 16384 bytes are used then. The strings of
    // entry are stored in this buffer, so it must live until pw_dir has been copied.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry and leaves found null, so both are
    // tested.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return "/";
}

} // namespace

XdgFolders XdgFolders::fromEnvironment()
{
    const std::filesystem::path home = homeFolder();
    XdgFolders folders;
    folders.dataHome = absoluteFromEnvironment("XDG_DATA_HOME");
    if (folders.dataHome.empty()) {
        folders.dataHome = home / ".local" / "share";
    }
    folders.cacheHome = absoluteFromEnvironment("XDG_CACHE_HOME");
    if (folders.cacheHome.empty()) {
        folders.cacheHome = home / ".cache";
    }
    folders.configHome = absoluteFromEnvironment("XDG_CONFIG_HOME");
    if (folders.configHome.empty()) {
        folders.configHome = home / ".config";
    }
    // No default below home here: without a usable variable runtimeDir stays empty, and callers
    // must expect that.
    folders.runtimeDir = absoluteFromEnvironment("XDG_RUNTIME_DIR");
    return folders;
}

XdgFolders XdgFolders::under(const std::filesystem::path& root)
{
    XdgFolders folders;
    folders.dataHome = root / "data";
    folders.cacheHome = root / "cache";
    folders.configHome = root / "config";
    folders.runtimeDir = root / "runtime";
    return folders;
}

std::filesystem::path XdgFolders::formsDataFolder() const
{
    return dataHome / "Orvane AI Forms";
}

std::filesystem::path XdgFolders::deskDataFolder() const
{
    return dataHome / "Orvane Desk";
}

namespace Resources {

std::filesystem::path folder()
{
    // Unlike the XDG variables, this one is taken as it stands, even when relative or naming no
    // existing folder.
    if (const char* overridden = std::getenv("ORVANE_RESOURCE_DIR");
        overridden != nullptr && *overridden != '\0') {
        return overridden;
    }
    std::error_code error;
    // On Linux this link names the running executable, so the lookup does not depend on the
    // working directory.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = executable.parent_path() / "resources";
        if (std::filesystem::is_directory(beside, error)) {
            return beside;
        }
    }
    // Here the name is a macro fixed at build time, not the environment variable of the same name
    // read above.
    return ORVANE_RESOURCE_DIR;
}

std::filesystem::path file(std::string_view name)
{
    // An absolute name would replace the folder instead of being appended to it, as path's
    // operator/ does.
    return folder() / name;
}

} // namespace Resources

} // namespace orvane
