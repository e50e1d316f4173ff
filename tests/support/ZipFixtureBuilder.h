#pragma once

#include "support/ShellCommand.h"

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
// One raw deflate piece ended with zlib's `flush`: Z_SYNC_FLUSH ends on a byte boundary and refers
// only to its own bytes, so pieces can be joined and repeated; Z_FINISH ends the stream.
std::string deflatedPiece(std::string_view data, int flush, int level = 9, int memLevel = 9);
// A raw deflate stream that expands to `mebibytes` MiB of zero bytes, built without ever holding
// the expanded data.
std::string zeroBombStream(std::size_t mebibytes);

} // namespace orvane::test
