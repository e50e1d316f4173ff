/*
 * Lays out ZIP archives field by field, so that headers can contradict the data they describe, and
 * makes raw deflate data to put in them. An archive is written in two passes over the entries:
 * local headers with payloads, then the central directory, closed by the end record. The first
 * pass notes each entry's offset and CRC for the second. Sizes, offsets and counts are narrowed to
 * the 16-bit and 32-bit fields of the format, without ZIP64.
 */
#include "support/ZipFixtureBuilder.h"

#include <stdexcept>

#include <zlib.h>

#include "core/common/Zip.h"

namespace orvane::test {

namespace {

// The CRC of what an entry expands to; 0 for data that does not inflate within 16 MiB.
std::uint32_t trueCrc(const RawZipEntry& entry)
{
    // Any method but 8 is hashed as it stands, even one that names another compression.
    if (entry.method != 8) {
        return Zip::crc32(entry.payload);
    }
    z_stream stream{};
    // Negative window bits select raw deflate, the form ZIP entries hold, with no zlib header or
    // trailer.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return 0;
    }
    std::string out(16 << 20, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entry.payload.data()));
    stream.avail_in = static_cast<uInt>(entry.payload.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // The single call has the whole buffer to fill, so Z_STREAM_END comes back only if the stream
    // ended within it.
    const int status = inflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return status == Z_STREAM_END ? Zip::crc32(out) : 0;
}

} // namespace

std::string rawZip(const std::vector<RawZipEntry>& entries, std::string_view comment)
{
    std::string out;
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> crcs;
    for (const RawZipEntry& entry : entries) {
        // Taken before the header is appended, so it points at the entry's local signature, as the
        // directory requires.
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        const auto size =
            entry.declaredSize.value_or(static_cast<std::uint32_t>(entry.payload.size()));
        Zip::appendUInt32(0x04034B50, out);
        Zip::appendUInt16(20, out);
        Zip::appendUInt16(entry.flags, out);
        Zip::appendUInt16(entry.method, out);
        Zip::appendUInt32(0, out);
        // emplace_back stores the CRC for the directory pass and returns it for this header.
        // value_or evaluates its argument first, so trueCrc runs even when the entry states a CRC.
        Zip::appendUInt32(crcs.emplace_back(entry.crc.value_or(trueCrc(entry))), out);
        // The compressed size is the payload's real length even when declaredSize is false, so the
        // next entry can still be found.
        Zip::appendUInt32(static_cast<std::uint32_t>(entry.payload.size()), out);
        Zip::appendUInt32(size, out);
        Zip::appendUInt16(static_cast<std::uint16_t>(entry.name.size()), out);
        Zip::appendUInt16(0, out);
        out += entry.name;
        out += entry.payload;
    }
    const auto directory = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const RawZipEntry& entry = entries[i];
        const auto size =
            entry.declaredSize.value_or(static_cast<std::uint32_t>(entry.payload.size()));
        Zip::appendUInt32(0x02014B50, out);
        Zip::appendUInt16(20, out);
        Zip::appendUInt16(20, out);
        Zip::appendUInt16(entry.flags, out);
        Zip::appendUInt16(entry.method, out);
        Zip::appendUInt32(0, out);
        Zip::appendUInt32(crcs[i], out);
        Zip::appendUInt32(static_cast<std::uint32_t>(entry.payload.size()), out);
        Zip::appendUInt32(size, out);
        Zip::appendUInt16(static_cast<std::uint16_t>(entry.name.size()), out);
        Zip::appendUInt16(0, out);
        Zip::appendUInt16(0, out);
        Zip::appendUInt16(0, out);
        Zip::appendUInt16(0, out);
        Zip::appendUInt32(0, out);
        Zip::appendUInt32(offsets[i], out);
        out += entry.name;
    }
    // Measured before the end record is added. For one stored entry "a" holding "hi", the
    // directory starts at 30 + 1 + 2 = 33 and is 46 + 1 = 47 bytes long.
    const auto directorySize = static_cast<std::uint32_t>(out.size() - directory);
    Zip::appendUInt32(0x06054B50, out);
    Zip::appendUInt32(0, out);
    Zip::appendUInt16(static_cast<std::uint16_t>(entries.size()), out);
    Zip::appendUInt16(static_cast<std::uint16_t>(entries.size()), out);
    Zip::appendUInt32(directorySize, out);
    Zip::appendUInt32(directory, out);
    Zip::appendUInt16(static_cast<std::uint16_t>(comment.size()), out);
    out += comment;
    return out;
}

std::string deflatedPiece(std::string_view data, int flush, int level, int memLevel)
{
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, memLevel, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflate is called once, so the output needs all its room beforehand; the extra 64 bytes
    // leave space for what a flush other than Z_FINISH appends.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, flush);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string deflatedBytes(std::string_view data)
{
    return deflatedPiece(data, Z_FINISH);
}

std::string zeroBombStream(std::size_t mebibytes)
{
    // A sync-flushed block of zeros ends on a byte boundary and refers only to zeros, so it can
    // be repeated; "03 00" is an empty final block.
    const std::string block = deflatedPiece(std::string(1 << 20, '\0'), Z_SYNC_FLUSH);
    std::string out;
    out.reserve(block.size() * mebibytes + 2);
    for (std::size_t i = 0; i < mebibytes; ++i) {
        out += block;
    }
    // The explicit length keeps the zero byte, which would otherwise end the literal. With
    // mebibytes at 0 these two bytes alone form a valid empty stream.
    out += std::string("\x03\x00", 2);
    return out;
}

} // namespace orvane::test
