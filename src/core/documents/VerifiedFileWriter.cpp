#include "core/documents/VerifiedFileWriter.h"

#include "core/common/FileIO.h"
#include "core/common/Uuid.h"

#include <string>
#include <system_error>

namespace orvane::VerifiedFileWriter {

void writeAtomically(std::string_view bytes, const std::filesystem::path& target,
                     const Validation& validate)
{
    validate(bytes);

    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw FileIO::error(FileIOError::folderFailed, folder, error);
    }

    FileIO::AtomicWrite options;
    // An existing target keeps its permission bits; a new one gets the ordinary mode.
    options.mode = std::nullopt;
    options.temporaryName = "." + target.filename().string() + "." + Uuid::generate() + ".tmp";
    options.verify = [&validate](const std::filesystem::path& temporaryFile) {
        validate(FileIO::readFile(temporaryFile));
    };
    FileIO::writeAtomically(target, bytes, options);
}

} // namespace orvane::VerifiedFileWriter
