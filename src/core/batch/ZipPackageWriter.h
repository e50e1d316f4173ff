#pragma once

#include <filesystem>

// Packs the regular, visible files of one folder (no subfolders) into a stored ZIP archive, in
// name order, assembled in memory and written atomically. The archive itself, when it lies in the
// folder, is left out.
namespace orvane::ZipPackageWriter {

// Throws the file error for a folder that cannot be listed or a file that cannot be read, and a
// ZIP error when the files pass the format's limits (65,535 entries, 4 GiB); nothing is written
// then.
void writeDirectoryContents(const std::filesystem::path& directory,
                            const std::filesystem::path& destination);

} // namespace orvane::ZipPackageWriter
