/*
 * Reads ZIP archives through libzip, builds new ones in memory and unpacks single entries to disk.
 * A reader lists its entries once, while it is constructed, and later reads go back to the open
 * archive by the index stored in each entry. Both read and extractTo run on extract, which
 * delivers bounded chunks and enforces the declared size. The writer does not use the reader: it
 * registers the members, has them compressed when the archive is closed and then copies the result
 * out of a memory source.
 */
#include "core/business/detail/PackageZip.h"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include <zip.h>

#include "core/common/FileIO.h"
#include "core/common/detail/FileDescriptor.h"

namespace orvane::business::detail {

namespace {

// zlib's usual level: libzip's own default, 9, is the slowest and barely shrinks the members
// further.
constexpr zip_uint32_t deflateLevel = 6;

// The text can belong to the zip_error_t, so it is copied into a string before zip_error_fini
// releases it.
std::string libzipMessage(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    return message;
}

[[noreturn]] void throwZip(int code, const std::string& what)
{
    throw Error(std::string(zipErrorDomain), code,
                "The ZIP archive could not be " + what + " (" + libzipMessage(code) + ").");
}

[[noreturn]] void throwZip(zip_error_t* error, const std::string& what)
{
    const int code = zip_error_code_zip(error);
    throw Error(std::string(zipErrorDomain), code,
                "The ZIP archive could not be " + what + " (" + zip_error_strerror(error) + ").");
}

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// libzip's cancel callback: nonzero stops the archive being written.
int askCancel(zip_t*, void* state)
{
    const auto& shouldCancel = *static_cast<const std::function<bool()>*>(state);
    return shouldCancel() ? 1 : 0;
}

struct SourceFreer {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

} // namespace

struct ZipArchiveReader::Handle {
    zip_t* archive = nullptr;
    ~Handle()
    {
        // The handle is made before the archive is opened, so after a failed open the pointer is
        // null and there is nothing to close. zip_discard closes without writing anything back.
        if (archive != nullptr) {
            zip_discard(archive);
        }
    }
};

std::uint64_t compressionRatio(const ZipEntryInfo& entry)
{
    // Whole-number division: 1,000 bytes held in 10 give 100, 999 held in 1,000 give 0, and a
    // compressed size of 0 divides by 1 instead of by zero.
    return entry.size / std::max<std::uint64_t>(entry.compressedSize, 1);
}

bool ExpansionBudget::admit(std::uint64_t size)
{
    // The first test keeps the subtraction from wrapping below zero, and comparing with the room
    // left avoids a sum that could overflow. With 10 bytes of room, 11 is refused and leaves
    // m_total alone, so a following 10 still fits.
    if (size > Zip::SystemLimits::maximumTotalBytes ||
        m_total > Zip::SystemLimits::maximumTotalBytes - size) {
        return false;
    }
    m_total += size;
    return true;
}

bool hasParentComponent(std::string_view path)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        // The last piece has no slash after it, so find returns npos and min cuts it to the end of
        // the path. In "a/../b" the second piece runs from 2 to 4 and is "..", which answers true;
        // "a..b" is a single piece and does not match.
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

ZipArchiveReader::ZipArchiveReader(std::unique_ptr<Handle> handle) : m_handle(std::move(handle))
{
    zip_t* archive = m_handle->archive;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, 0, &stat) != 0) {
            throwZip(zip_get_error(archive), "read");
        }
        ZipEntryInfo entry;
        entry.index = index;
        entry.name = stat.name != nullptr ? stat.name : "";
        // A size libzip does not know is recorded as 0, and extract then rejects the entry as soon
        // as it yields any data.
        entry.size = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
        entry.compressedSize = (stat.valid & ZIP_STAT_COMP_SIZE) != 0 ? stat.comp_size : 0;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        const bool hasAttributes =
            zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0;
        // Unix archives keep the file mode in the upper 16 bits: 0xA1FF0000 shifts to 0xA1FF, and
        // the S_IFMT mask leaves 0xA000, a symbolic link. Attributes from other systems are not
        // read as a mode, so there only a trailing slash marks a folder.
        const auto type = (attributes >> 16) & S_IFMT;
        const bool unixLink = hasAttributes && system == ZIP_OPSYS_UNIX && type == S_IFLNK;
        const bool unixFolder = hasAttributes && system == ZIP_OPSYS_UNIX && type == S_IFDIR;
        entry.isRegularFile = !entry.name.ends_with("/") && !unixLink && !unixFolder;
        m_entries.push_back(std::move(entry));
    }
}

// Defaulted here because unique_ptr needs the complete Handle to destroy it, and the header only
// declares that type. A moved-from reader has no handle left and must not be asked to extract.
ZipArchiveReader::ZipArchiveReader(ZipArchiveReader&&) noexcept = default;
ZipArchiveReader& ZipArchiveReader::operator=(ZipArchiveReader&&) noexcept = default;
ZipArchiveReader::~ZipArchiveReader() = default;

ZipArchiveReader ZipArchiveReader::open(const std::filesystem::path& path)
{
    int code = 0;
    auto handle = std::make_unique<Handle>();
    handle->archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (handle->archive == nullptr) {
        throwZip(code, "opened");
    }
    return ZipArchiveReader(std::move(handle));
}

ZipArchiveReader ZipArchiveReader::fromBytes(std::string_view bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves ownership of the bytes with the caller; libzip reads them in place.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        throwZip(&error, "opened");
    }
    auto handle = std::make_unique<Handle>();
    handle->archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (handle->archive == nullptr) {
        // The archive takes over the source only when opening succeeds, so after a failure it is
        // freed here.
        zip_source_free(source);
        throwZip(&error, "opened");
    }
    return ZipArchiveReader(std::move(handle));
}

void ZipArchiveReader::extract(const ZipEntryInfo& entry,
                               const std::function<void(std::string_view)>& sink) const
{
    zip_t* archive = m_handle->archive;
    const std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive, entry.index, 0));
    if (!file) {
        throwZip(zip_get_error(archive), "read");
    }
    std::string buffer(chunkBytes, '\0');
    std::uint64_t total = 0;
    for (;;) {
        const zip_int64_t count = zip_fread(file.get(), buffer.data(), buffer.size());
        if (count < 0) {
            throwZip(zip_file_get_error(file.get()), "read");
        }
        if (count == 0) {
            break;
        }
        total += static_cast<std::uint64_t>(count);
        // Checked before the sink is called, so the sink never receives more than the declared
        // size. For a declared 20,000 bytes, a first chunk of 16,384 passes; a second of 5,000
        // makes 21,384 and throws undelivered.
        if (total > entry.size) {
            throw Error(std::string(zipErrorDomain), ZIP_ER_INCONS,
                        "The ZIP entry \"" + entry.name +
                            "\" holds more data than it declares and was not read.");
        }
        sink(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
    }
}

std::string ZipArchiveReader::read(const ZipEntryInfo& entry) const
{
    std::string bytes;
    // The declared size is trusted only up to one chunk for the first allocation.
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entry.size, 1 << 20)));
    extract(entry, [&](std::string_view chunk) { bytes.append(chunk); });
    return bytes;
}

std::string
writeDeflatedArchive(const std::vector<std::pair<std::string, std::string_view>>& entries,
                     const std::function<bool()>& shouldCancel)
{
    zip_error_t error;
    zip_error_init(&error);
    const std::unique_ptr<zip_source_t, SourceFreer> buffer(
        zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) {
        throwZip(&error, "written");
    }
    // The extra reference keeps the source alive past zip_close, which drops the archive's own;
    // without it the finished bytes could not be read back. When the open fails the archive has
    // not taken its reference, so that one is freed by hand beside the one the unique_ptr holds.
    zip_source_keep(buffer.get());
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        zip_source_free(buffer.get());
        throwZip(&error, "written");
    }
    // libzip asks between members and while it compresses one, so a cancel never waits for the
    // whole archive.
    if (shouldCancel &&
        zip_register_cancel_callback_with_state(
            archive, askCancel, nullptr, const_cast<std::function<bool()>*>(&shouldCancel)) != 0) {
        // The error lives inside the archive, so its code is copied before zip_discard destroys
        // both.
        const int code = zip_error_code_zip(zip_get_error(archive));
        zip_discard(archive);
        throwZip(code, "written");
    }
    const std::time_t now = std::time(nullptr);
    for (const auto& [name, data] : entries) {
        // This only refers to the caller's memory, which is read later, during zip_close. A
        // successful zip_file_add hands the source to the archive; after a failed one it still has
        // to be freed here.
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        const zip_int64_t index =
            source == nullptr ? -1 : zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            if (source != nullptr) {
                zip_source_free(source);
            }
            const int code = zip_error_code_zip(zip_get_error(archive));
            zip_discard(archive);
            throwZip(code, "written");
        }
        const auto at = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, deflateLevel) != 0 ||
            zip_file_set_mtime(archive, at, now, 0) != 0) {
            const int code = zip_error_code_zip(zip_get_error(archive));
            zip_discard(archive);
            throwZip(code, "written");
        }
    }
    // Members are compressed and written here, so this is where a cancel shows up, as
    // ZIP_ER_CANCELLED with its own exception type. A failed close leaves the archive allocated,
    // hence the discard.
    if (zip_close(archive) != 0) {
        const int code = zip_error_code_zip(zip_get_error(archive));
        zip_discard(archive);
        if (code == ZIP_ER_CANCELLED) {
            throw CancelledError();
        }
        throwZip(code, "written");
    }
    if (zip_source_open(buffer.get()) != 0) {
        throwZip(zip_source_error(buffer.get()), "written");
    }
    std::string bytes;
    std::string chunk(1 << 16, '\0');
    for (;;) {
        const zip_int64_t count = zip_source_read(buffer.get(), chunk.data(), chunk.size());
        if (count < 0) {
            zip_source_close(buffer.get());
            throwZip(zip_source_error(buffer.get()), "written");
        }
        if (count == 0) {
            break;
        }
        bytes.append(chunk.data(), static_cast<std::size_t>(count));
    }
    zip_source_close(buffer.get());
    return bytes;
}

std::filesystem::path extractTo(const ZipArchiveReader& reader, const ZipEntryInfo& entry,
                                const std::filesystem::path& folder)
{
    const std::filesystem::path destination = folder / std::filesystem::path(entry.name);
    FileIO::ensureFolder(destination.parent_path());
    // O_EXCL and O_NOFOLLOW: a repeated name or a planted link never redirects the write.
    orvane::common::detail::FileDescriptor file(
        ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    const auto failure = [&] {
        return Error(std::string(zipErrorDomain), ZIP_ER_WRITE,
                     "The ZIP entry \"" + entry.name + "\" could not be unpacked.");
    };
    if (!file.isOpen()) {
        throw failure();
    }
    reader.extract(entry, [&](std::string_view chunk) {
        while (!chunk.empty()) {
            // A write may take only part of the chunk: if 10,000 of 16,384 bytes go out, the loop
            // offers the remaining 6,384 again.
            const ssize_t written = ::write(file.get(), chunk.data(), chunk.size());
            if (written < 0) {
                throw failure();
            }
            chunk.remove_prefix(static_cast<std::size_t>(written));
        }
    });
    // Some file systems report a failed write only on close, so the result is checked before the
    // path is returned.
    if (file.closeChecked() != 0) {
        throw failure();
    }
    return destination;
}

} // namespace orvane::business::detail
