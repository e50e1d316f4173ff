/*
 * Does the file work beneath the typed list templates. The state found on reading is handed back
 * on writing, where it decides whether the old file is kept under another name.
 */
#include "core/common/StoredJsonList.h"

#include <system_error>

#include "core/common/FileIO.h"

namespace orvane::StoredJsonList::detail {

std::pair<State, Json> readArray(const std::filesystem::path& path, std::size_t maxBytes)
{
    std::error_code error;
    // The link itself is looked at, not its target, so a dangling link does not count as missing
    // and goes on to the read.
    if (std::filesystem::symlink_status(path, error).type() ==
        std::filesystem::file_type::not_found) {
        return {State::missing, Json()};
    }
    try {
        Json json = JsonText::parse(FileIO::readFile(path, maxBytes));
        if (!json.is_array()) {
            return {State::unreadable, Json()};
        }
        return {State::decoded, std::move(json)};
    } catch (const Error&) {
        return {State::unreadable, Json()};
    } catch (const Json::exception&) {
        return {State::unreadable, Json()};
    }
}

std::optional<std::filesystem::path> writeBytes(const std::filesystem::path& path,
                                                const std::string& bytes, State previous,
                                                std::chrono::system_clock::time_point now)
{
    FileIO::ensureFolder(path.parent_path(), FileIO::privateFolderMode);
    std::optional<std::filesystem::path> movedTo;
    if (previous == State::unreadable) {
        // Must come before the write, which would replace the old file. If the move throws,
        // nothing is written.
        movedTo = FileIO::moveAsideUnreadable(path, now);
    }
    FileIO::writeAtomically(path, bytes, FileIO::privateFileMode);
    return movedTo;
}

} // namespace orvane::StoredJsonList::detail
