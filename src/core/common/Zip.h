#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The system's own ZIP reader and writer (DOCX, the fallback XLSX reader, stored batch archives,
// the data-template writer). Every reader of outside data is bounded while it inflates.
namespace orvane::Zip {

// Who is reading: the error domain and the word naming the format in every sentence
// ("The DOCX zip directory could not be found.", "An XLSX local file header is invalid.").
struct Words {
    std::string domain;
    std::string format;
    // "A" or "An", as the format word is spoken.
    std::string article = "A";
};

// The system-wide limits of every reader of outside archives, this one and the business
// packages' reader over libzip alike.
namespace SystemLimits {
constexpr std::size_t maximumEntries = 10'000;
constexpr std::uint64_t maximumRatio = 250;
constexpr std::uint64_t maximumTotalBytes = 524'288'000;
} // namespace SystemLimits

struct Limits {
    std::size_t maximumEntries = SystemLimits::maximumEntries;
    // Output past this many times the compressed size (after the first mebibyte) fails.
    std::uint64_t maximumRatio = SystemLimits::maximumRatio;
    std::uint64_t maximumTotalBytes = SystemLimits::maximumTotalBytes;
    // Absolute, "~"-prefixed and ".."-containing names fail the read.
    bool rejectUnsafeNames = false;
    // Compare each entry's CRC-32 with the central directory's.
    bool verifyCrc = false;
};

struct Entry {
    std::string name; // empty when the stored name is not UTF-8
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint64_t localHeaderOffset = 0;
    std::uint64_t dataOffset = 0;
    bool operator==(const Entry&) const = default;
};

struct Record {
    std::string name;
    std::string data;
    bool operator==(const Record&) const = default;
};

std::uint32_t crc32(std::string_view bytes);
std::uint16_t readUInt16(std::string_view data, std::size_t offset); // 0 past the end
std::uint32_t readUInt32(std::string_view data, std::size_t offset); // 0 past the end
void appendUInt16(std::uint16_t value, std::string& out);
void appendUInt32(std::uint32_t value, std::string& out);

// Offset of the end record's signature within the last 65,557 bytes, nearest the end.
std::optional<std::size_t> findEndOfCentralDirectory(std::string_view data);

// Walks the central directory of an archive held in memory (which must outlive the reader) and
// checks every record, local header, method and name before any entry is inflated. Throws
// orvane::Error in the words' domain, code 1.
class Reader {
  public:
    Reader(std::string_view archive, Words words, Limits limits = {});

    // In central-directory order; duplicates are kept.
    const std::vector<Entry>& entries() const { return m_entries; }
    // The last entry of that name, or none.
    const Entry* find(std::string_view name) const;

    // Each output byte counts towards the archive's total; a failure leaves the reader usable.
    std::string read(const Entry& entry) const;
    // Hands the uncompressed bytes over in chunks of at most 65,536 bytes.
    void read(const Entry& entry, const std::function<void(std::string_view)>& sink) const;

  private:
    std::string_view m_archive;
    Words m_words;
    Limits m_limits;
    std::vector<Entry> m_entries;
    mutable std::uint64_t m_totalBytes = 0;
};

// Every entry in central-directory order with its bytes.
std::vector<Record> readAll(std::string_view archive, const Words& words,
                            const Limits& limits = {});

// Raw deflate of one entry, bounded by the limits as the reader bounds it. Throws the words'
// decompression sentences; expectedSize only sizes the first allocation (at most 1 MiB).
std::string inflateRaw(std::string_view compressed, std::uint64_t expectedSize, const Words& words);

enum class Method : std::uint16_t { stored = 0, deflated = 8 };

struct WriteEntry {
    std::string name{};
    std::string data{};
    Method method = Method::stored;
    // Written as local MS-DOS date and time; none writes 0 for both.
    std::optional<std::chrono::system_clock::time_point> modified{};
};

// A complete archive of the entries in the given order (no ZIP64). Non-ASCII names carry the
// UTF-8 flag. Throws orvane::Error in the words' domain when an entry, the count or an offset
// passes the format's 16- and 32-bit fields.
std::string write(std::span<const WriteEntry> entries, const Words& words);

} // namespace orvane::Zip
