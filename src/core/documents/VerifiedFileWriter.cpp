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

    FileIO::writeOutput(target, bytes, [&](const std::filesystem::path& temporaryFile) {
        // The validation judged these very bytes already: a file that reads back equal needs no
        // second judgement (for a PDF, a second full parse); one that differs is judged as read.
        const std::string written = FileIO::readFile(temporaryFile);
        if (written != bytes) {
            validate(written);
        }
    });
}

} // namespace orvane::VerifiedFileWriter
