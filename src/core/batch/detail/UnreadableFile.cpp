#include "core/batch/detail/UnreadableFile.h"

#include <algorithm>
#include <system_error>

#include "core/common/FileIO.h"
#include "core/common/Json.h"

namespace orvane::batch::detail {

std::string compactUTCStamp(std::chrono::system_clock::time_point time)
{
    std::string stamp = IsoDate::format(time);
    std::erase(stamp, '-');
    std::erase(stamp, ':');
    return stamp;
}

std::filesystem::path moveAside(const std::filesystem::path& path,
                                std::chrono::system_clock::time_point now)
{
    const std::string base = path.filename().string() + ".unreadable-" + compactUTCStamp(now);
    constexpr int attempts = 1000;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        const std::filesystem::path candidate =
            path.parent_path() / (attempt == 1 ? base : base + "-" + std::to_string(attempt));
        std::error_code error;
        if (std::filesystem::symlink_status(candidate, error).type() !=
            std::filesystem::file_type::not_found) {
            continue;
        }
        std::filesystem::rename(path, candidate, error);
        if (error) {
            throw FileIO::error(FileIOError::writeFailed, path, error);
        }
        return candidate;
    }
    throw FileIO::error(FileIOError::writeFailed, path,
                        std::make_error_code(std::errc::file_exists));
}

} // namespace orvane::batch::detail
