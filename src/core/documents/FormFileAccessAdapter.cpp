/*
 * Makes a bookmark by writing a file's absolute path and stat identity as compact JSON, and
 * resolves one by parsing that JSON and running stat on the path again. Both directions take the
 * identity from the same helper, so the saved and current numbers stay comparable. A check that
 * fails on the way ends in an empty result.
 */
#include "core/documents/FormFileAccessAdapter.h"

#include "core/common/Decoding.h"
#include "core/common/Error.h"
#include "core/common/Json.h"
#include "core/common/Text.h"

#include <cstdint>
#include <sys/stat.h>

namespace orvane {

namespace {

// An inode number is unique only within its device, so both are needed to tell files apart.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// stat follows symbolic links, so a bookmark made through a link names the file it led to.
std::optional<FileIdentity> identityOf(const std::filesystem::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

} // namespace

std::optional<std::string>
DefaultFormFileAccessAdapter::bookmarkData(const std::filesystem::path& file) const
{
    std::error_code error;
    const auto absolute = std::filesystem::absolute(file, error);
    // A Linux path may hold any bytes, but JSON text must be UTF-8.
    if (error || !Text::isValidUtf8(absolute.string())) {
        return std::nullopt;
    }
    const auto identity = identityOf(absolute);
    if (!identity) {
        return std::nullopt;
    }
    Json json = Json::object();
    json["path"] = absolute.string();
    json["device"] = identity->device;
    json["inode"] = identity->inode;
    return JsonText::writeCompact(json);
}

std::optional<std::filesystem::path>
DefaultFormFileAccessAdapter::resolvedURL(std::string_view bookmarkData) const
{
    Json json;
    try {
        json = JsonText::parse(bookmarkData);
    } catch (const Error&) {
        return std::nullopt;
    }
    if (!json.is_object()) {
        return std::nullopt;
    }
    const auto path = json.find("path");
    const auto device = json.find("device");
    const auto inode = json.find("inode");
    // The string check must come before get<std::string>() below, which throws on another JSON
    // type.
    if (path == json.end() || !path->is_string() || device == json.end() || inode == json.end()) {
        return std::nullopt;
    }
    const auto deviceNumber = Decoding::integer<std::uint64_t>(*device);
    const auto inodeNumber = Decoding::integer<std::uint64_t>(*inode);
    if (!deviceNumber || !inodeNumber) {
        return std::nullopt;
    }
    const std::filesystem::path file(path->get<std::string>());
    if (!file.is_absolute()) {
        return std::nullopt;
    }
    const auto identity = identityOf(file);
    // A file edited in place keeps its inode and still resolves; one replaced by renaming a new
    // file over it, say inode 41 becoming 57, does not.
    if (!identity || identity->device != *deviceNumber || identity->inode != *inodeNumber) {
        return std::nullopt;
    }
    return file;
}

} // namespace orvane
