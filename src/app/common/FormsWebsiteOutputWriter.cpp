/*
 * Passes the bytes to FileIO::writeOutput whatever the operation is, so that function alone
 * decides how a file is replaced; one instance serves the process.
 */
#include "app/common/FormsWebsiteOutputWriter.h"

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
    FileIO::writeOutput(destination, bytes);
}

} // namespace orvane::app
