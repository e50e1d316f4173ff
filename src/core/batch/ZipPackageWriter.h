#pragma once

#include <filesystem>
#include <functional>

// Packs the regular, visible files of one folder (no subfolders) into a stored ZIP archive, in
// name order, assembled in memory and written atomically. The archive itself, when it lies in the
// folder, is left out.
namespace orvane::ZipPackageWriter {

// Throws the file error for a folder that cannot be listed or a file that cannot be read, and a
// ZIP error when the files pass the format's limits (65,535 entries, 4 GiB); nothing is written
// then. `shouldCancel` is asked before each file is read and before the archive is written; when
// it answers true nothing is written and CancelledError is thrown. The written archive is read
// back with the program's own ZIP reader; one that does not hold every file whole is removed and
// a batch error names it and the entry.
void writeDirectoryContents(const std::filesystem::path& directory,
                            const std::filesystem::path& destination,
                            const std::function<bool()>& shouldCancel = {});

} // namespace orvane::ZipPackageWriter
