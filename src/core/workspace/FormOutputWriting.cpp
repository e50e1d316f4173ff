/*
 * Maps export kinds to their names and field-data formats, and supplies the plain disk versions of
 * writing an output and reading it back, both through FileIO.
 */
#include "core/workspace/FormOutputWriting.h"

#include "core/common/FileIO.h"

namespace orvane {

namespace FormOutputOperations {

std::string_view rawValue(FormOutputOperation operation)
{
    return EnumCoding::rawValue(rawValues, operation);
}

std::optional<std::string_view> fieldDataFormatIdentifier(FormOutputOperation operation)
{
    switch (operation) {
    case FormOutputOperation::fdf:
        return "fdf";
    case FormOutputOperation::xfdf:
        return "xfdf";
    case FormOutputOperation::fieldDataCSV:
        return "csv";
    case FormOutputOperation::fieldDataJSON:
        return "json";
    // A kind added to the enumeration also lands here and gets no identifier until it has its own
    // case.
    default:
        return std::nullopt;
    }
}

} // namespace FormOutputOperations

std::string FormOutputWriting::readBack(const std::filesystem::path& destination) const
{
    return FileIO::readFile(destination);
}

// The operation is left unnamed because the kind changes nothing here; a failure in FileIO passes
// straight to the caller.
void DirectFormOutputWriter::write(std::string_view bytes, const std::filesystem::path& destination,
                                   FormOutputOperation) const
{
    FileIO::writeOutput(destination, bytes);
}

} // namespace orvane
