#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::test {

// One entry of a ZIP built for a test.
struct ZipFixtureEntry {
    std::string name;
    std::string data;
    enum class Kind { file, folder, symlink } kind = Kind::file;
};

// A deflated ZIP in memory, written with libzip.
std::string zipFixture(const std::vector<ZipFixtureEntry>& entries);
// Rewrites the sizes an entry declares in its local header and central directory record, to
// build archives whose declared sizes lie.
void declareSizes(std::string& archive, std::string_view name, std::uint32_t compressedSize,
                  std::uint32_t uncompressedSize);

} // namespace orvane::test
