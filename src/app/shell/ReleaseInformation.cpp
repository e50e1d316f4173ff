/*
 * Turns the update service's JSON text into plain structs, walking down from the envelope through
 * data to the track, the update and its latest release. Required values throw when absent, so a
 * caller gets either a complete envelope or an exception.
 */
#include "app/shell/ReleaseInformation.h"

#include "core/common/Decoding.h"

namespace orvane::app {
namespace {

// Returns a reference into the parsed document, which must therefore outlive it;
// decodeReleaseEnvelope() holds the document in a local until decoding ends.
const Json& child(const Json& parent, const std::string& key)
{
    const auto found = parent.find(key);
    if (found == parent.end()) {
        Decoding::fail(Decoding::Failure::keyNotFound,
                       "No value associated with key \"" + key + "\".");
    }
    return Decoding::object(*found, key);
}

// Only the kind is required: an entry without a link, checksum or size still decodes, and the
// caller has to check for them.
ReleaseDownload decodeDownload(const Json& json)
{
    ReleaseDownload download;
    download.kind = Decoding::required<std::string>(json, "kind");
    download.url = Decoding::optional<std::string>(json, "url");
    download.sha256 = Decoding::optional<std::string>(json, "sha256");
    download.sizeBytes = Decoding::optional<std::int64_t>(json, "size_bytes");
    return download;
}

} // namespace

ReleaseEnvelope decodeReleaseEnvelope(std::string_view text)
{
    const Json json = JsonText::parse(text);
    const Json& envelope = Decoding::object(json, "The release information");
    ReleaseEnvelope result;
    result.status = Decoding::required<std::string>(envelope, "status");

    const Json& data = child(envelope, "data");
    const Json& track = child(data, "track");
    result.data.track.productCode = Decoding::required<std::string>(track, "product_code");
    result.data.track.platform = Decoding::required<std::string>(track, "platform");
    result.data.track.distribution = Decoding::required<std::string>(track, "distribution");
    result.data.track.bundleId = Decoding::required<std::string>(track, "bundle_id");

    const Json& update = child(data, "update");
    result.data.recommendedVersion = Decoding::optional<std::string>(update, "recommended_version");
    const auto latest = update.find("latest");
    // A missing key and an explicit null both leave latest empty. Once an object is present, its
    // version and download are required.
    if (latest != update.end() && !latest->is_null()) {
        const Json& release = Decoding::object(*latest, "latest");
        ReleaseVersion version;
        version.version = Decoding::required<std::string>(release, "version");
        version.download = decodeDownload(child(release, "download"));
        result.data.latest = std::move(version);
    }
    return result;
}

} // namespace orvane::app
