#pragma once

#include <filesystem>
#include <string_view>

namespace orvane {

// The one private temporary folder of a run: <runtime dir or cache
// home>/orvane-desk/tmp/run-<pid>-<id>, 0700, never a fixed name in the shared /tmp. Opening it
// removes the roots of earlier runs whose process is gone; destroying it removes the folder.
class TemporaryRoot {
  public:
    // Throws orvane::Error (domain "OrvaneDesk.TemporaryRoot") when the folder cannot be made.
    explicit TemporaryRoot(const std::filesystem::path& base);
    ~TemporaryRoot();
    TemporaryRoot(const TemporaryRoot&) = delete;
    TemporaryRoot& operator=(const TemporaryRoot&) = delete;

    // base for XdgFolders: runtime dir when set, else cache home.
    static std::filesystem::path defaultBase(const struct XdgFolders& folders);

    const std::filesystem::path& path() const { return m_path; }
    // A new unique private subfolder whose name starts with the prefix.
    std::filesystem::path makeFolder(std::string_view prefix) const;

  private:
    std::filesystem::path m_path;
};

} // namespace orvane
