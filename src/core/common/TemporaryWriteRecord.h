#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

namespace orvane {

struct XdgFolders;

// The folders this program made temporary files in (FileIO's writes: exports, packages, stores),
// kept in a small private file, so that a start after a kill or a crash removes the partial files
// left there, which may hold filled forms. One path a line; the newest folders are kept when the
// list passes its limit. Safe on any thread; several processes may share the file.
class TemporaryWriteRecord {
  public:
    static constexpr std::size_t folderLimit = 256;

    explicit TemporaryWriteRecord(std::filesystem::path file);

    // <data home>/"Orvane Desk"/"write-folders".
    static std::filesystem::path defaultFile(const XdgFolders& folders);

    const std::filesystem::path& file() const { return m_file; }

    // Adds the folder to the file unless this object noted it already. Never fails: a record that
    // cannot be written must not stop the write it precedes.
    void note(const std::filesystem::path& folder);
    // The folders on file; empty when there is none or it cannot be read.
    std::vector<std::filesystem::path> folders() const;
    // Removes the temporary files that no write holds from every folder on file and from the
    // record's own folder, and forgets the folders that are gone. Returns how many files were
    // removed. Never fails.
    std::size_t removeLeftovers();

  private:
    std::mutex m_lock;
    std::filesystem::path m_file;
    std::set<std::filesystem::path> m_noted;
};

} // namespace orvane
