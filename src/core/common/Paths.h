#pragma once

#include <filesystem>
#include <string_view>

namespace orvane {

// The XDG base folders. Resolved once from the environment by the caller and passed down, so that
// tests can point every store at a temporary folder.
struct XdgFolders {
    std::filesystem::path dataHome;   // $XDG_DATA_HOME or ~/.local/share
    std::filesystem::path cacheHome;  // $XDG_CACHE_HOME or ~/.cache
    std::filesystem::path configHome; // $XDG_CONFIG_HOME or ~/.config
    std::filesystem::path runtimeDir; // $XDG_RUNTIME_DIR; empty when unset

    static XdgFolders fromEnvironment();
    // Every folder under one root (tests).
    static XdgFolders under(const std::filesystem::path& root);

    // dataHome/"Orvane AI Forms": profiles, autosave, layouts, mapping templates.
    std::filesystem::path formsDataFolder() const;
    // dataHome/"Orvane Desk": prepared packages.
    std::filesystem::path deskDataFolder() const;

    bool operator==(const XdgFolders&) const = default;
};

namespace Resources {
// The folder of the program's read-only resources: $ORVANE_RESOURCE_DIR when set, else the
// "resources" folder beside the executable, else the source tree's (development builds).
std::filesystem::path folder();
std::filesystem::path file(std::string_view name);
} // namespace Resources

} // namespace orvane
