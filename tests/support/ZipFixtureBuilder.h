#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Archives built byte by byte, so that tests can say exactly what a damaged or hostile archive
// holds: wrong declared sizes, other methods, flags, comments, duplicate names.
namespace orvane::test {

struct RawZipEntry {
    std::string name{};
    // Written as it is; use deflatedBytes() for method 8.
    std::string payload{};
    std::uint16_t method = 0;
    // The uncompressed size the directory states; the payload's size when none.
    std::optional<std::uint32_t> declaredSize{};
    std::uint16_t flags = 0;
    // The CRC-32 the headers state; none states the true CRC of the expanded data.
    std::optional<std::uint32_t> crc{};
};

std::string rawZip(const std::vector<RawZipEntry>& entries, std::string_view comment = {});
// Raw deflate (no zlib header).
std::string deflatedBytes(std::string_view data);
// A raw deflate stream that expands to `mebibytes` MiB of zero bytes, built without ever holding
// the expanded data.
std::string zeroBombStream(std::size_t mebibytes);

// The output and exit status of a shell command (stderr folded into the output).
struct ToolResult {
    int exitCode = -1;
    std::string output;
};
ToolResult runTool(const std::string& command);
bool toolAvailable(const std::string& probeCommand);
std::string shellQuoted(std::string_view text);

} // namespace orvane::test
