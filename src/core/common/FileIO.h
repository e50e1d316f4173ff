#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

#include "core/common/Error.h"

namespace orvane {

// The failures of the file kit. Each is thrown as an orvane::Error of FileIO::errorDomain whose
// code is the case's value and whose sentence names the file and the system's reason.
enum class FileIOError {
    readFailed = 1,
    tooLarge = 2,
    writeFailed = 3,
    folderFailed = 4,
};

namespace FileIO {

constexpr std::string_view errorDomain = "OrvaneDesk.FileIO";

// "The file "<path>" could not be read (<reason>)." and the like; tooLarge takes the limit in
// bytes as its detail ("… is larger than the limit of <detail> bytes.").
std::string sentence(FileIOError error, const std::filesystem::path& path, std::string_view detail);
Error error(FileIOError error, const std::filesystem::path& path, std::string_view detail);
// The same error with the system's reason for an error number or code.
Error error(FileIOError error, const std::filesystem::path& path, const std::error_code& reason);

constexpr mode_t privateFolderMode = 0700;
constexpr mode_t privateFileMode = 0600;

// Throws orvane::Error (domain "OrvaneDesk.FileIO") with a sentence naming the file.
std::string readFile(const std::filesystem::path& path);
// Reads at most maxBytes; a larger file fails before anything is read.
std::string readFile(const std::filesystem::path& path, std::size_t maxBytes);

// Whether the folder is flushed after the rename. Skipping it keeps the write atomic (a reader
// or a crash sees the old or the new content, both complete) but a crash may bring back the old
// content; for files rewritten many times a second, such as autosave snapshots.
enum class FolderSync { flush, skip };

// The name of every temporary file a write makes beside its target: this prefix and a UUID.
constexpr std::string_view temporaryFilePrefix = ".orvane-write-";

// Writes a temporary file beside the target, flushes it, sets its mode and renames it over the
// target. On failure the target is untouched and no temporary file is left. The temporary file
// is 0600 until it replaces the target, whatever mode the target gets, and locked while the
// write lasts, so removeLeftTemporaryFiles can tell a write in progress from one a kill ended.
void writeAtomically(const std::filesystem::path& target, std::string_view bytes,
                     mode_t mode = privateFileMode, FolderSync folderSync = FolderSync::flush);

struct AtomicWrite {
    // None keeps the permission bits of an existing target and gives a new file 0666 less the
    // umask.
    std::optional<mode_t> mode = privateFileMode;
    // The temporary file's name in the target's folder; empty picks a hidden unique name. It is
    // created exclusively, so an existing file of that name is never written through or removed.
    std::string temporaryName;
    // Called with the flushed temporary file before it replaces the target; throws to keep the
    // target as it is. Its exception reaches the caller unchanged.
    std::function<void(const std::filesystem::path& temporaryFile)> verify;
    FolderSync folderSync = FolderSync::flush;
};

// The same write with the options above.
void writeAtomically(const std::filesystem::path& target, std::string_view bytes,
                     const AtomicWrite& options);

// Every output the user asked for (an export, a generated document, a report, a package): a new
// file gets 0666 less the umask and a replaced one keeps its mode; otherwise as writeAtomically.
// `verify` as in AtomicWrite.
void writeOutput(
    const std::filesystem::path& target, std::string_view bytes,
    const std::function<void(const std::filesystem::path& temporaryFile)>& verify = {});

// Called with the target's folder before a write makes its temporary file there, so that what a
// kill leaves can be found at the next start (TemporaryWriteRecord). One per process, set at
// start; empty (the default) notes nothing. The note must not fail; writes it makes itself are
// not noted again.
void setTemporaryFolderNote(std::function<void(const std::filesystem::path& folder)> note);

// Removes the temporary files of writes that ended without finishing (a kill, a crash) from the
// folder: regular files of this user named by temporaryFilePrefix and a UUID that no write holds.
// Returns how many were removed; a folder that cannot be listed removes nothing. Never fails.
std::size_t removeLeftTemporaryFiles(const std::filesystem::path& folder);

// Renames a stored file that cannot be decoded to "<name>.unreadable-<yyyyMMdd'T'HHmmss'Z'>" beside
// it (with "-2", "-3"... when a file of that second was kept already) so it is never overwritten;
// returns the new path. Throws orvane::Error (writeFailed) when the rename fails.
std::filesystem::path moveAsideUnreadable(const std::filesystem::path& path,
                                          std::chrono::system_clock::time_point now);

// Creates the folder and its missing parents; the folder itself gets the mode (0700 by default)
// even when it already existed.
void ensureFolder(const std::filesystem::path& folder, mode_t mode = privateFolderMode);

// Removes the folder with everything in it, never following a link (a link is removed, not what
// it points to). What cannot be removed stays and is not reported; a missing folder is no error.
void removeFolderQuietly(const std::filesystem::path& folder);

} // namespace FileIO

} // namespace orvane
