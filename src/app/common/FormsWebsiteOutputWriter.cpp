#include "app/common/FormsWebsiteOutputWriter.h"

#include <sys/stat.h>

#include "core/common/FileIO.h"

namespace orvane::app {

FormsWebsiteOutputWriter& FormsWebsiteOutputWriter::shared()
{
    static FormsWebsiteOutputWriter instance;
    return instance;
}

void FormsWebsiteOutputWriter::write(std::string_view bytes,
                                     const std::filesystem::path& destination,
                                     FormOutputOperation /*operation*/) const
{
    mode_t mode = FileIO::ordinaryFileMode;
    struct stat existing {};
    if (::stat(destination.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 0777;
    }
    FileIO::writeAtomically(destination, bytes, mode);
}

} // namespace orvane::app
