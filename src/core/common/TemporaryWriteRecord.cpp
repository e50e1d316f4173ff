#include "core/common/TemporaryWriteRecord.h"

#include <algorithm>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>

#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/Paths.h"
#include "core/common/detail/FileDescriptor.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t recordSizeLimit = 1024 * 1024;

std::vector<fs::path> parse(const std::string& text)
{
    std::vector<fs::path> folders;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const fs::path folder(text.substr(start, end - start));
        // Only absolute paths are ever written; anything else is not ours to sweep.
        if (folder.is_absolute()) {
            folders.push_back(folder);
        }
        start = end + 1;
    }
    return folders;
}

std::vector<fs::path> readFolders(const fs::path& file)
{
    try {
        return parse(FileIO::readFile(file, recordSizeLimit));
    } catch (const Error&) {
        return {};
    }
}

void writeFolders(const fs::path& file, std::vector<fs::path> folders)
{
    if (folders.size() > TemporaryWriteRecord::folderLimit) {
        folders.erase(folders.begin(), folders.end() - static_cast<std::ptrdiff_t>(
                                                           TemporaryWriteRecord::folderLimit));
    }
    std::string text;
    for (const fs::path& folder : folders) {
        text += folder.string();
        text += '\n';
    }
    FileIO::writeAtomically(file, text, FileIO::privateFileMode);
}

// Holds the lock of the record's folder, so two processes never lose each other's folders by
// rewriting the file at the same time. Without a lock the rewrite still goes on: a folder missed
// then costs less than the write the note precedes.
class FolderLock {
  public:
    explicit FolderLock(const fs::path& folder)
        : m_handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_handle.isOpen()) {
            ::flock(m_handle.get(), LOCK_EX);
        }
    }

  private:
    common::detail::FileDescriptor m_handle;
};

fs::path normalised(const fs::path& folder)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(folder, error);
    return error ? fs::path() : absolute.lexically_normal();
}

} // namespace

TemporaryWriteRecord::TemporaryWriteRecord(fs::path file) : m_file(std::move(file)) {}

fs::path TemporaryWriteRecord::defaultFile(const XdgFolders& folders)
{
    return folders.deskDataFolder() / "write-folders";
}

void TemporaryWriteRecord::note(const fs::path& folder)
{
    fs::path key = normalised(folder);
    if (key.empty() || key.string().find('\n') != std::string::npos) {
        return;
    }
    if (key.filename().empty() && key.has_parent_path() && key != key.root_path()) {
        key = key.parent_path();
    }
    // The record's own folder is always swept; noting it would also re-enter from the record's
    // own rewrite.
    if (key == normalised(m_file.parent_path())) {
        return;
    }
    const std::lock_guard lock(m_lock);
    if (m_noted.contains(key)) {
        return;
    }
    try {
        FileIO::ensureFolder(m_file.parent_path(), FileIO::privateFolderMode);
        const FolderLock folderLock(m_file.parent_path());
        std::vector<fs::path> folders = readFolders(m_file);
        std::erase(folders, key);
        folders.push_back(key);
        writeFolders(m_file, std::move(folders));
        m_noted.insert(key);
    } catch (const Error&) {
        // Tried again at the next write there.
    }
}

std::vector<fs::path> TemporaryWriteRecord::folders() const
{
    return readFolders(m_file);
}

std::size_t TemporaryWriteRecord::removeLeftovers()
{
    const std::lock_guard lock(m_lock);
    std::size_t removed = FileIO::removeLeftTemporaryFiles(m_file.parent_path());
    std::error_code error;
    if (!fs::is_directory(m_file.parent_path(), error)) {
        return removed;
    }
    const FolderLock folderLock(m_file.parent_path());
    const std::vector<fs::path> onFile = readFolders(m_file);
    std::vector<fs::path> kept;
    for (const fs::path& folder : onFile) {
        removed += FileIO::removeLeftTemporaryFiles(folder);
        if (fs::is_directory(folder, error)) {
            kept.push_back(folder);
        } else {
            m_noted.erase(folder);
        }
    }
    if (kept.size() != onFile.size()) {
        try {
            writeFolders(m_file, std::move(kept));
        } catch (const Error&) {
            // The folders that are gone are tried again at the next start.
        }
    }
    return removed;
}

} // namespace orvane
