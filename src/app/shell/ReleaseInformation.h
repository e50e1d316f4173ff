#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::app {

// The release-information answer of the update service. Decoded strictly: a required key that is
// missing or null, or any value of the wrong type, makes the whole answer unreadable.
struct ReleaseDownload {
    std::string kind;
    std::optional<std::string> url;
    std::optional<std::string> sha256;
    std::optional<std::int64_t> sizeBytes;
};

struct ReleaseVersion {
    std::string version;
    ReleaseDownload download;
};

struct ReleaseTrack {
    std::string productCode;
    std::string platform;
    std::string distribution;
    std::string bundleId;
};

struct ReleaseInfo {
    ReleaseTrack track;
    std::optional<std::string> recommendedVersion;
    std::optional<ReleaseVersion> latest;
};

struct ReleaseEnvelope {
    std::string status;
    ReleaseInfo data;
};

// Throws orvane::Error (decoding) when the text is not a readable envelope.
ReleaseEnvelope decodeReleaseEnvelope(std::string_view json);

} // namespace orvane::app
