/*
 * Reads and writes zip archives in memory, with zlib doing the compression. Reader walks the
 * central directory in its constructor and checks each entry's headers and bounds there, so a
 * later read can slice the archive by the stored offsets. A read passes its output in chunks
 * through an OutputGuard, which counts them against the limits before the sink sees them. Writing
 * goes the other way: the entries one after another, then the directory, then the end record.
 * Failures leave as an Error phrased with the caller's Words.
 */
#include "core/common/Zip.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <limits>
#include <memory>

#include <zlib.h>

#include "core/common/Error.h"
#include "core/common/Text.h"

namespace orvane::Zip {
namespace {

// Written as little-endian numbers: in the archive each signature is the letters "PK" followed by
// 03 04, 01 02 or 05 06.
constexpr std::uint32_t localHeaderSignature = 0x04034B50;
constexpr std::uint32_t centralHeaderSignature = 0x02014B50;
constexpr std::uint32_t endRecordSignature = 0x06054B50;
// The sizes are those of the fixed parts only; names, extra fields and comments follow them. The
// length of the archive comment is a 16-bit field, hence its maximum.
constexpr std::size_t endRecordSize = 22;
constexpr std::size_t maximumCommentSize = 65'535;
constexpr std::size_t centralHeaderSize = 46;
constexpr std::size_t localHeaderSize = 30;
constexpr std::size_t chunkSize = 65'536;
// The first allocation never trusts a declared size beyond this.
constexpr std::uint64_t maximumFirstAllocation = 1 << 20;
// Small parts may compress far better than the ratio allows (runs of spaces); the ratio only
// applies past this much output.
constexpr std::uint64_t ratioGrace = 1 << 20;
constexpr std::uint16_t utf8NameFlag = 1 << 11;
constexpr std::uint16_t encryptedFlag = 1;

[[noreturn]] void fail(const Words& words, const std::string& sentence)
{
    throw Error(words.domain, 1, sentence);
}

[[noreturn]] void failDirectoryNotFound(const Words& words)
{
    fail(words, "The " + words.format + " zip directory could not be found.");
}

[[noreturn]] void failCentralDirectory(const Words& words)
{
    fail(words, "The " + words.format + " central directory is invalid.");
}

[[noreturn]] void failLocalHeader(const Words& words)
{
    fail(words, words.article + " " + words.format + " local file header is invalid.");
}

// Puts in the commas from the right, so the positions still to come do not shift: 1048576 becomes
// 1048,576 and then 1,048,576. Up to three digits stay as they are.
std::string grouped(std::uint64_t value)
{
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits;
}

// Tells whether a name could lead outside the folder it is unpacked into: absolute paths, a "~" in
// front, a drive letter, or a ".." as a whole part. Both slashes separate parts, whatever the
// platform, so "a\..\b" is caught while "a..b" passes. An empty name counts as well.
bool isUnsafeName(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\' || name.front() == '~') {
        return true;
    }
    if (name.size() >= 2 && name[1] == ':') {
        return true;
    }
    std::size_t start = 0;
    // The start may equal the size: after a trailing slash the last part is empty, and the search
    // then ends.
    while (start <= name.size()) {
        const std::size_t end = name.find_first_of("/\\", start);
        const std::string_view part = name.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == "..") {
            return true;
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

// Frees zlib's state however the read ends, also when the guard or the sink throws. The flag keeps
// inflateEnd away from a stream that was never set up.
struct InflateStream {
    z_stream stream{};
    bool initialised = false;
    ~InflateStream()
    {
        if (initialised) {
            inflateEnd(&stream);
        }
    }
};

// Output bookkeeping shared by stored and deflated entries: the declared size, the ratio and the
// archive's total all stop the read the moment they are passed.
class OutputGuard {
  public:
    OutputGuard(const Words& words, const Limits& limits, std::uint64_t compressedSize,
                std::uint64_t declaredSize, std::uint64_t& total)
        : m_words(words), m_limits(limits), m_compressedSize(compressedSize),
          m_declaredSize(declaredSize), m_total(total)
    {
        // A directory that admits the ratio is refused before anything is inflated.
        checkRatio(declaredSize);
    }

    // To be called before the bytes are handed on, so that a chunk which passes a limit never
    // reaches the sink.
    void add(std::size_t bytes)
    {
        m_produced += bytes;
        if (m_produced > m_declaredSize) {
            fail(m_words, "An entry of the " + m_words.format +
                              " archive is larger than its directory states.");
        }
        checkRatio(m_produced);
        if (m_total + bytes > m_limits.maximumTotalBytes) {
            fail(m_words, "The " + m_words.format + " archive expands to more than " +
                              grouped(m_limits.maximumTotalBytes) + " bytes and was not read.");
        }
        m_total += bytes;
    }

  private:
    // Sizes up to ratioGrace always pass. Past that the whole-number quotient must stay below the
    // limit: with a maximumRatio of 100, 2,000,000 bytes out of 20,000 are refused, while
    // 1,990,000 give 99 and pass. The max keeps an entry of zero compressed bytes from dividing by
    // zero.
    void checkRatio(std::uint64_t size) const
    {
        if (size > ratioGrace &&
            size / std::max<std::uint64_t>(m_compressedSize, 1) >= m_limits.maximumRatio) {
            fail(m_words, "An entry of the " + m_words.format + " archive expands more than " +
                              std::to_string(m_limits.maximumRatio) + " times and was not read.");
        }
    }

    // Words, limits and the total are held by reference and must outlive the guard.
    const Words& m_words;
    const Limits& m_limits;
    std::uint64_t m_compressedSize;
    std::uint64_t m_declaredSize;
    // Belongs to the caller, so that successive guards add to one sum for the whole archive.
    std::uint64_t& m_total;
    std::uint64_t m_produced = 0;
};

// Inflates one raw deflate stream a buffer at a time. The view given to the sink points into that
// buffer, which the next turn overwrites, so the sink must copy what it wants to keep.
void inflateInto(std::string_view compressed, OutputGuard& guard, const Words& words,
                 const std::function<void(std::string_view)>& sink)
{
    InflateStream inflater;
    // Negative window bits mean raw deflate: zip entries carry no zlib header or trailer.
    if (inflateInit2(&inflater.stream, -MAX_WBITS) != Z_OK) {
        fail(words, "Could not initialize " + words.format + " decompression.");
    }
    inflater.initialised = true;
    std::array<unsigned char, chunkSize> buffer{};
    std::string_view rest = compressed;
    int status = Z_OK;
    while (true) {
        if (inflater.stream.avail_in == 0 && !rest.empty()) {
            // zlib counts in 32 bits: offer the input a gigabyte at a time.
            const std::size_t offered = std::min<std::size_t>(rest.size(), 1u << 30);
            inflater.stream.next_in =
                reinterpret_cast<Bytef*>(const_cast<char*>(rest.data())); // zlib reads only
            inflater.stream.avail_in = static_cast<uInt>(offered);
            rest.remove_prefix(offered);
        }
        inflater.stream.next_out = buffer.data();
        inflater.stream.avail_out = static_cast<uInt>(buffer.size());
        // The loop cannot spin on input that is cut short: once nothing is left to offer and no
        // progress is possible, inflate returns Z_BUF_ERROR, which ends it. Output that exactly
        // fills the buffer just takes another turn to reach the end of the stream.
        status = inflate(&inflater.stream, Z_NO_FLUSH);
        const std::size_t produced = buffer.size() - inflater.stream.avail_out;
        // What a failing call may have left in the buffer is not passed on.
        if (produced > 0 && (status == Z_OK || status == Z_STREAM_END)) {
            guard.add(produced);
            sink(std::string_view(reinterpret_cast<const char*>(buffer.data()), produced));
        }
        if (status != Z_OK) {
            break;
        }
    }
    if (status != Z_STREAM_END) {
        fail(words,
             words.format + " decompression failed with status " + std::to_string(status) + ".");
    }
}

} // namespace

// Feeds zlib at most a gigabyte at a time, because its length argument has 32 bits. No bytes at
// all give 0. The leading :: picks zlib's function over this one of the same name.
std::uint32_t crc32(std::string_view bytes)
{
    uLong crc = ::crc32(0L, Z_NULL, 0);
    while (!bytes.empty()) {
        const std::size_t part = std::min<std::size_t>(bytes.size(), 1u << 30);
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(part));
        bytes.remove_prefix(part);
    }
    return static_cast<std::uint32_t>(crc);
}

// Little-endian: the bytes 50 4B give 0x4B50. Out of range gives 0, not an error, so callers check
// the bounds first or compare with a signature, which is never 0. Testing the offset before
// subtracting keeps the unsigned difference from wrapping.
std::uint16_t readUInt16(std::string_view data, std::size_t offset)
{
    if (offset > data.size() || data.size() - offset < 2) {
        return 0;
    }
    return static_cast<std::uint16_t>(static_cast<unsigned char>(data[offset]) |
                                      (static_cast<unsigned char>(data[offset + 1]) << 8));
}

// All four bytes are checked up front, so a number cut off by the end of the data gives 0 and not
// its lower half.
std::uint32_t readUInt32(std::string_view data, std::size_t offset)
{
    if (offset > data.size() || data.size() - offset < 4) {
        return 0;
    }
    return static_cast<std::uint32_t>(readUInt16(data, offset)) |
           (static_cast<std::uint32_t>(readUInt16(data, offset + 2)) << 16);
}

void appendUInt16(std::uint16_t value, std::string& out)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void appendUInt32(std::uint32_t value, std::string& out)
{
    appendUInt16(static_cast<std::uint16_t>(value & 0xFFFF), out);
    appendUInt16(static_cast<std::uint16_t>(value >> 16), out);
}

// Searches backwards, since a comment of unknown length may follow the record, and returns the
// match nearest the end. In 100,000 bytes it tries the offsets from 99,978 down to 34,443, the
// furthest the longest comment can push the record.
std::optional<std::size_t> findEndOfCentralDirectory(std::string_view data)
{
    if (data.size() < endRecordSize) {
        return std::nullopt;
    }
    const std::size_t highest = data.size() - endRecordSize;
    const std::size_t lowest = data.size() > endRecordSize + maximumCommentSize
                                   ? data.size() - endRecordSize - maximumCommentSize
                                   : 0;
    // The test comes before the decrement, so offset 0 is still tried and the unsigned counter
    // never wraps inside the loop.
    for (std::size_t offset = highest + 1; offset-- > lowest;) {
        if (readUInt32(data, offset) == endRecordSignature) {
            return offset;
        }
    }
    return std::nullopt;
}

// Opens the archive by checking the whole directory; the first bad entry throws, so no half-read
// Reader exists. Nothing is inflated yet.
Reader::Reader(std::string_view archive, Words words, Limits limits)
    : m_archive(archive), m_words(std::move(words)), m_limits(limits)
{
    const auto endRecord = findEndOfCentralDirectory(m_archive);
    if (!endRecord) {
        failDirectoryNotFound(m_words);
    }
    // A 16-bit field, so the reservation below stays small even if the number is false.
    const std::size_t count = readUInt16(m_archive, *endRecord + 10);
    if (count > m_limits.maximumEntries) {
        fail(m_words, "The " + m_words.format + " archive has more than " +
                          grouped(m_limits.maximumEntries) + " entries and was not read.");
    }
    std::size_t offset = readUInt32(m_archive, *endRecord + 16);
    m_entries.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        // The signature is tested on each turn, so a wrong count or offset ends in an error and
        // not in entries made from other bytes.
        if (offset > m_archive.size() || m_archive.size() - offset < centralHeaderSize ||
            readUInt32(m_archive, offset) != centralHeaderSignature) {
            failCentralDirectory(m_words);
        }
        Entry entry;
        entry.flags = readUInt16(m_archive, offset + 8);
        entry.method = readUInt16(m_archive, offset + 10);
        entry.crc32 = readUInt32(m_archive, offset + 16);
        entry.compressedSize = readUInt32(m_archive, offset + 20);
        entry.uncompressedSize = readUInt32(m_archive, offset + 24);
        const std::size_t nameLength = readUInt16(m_archive, offset + 28);
        const std::size_t extraLength = readUInt16(m_archive, offset + 30);
        const std::size_t commentLength = readUInt16(m_archive, offset + 32);
        entry.localHeaderOffset = readUInt32(m_archive, offset + 42);
        // Only the name is read here, so only the name must fit. False extra or comment lengths
        // merely move the offset, which the next turn checks before it reads.
        if (m_archive.size() - offset - centralHeaderSize < nameLength) {
            failCentralDirectory(m_words);
        }
        const std::string_view name = m_archive.substr(offset + centralHeaderSize, nameLength);
        // A name that is not UTF-8 is not taken over. When unsafe names are rejected, such an
        // entry is then refused for its empty name.
        if (Text::isValidUtf8(name)) {
            entry.name = std::string(name);
        }
        if (m_limits.rejectUnsafeNames && isUnsafeName(entry.name)) {
            fail(m_words, "The " + m_words.format +
                              " archive holds an entry with an unsafe name (\"" + entry.name +
                              "\").");
        }

        // The local header is needed to find the data: its name and extra field may differ in
        // length from the directory's copies. Sizes and checksum come from the directory, because
        // an archive written as a stream may have zeros for them here.
        const std::size_t local = entry.localHeaderOffset;
        if (local > m_archive.size() || m_archive.size() - local < localHeaderSize ||
            readUInt32(m_archive, local) != localHeaderSignature) {
            failLocalHeader(m_words);
        }
        entry.dataOffset = local + localHeaderSize + readUInt16(m_archive, local + 26) +
                           readUInt16(m_archive, local + 28);
        // read relies on this check when it slices the data.
        if (entry.dataOffset > m_archive.size() ||
            m_archive.size() - entry.dataOffset < entry.compressedSize) {
            failLocalHeader(m_words);
        }
        // With other methods refused here, read needs to tell only stored from deflated.
        if (entry.method != static_cast<std::uint16_t>(Method::stored) &&
            entry.method != static_cast<std::uint16_t>(Method::deflated)) {
            fail(m_words, "Unsupported " + m_words.format + " zip compression method " +
                              std::to_string(entry.method) + ".");
        }
        // Encrypted data would otherwise come back as noise or a misleading inflate status.
        if ((entry.flags & encryptedFlag) != 0) {
            fail(m_words, "Encrypted " + m_words.format + " zip entries are not supported.");
        }
        m_entries.push_back(std::move(entry));
        offset += centralHeaderSize + nameLength + extraLength + commentLength;
    }
}

// Goes from the back, so of several entries with the same name the last one wins. The pointer
// leads into the Reader's own list; null means there is no such entry.
const Entry* Reader::find(std::string_view name) const
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->name == name) {
            return &*it;
        }
    }
    return nullptr;
}

// Streams one entry to the sink. The checksum is known only at the end, so when it does not match,
// the sink has already received all the data and the caller must discard it. An empty entry never
// calls the sink, and its checksum of 0 is the right one for no data.
void Reader::read(const Entry& entry, const std::function<void(std::string_view)>& sink) const
{
    const std::string_view data = m_archive.substr(static_cast<std::size_t>(entry.dataOffset),
                                                   static_cast<std::size_t>(entry.compressedSize));
    std::uint32_t crc = 0;
    const auto forward = [&](std::string_view chunk) {
        if (m_limits.verifyCrc) {
            // The length fits zlib's 32 bits, as no chunk is larger than chunkSize.
            crc = static_cast<std::uint32_t>(::crc32(crc,
                                                     reinterpret_cast<const Bytef*>(chunk.data()),
                                                     static_cast<uInt>(chunk.size())));
        }
        sink(chunk);
    };
    if (entry.method == static_cast<std::uint16_t>(Method::stored)) {
        // Stored data does not expand. The largest numbers for both sizes keep those two limits
        // from stopping it (their quotient of 1 passes a maximumRatio above 1), which leaves the
        // archive's total.
        OutputGuard guard(m_words, m_limits, std::numeric_limits<std::uint64_t>::max(),
                          std::numeric_limits<std::uint64_t>::max(), m_totalBytes);
        for (std::size_t at = 0; at < data.size(); at += chunkSize) {
            const std::string_view chunk = data.substr(at, chunkSize);
            guard.add(chunk.size());
            forward(chunk);
        }
    } else {
        OutputGuard guard(m_words, m_limits, entry.compressedSize, entry.uncompressedSize,
                          m_totalBytes);
        inflateInto(data, guard, m_words, forward);
    }
    if (m_limits.verifyCrc && crc != entry.crc32) {
        fail(m_words, "An entry of the " + m_words.format +
                          " archive is damaged: its checksum does not match.");
    }
}

// Collects the chunks of the other read into one string; if that throws, the partial string is
// lost with it.
std::string Reader::read(const Entry& entry) const
{
    std::string out;
    out.reserve(static_cast<std::size_t>(std::min(entry.uncompressedSize, maximumFirstAllocation)));
    read(entry, [&](std::string_view chunk) { out.append(chunk); });
    return out;
}

// One Reader serves all entries, so their sizes add up against maximumTotalBytes. A failure in one
// entry throws and gives no records at all.
std::vector<Record> readAll(std::string_view archive, const Words& words, const Limits& limits)
{
    const Reader reader(archive, words, limits);
    std::vector<Record> records;
    records.reserve(reader.entries().size());
    for (const Entry& entry : reader.entries()) {
        records.push_back({entry.name, reader.read(entry)});
    }
    return records;
}

// Inflates a bare deflate stream that has no archive around it, under the default limits and with
// a total of its own. The expected size is a ceiling: one byte more fails. There is no checksum to
// compare.
std::string inflateRaw(std::string_view compressed, std::uint64_t expectedSize, const Words& words)
{
    const Limits limits;
    std::uint64_t total = 0;
    OutputGuard guard(words, limits, compressed.size(), expectedSize, total);
    std::string out;
    out.reserve(static_cast<std::size_t>(
        std::clamp<std::uint64_t>(expectedSize, 1024, maximumFirstAllocation)));
    inflateInto(compressed, guard, words, [&](std::string_view chunk) { out.append(chunk); });
    return out;
}

namespace {

struct DosStamp {
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};

// Packs local time into the two 16-bit fields of a zip header. 14:30:45 on 9 March 2024 gives the
// time 14 << 11 | 30 << 5 | 22 = 29654 and the date 44 << 9 | 3 << 5 | 9 = 22633. Without a time
// both fields are 0.
DosStamp dosStamp(const std::optional<std::chrono::system_clock::time_point>& modified)
{
    if (!modified) {
        return {};
    }
    const std::time_t seconds = std::chrono::system_clock::to_time_t(*modified);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr || local.tm_year < 80) {
        // MS-DOS dates start in 1980.
        return {0, static_cast<std::uint16_t>((1 << 5) | 1)};
    }
    DosStamp stamp;
    // Five bits are left for the seconds, so they are stored halved and an odd second is lost.
    stamp.time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                            (local.tm_sec / 2));
    // The year has seven bits, counted from 1980; capping it at 127 (2107) keeps a later one from
    // spilling out of the field.
    stamp.date = static_cast<std::uint16_t>(((std::min(local.tm_year - 80, 127)) << 9) |
                                            ((local.tm_mon + 1) << 5) | local.tm_mday);
    return stamp;
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Compresses in a single call. The size must fit zlib's 32-bit count, which write checks before it
// calls this.
std::string deflateRaw(std::string_view data, const Words& words)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        fail(words, "Could not initialize " + words.format + " compression.");
    }
    // Made only after the setup succeeded, and releases zlib's state on the failing path as well.
    const std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, deflateEnd);
    std::string out;
    // deflateBound is the worst case for this stream, so one call with Z_FINISH has room to
    // finish, and any other status is a failure.
    out.resize(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data())); // zlib reads only
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
        fail(words, "The " + words.format + " archive could not be compressed.");
    }
    out.resize(stream.total_out);
    return out;
}

} // namespace

// Builds the whole archive as one string. Each payload is compressed before its header is written,
// so the header holds the final sizes and nothing has to be patched afterwards.
std::string write(std::span<const WriteEntry> entries, const Words& words)
{
    // Sizes and offsets are 32-bit fields and the entry count is a 16-bit one. What does not fit
    // is refused, as a cast would silently cut it.
    constexpr std::uint64_t limit32 = std::numeric_limits<std::uint32_t>::max();
    const auto tooLarge = [&words]() {
        fail(words, "The " + words.format + " archive is too large to be written.");
    };
    if (entries.size() > std::numeric_limits<std::uint16_t>::max()) {
        tooLarge();
    }
    // What the directory must repeat about an entry, kept from the first pass so that both headers
    // agree. It points at the caller's entry and copies neither name nor data.
    struct Written {
        const WriteEntry* entry = nullptr;
        std::uint32_t crc = 0;
        std::uint32_t compressedSize = 0;
        std::uint32_t offset = 0;
        std::uint16_t flags = 0;
        DosStamp stamp;
    };
    std::vector<Written> written;
    written.reserve(entries.size());
    std::string out;
    for (const WriteEntry& entry : entries) {
        if (entry.name.size() > std::numeric_limits<std::uint16_t>::max() ||
            entry.data.size() > limit32 || out.size() > limit32) {
            tooLarge();
        }
        Written record;
        record.entry = &entry;
        record.crc = crc32(entry.data);
        record.offset = static_cast<std::uint32_t>(out.size());
        // The flag tells readers that the name is UTF-8; plain ASCII reads the same without it.
        record.flags = isAscii(entry.name) ? 0 : utf8NameFlag;
        record.stamp = dosStamp(entry.modified);
        // Has to live as long as the payload view below, which points into it for deflated
        // entries. Stored data is viewed where it is.
        const std::string deflated =
            entry.method == Method::deflated ? deflateRaw(entry.data, words) : std::string();
        const std::string_view payload =
            entry.method == Method::deflated ? std::string_view(deflated) : entry.data;
        // Checked again because deflate makes incompressible data slightly larger.
        if (payload.size() > limit32) {
            tooLarge();
        }
        record.compressedSize = static_cast<std::uint32_t>(payload.size());

        appendUInt32(localHeaderSignature, out);
        // Version 2.0 of the format, the one that brought deflate, is needed to extract.
        appendUInt16(20, out);
        appendUInt16(record.flags, out);
        appendUInt16(static_cast<std::uint16_t>(entry.method), out);
        appendUInt16(record.stamp.time, out);
        appendUInt16(record.stamp.date, out);
        appendUInt32(record.crc, out);
        appendUInt32(record.compressedSize, out);
        appendUInt32(static_cast<std::uint32_t>(entry.data.size()), out);
        appendUInt16(static_cast<std::uint16_t>(entry.name.size()), out);
        appendUInt16(0, out);
        out.append(entry.name);
        out.append(payload);
        written.push_back(record);
    }
    // The loop tests the size only before each entry, so the last one is covered here, before the
    // offset is narrowed.
    if (out.size() > limit32) {
        tooLarge();
    }
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    for (const Written& record : written) {
        const WriteEntry& entry = *record.entry;
        appendUInt32(centralHeaderSignature, out);
        // Two versions this time: the one that made the entry and the one needed to extract it.
        appendUInt16(20, out);
        appendUInt16(20, out);
        appendUInt16(record.flags, out);
        appendUInt16(static_cast<std::uint16_t>(entry.method), out);
        appendUInt16(record.stamp.time, out);
        appendUInt16(record.stamp.date, out);
        appendUInt32(record.crc, out);
        appendUInt32(record.compressedSize, out);
        appendUInt32(static_cast<std::uint32_t>(entry.data.size()), out);
        appendUInt16(static_cast<std::uint16_t>(entry.name.size()), out);
        // No extra field, no comment, disk 0, and no internal or external attributes.
        appendUInt16(0, out);
        appendUInt16(0, out);
        appendUInt16(0, out);
        appendUInt16(0, out);
        appendUInt32(0, out);
        appendUInt32(record.offset, out);
        out.append(entry.name);
    }
    // Bounds the directory's size as well, since it is a part of this length.
    if (out.size() > limit32) {
        tooLarge();
    }
    const auto count = static_cast<std::uint16_t>(written.size());
    const auto directorySize = static_cast<std::uint32_t>(out.size() - directoryOffset);
    // The record is 22 bytes with an empty comment, so findEndOfCentralDirectory meets it at the
    // first offset it tries.
    appendUInt32(endRecordSignature, out);
    appendUInt16(0, out);
    appendUInt16(0, out);
    appendUInt16(count, out);
    appendUInt16(count, out);
    appendUInt32(directorySize, out);
    appendUInt32(directoryOffset, out);
    appendUInt16(0, out);
    return out;
}

} // namespace orvane::Zip
