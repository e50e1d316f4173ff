#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/common/Cancelled.h"
#include "core/common/Error.h"
#include "core/common/Zip.h"

// ZIP reading and writing over libzip for business packages and the inputs made of many files,
// with the system-wide limits every reader of outside archives applies.
namespace orvane::business::detail {

constexpr std::string_view zipErrorDomain = "OrvaneDesk.ZipArchive";
constexpr std::size_t chunkBytes = 16'384;

struct ZipEntryInfo {
    std::uint64_t index = 0;
    std::string name;
    bool isRegularFile = true; // false for directories and symbolic links
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
};

// Declared size over declared compressed size, a compressed size of 0 or 1 counting as 1.
std::uint64_t compressionRatio(const ZipEntryInfo& entry);

// A running total of declared expanded sizes; false once it passes the limit. Sizes of 2^63 and
// more are refused like any other size past the limit.
class ExpansionBudget {
  public:
    bool admit(std::uint64_t size);

  private:
    std::uint64_t m_total = 0;
};

// Components are the pieces between "/" with empty pieces dropped.
bool hasParentComponent(std::string_view path);

class ZipArchiveReader {
  public:
    // Throw orvane::Error (zipErrorDomain, libzip's error code) when the archive cannot be opened.
    static ZipArchiveReader open(const std::filesystem::path& path);
    // The bytes must outlive the reader.
    static ZipArchiveReader fromBytes(std::string_view archive);

    ZipArchiveReader(ZipArchiveReader&&) noexcept;
    ZipArchiveReader& operator=(ZipArchiveReader&&) noexcept;
    ~ZipArchiveReader();

    // In central-directory order.
    const std::vector<ZipEntryInfo>& entries() const { return m_entries; }
    // Hands the bytes over in chunks of at most 16,384 bytes with the CRC-32 checked at the end.
    // Stops with an error as soon as more than the declared size came out, so a damaged or
    // hostile entry never buffers more than its declared size plus one chunk.
    void extract(const ZipEntryInfo& entry,
                 const std::function<void(std::string_view)>& sink) const;
    std::string read(const ZipEntryInfo& entry) const;

  private:
    struct Handle;
    explicit ZipArchiveReader(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> m_handle;
    std::vector<ZipEntryInfo> m_entries;
};

// A complete ZIP of deflated regular file entries in the given order, built in memory. The data
// must outlive the call. `shouldCancel` is asked before each member and about every 2 MB of a
// large one (it must not throw); when it answers true the archive is dropped and CancelledError
// thrown.
std::string
writeDeflatedArchive(const std::vector<std::pair<std::string, std::string_view>>& entries,
                     const std::function<bool()>& shouldCancel = {});

// Extracts one entry to a file below `folder`, creating its parent folders (files 0600).
std::filesystem::path extractTo(const ZipArchiveReader& reader, const ZipEntryInfo& entry,
                                const std::filesystem::path& folder);

} // namespace orvane::business::detail
