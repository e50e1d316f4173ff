#pragma once

#include <chrono>
#include <filesystem>
#include <string>

// Stored files that cannot be decoded are kept, never overwritten.
namespace orvane::batch::detail {

// "20250131T093000Z"
std::string compactUTCStamp(std::chrono::system_clock::time_point time);

// Renames the file to "<name>.unreadable-<stamp>" beside it (an earlier kept file of the same
// second is never replaced) and returns the new path. Throws orvane::Error (FileIO).
std::filesystem::path moveAside(const std::filesystem::path& path,
                                std::chrono::system_clock::time_point now);

} // namespace orvane::batch::detail
