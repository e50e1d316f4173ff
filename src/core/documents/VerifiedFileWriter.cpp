#include "core/documents/VerifiedFileWriter.h"

#include "core/common/FileIO.h"
#include "core/common/Uuid.h"
#include "core/common/detail/FileErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace orvane::VerifiedFileWriter {

namespace {

namespace fs = std::filesystem;
using detail::fileSaveError;
using detail::folderError;

std::error_code lastSystemError()
{
    return {errno, std::generic_category()};
}

// Removes the temporary file whichever way the write ends; by then the step's own error is what
// matters, so a failed removal is ignored.
class TemporaryFile {
  public:
    explicit TemporaryFile(fs::path path) : m_path(std::move(path)) {}
    ~TemporaryFile()
    {
        std::error_code ignored;
        fs::remove(m_path, ignored);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const fs::path& path() const { return m_path; }

  private:
    fs::path m_path;
};

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    // Reports a failed close: on some file systems that is where a write error shows.
    int release()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

  private:
    int m_fd = -1;
};

// O_EXCL: an existing file at the name is never written through (nor removed afterwards).
int createExclusive(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw fileSaveError(path, lastSystemError());
    }
    return fd;
}

void writeContents(FileDescriptor& fd, const fs::path& path, std::string_view bytes,
                   const fs::path& target)
{
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        if (::fchmod(fd.get(), existing.st_mode & 07777) != 0) {
            throw fileSaveError(path, lastSystemError());
        }
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw fileSaveError(path, lastSystemError());
        }
        written += static_cast<std::size_t>(result);
    }
    if (::fsync(fd.get()) != 0 || fd.release() != 0) {
        throw fileSaveError(path, lastSystemError());
    }
}

} // namespace

void writeAtomically(std::string_view bytes, const fs::path& target, const Validation& validate)
{
    validate(bytes);

    fs::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        throw folderError(folder, error);
    }

    const fs::path temporaryPath =
        folder / ("." + target.filename().string() + "." + Uuid::generate() + ".tmp");
    FileDescriptor fd(createExclusive(temporaryPath));
    const TemporaryFile temporary(temporaryPath);
    writeContents(fd, temporaryPath, bytes, target);
    const std::string readBack = FileIO::readFile(temporary.path());
    validate(readBack);

    // rename(2) within one folder replaces an existing target in one step.
    fs::rename(temporary.path(), target, error);
    if (error) {
        throw fileSaveError(target, error);
    }
}

} // namespace orvane::VerifiedFileWriter
