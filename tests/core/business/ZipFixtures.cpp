/*
 * Builds ZIP archives in memory with libzip and can then alter the sizes they declare. zipFixture
 * adds its entries to an archive backed by a growable buffer, closes it so that libzip writes the
 * bytes, and reads them back into a string. declareSizes edits such a string in place through the
 * little-endian helpers, leaving the compressed data and all lengths of names as they were.
 */
#include "ZipFixtures.h"

#include <stdexcept>
#include <sys/stat.h>

#include <zip.h>

namespace orvane::test {

namespace {

void putUInt32(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// The highest byte goes in first, so 50 4B 03 04 reads as 0x04034b50. The unsigned cast keeps a
// byte of 0x80 or more from sign-extending over the others.
std::uint32_t uint32At(const std::string& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value =
            (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    }
    return value;
}

std::uint16_t uint16At(const std::string& bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                      (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

} // namespace

std::string zipFixture(const std::vector<ZipFixtureEntry>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // Closing the archive drops its reference to the source; this extra one keeps the buffer
    // readable afterwards.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        throw std::runtime_error("zip fixture: open");
    }
    for (const ZipFixtureEntry& entry : entries) {
        zip_int64_t index = -1;
        if (entry.kind == ZipFixtureEntry::Kind::folder) {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The final 0 leaves ownership with the entry, whose data must live until zip_close
            // reads and compresses it.
            zip_source_t* source =
                zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
            index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
        }
        if (index < 0) {
            throw std::runtime_error("zip fixture: add " + entry.name);
        }
        if (entry.kind == ZipFixtureEntry::Kind::symlink) {
            // The Unix mode sits in the upper 16 bits: S_IFLNK | 0777 is 0xA1FF, stored as
            // 0xA1FF0000.
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
        }
    }
    if (zip_close(archive) != 0) {
        throw std::runtime_error("zip fixture: close");
    }
    zip_source_open(buffer);
    std::string bytes;
    char chunk[65536];
    for (zip_int64_t n; (n = zip_source_read(buffer, chunk, sizeof chunk)) > 0;) {
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    zip_source_close(buffer);
    zip_source_free(buffer);
    return bytes;
}

void declareSizes(std::string& archive, std::string_view name, std::uint32_t compressedSize,
                  std::uint32_t uncompressedSize)
{
    // Trying every offset avoids relying on the sizes being rewritten, so an altered archive can
    // be altered again. The 46 is the fixed part of a directory record, which keeps all field
    // reads in bounds.
    for (std::size_t at = 0; at + 46 <= archive.size(); ++at) {
        const std::uint32_t signature = uint32At(archive, at);
        if (signature == 0x04034b50) {
            const std::uint16_t nameLength = uint16At(archive, at + 26);
            if (archive.compare(at + 30, nameLength, name) == 0 && nameLength == name.size()) {
                putUInt32(archive, at + 18, compressedSize);
                putUInt32(archive, at + 22, uncompressedSize);
            }
        } else if (signature == 0x02014b50) {
            const std::uint16_t nameLength = uint16At(archive, at + 28);
            if (archive.compare(at + 46, nameLength, name) == 0 && nameLength == name.size()) {
                putUInt32(archive, at + 20, compressedSize);
                putUInt32(archive, at + 24, uncompressedSize);
            }
        }
    }
}

} // namespace orvane::test
