#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace orvane::FileIO {

constexpr mode_t privateFolderMode = 0700;
constexpr mode_t privateFileMode = 0600;
constexpr mode_t ordinaryFileMode = 0644;

// Throws orvane::Error (domain "OrvaneDesk.FileIO") with a sentence naming the file.
std::string readFile(const std::filesystem::path& path);
// Reads at most maxBytes; a larger file fails before anything is read.
std::string readFile(const std::filesystem::path& path, std::size_t maxBytes);

// Whether the folder is flushed after the rename. Skipping it keeps the write atomic (a reader
// or a crash sees the old or the new content, both complete) but a crash may bring back the old
// content; for files rewritten many times a second, such as autosave snapshots.
enum class FolderSync { flush, skip };

// Writes a temporary file beside the target, flushes it, sets its mode and renames it over the
// target. On failure the target is untouched and no temporary file is left.
void writeAtomically(const std::filesystem::path& target, std::string_view bytes,
                     mode_t mode = privateFileMode, FolderSync folderSync = FolderSync::flush);

// Creates the folder and its missing parents; the folder itself gets the mode (0700 by default)
// even when it already existed.
void ensureFolder(const std::filesystem::path& folder, mode_t mode = privateFolderMode);

} // namespace orvane::FileIO
