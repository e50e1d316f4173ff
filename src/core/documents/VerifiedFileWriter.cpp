#include "core/documents/VerifiedFileWriter.h"

#include "core/common/FileIO.h"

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

    FileIO::writeOutput(target, bytes, [&validate](const std::filesystem::path& temporaryFile) {
        validate(FileIO::readFile(temporaryFile));
    });
}

} // namespace orvane::VerifiedFileWriter
