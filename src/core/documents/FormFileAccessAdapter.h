#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// Turns a file into bookmark bytes that find it again later, and back. Neither direction reports
// errors: a bookmark that cannot be made or resolved is simply absent.
class FormFileAccessAdapting {
  public:
    virtual ~FormFileAccessAdapting() = default;

    virtual std::optional<std::string> bookmarkData(const std::filesystem::path& file) const = 0;
    virtual std::optional<std::filesystem::path>
    resolvedURL(std::string_view bookmarkData) const = 0;
};

// A bookmark is the file's absolute path with the device and inode it had when the bookmark was
// made (a small JSON object). It resolves only while that path still leads to that same file: a
// moved, deleted or replaced file makes the bookmark stale, and a stale bookmark resolves to
// nothing and is not refreshed.
class DefaultFormFileAccessAdapter final : public FormFileAccessAdapting {
  public:
    // None when the file does not exist or its path is not valid UTF-8.
    std::optional<std::string> bookmarkData(const std::filesystem::path& file) const override;
    // None for empty, corrupt or stale bookmarks.
    std::optional<std::filesystem::path> resolvedURL(std::string_view bookmarkData) const override;
};

} // namespace orvane
