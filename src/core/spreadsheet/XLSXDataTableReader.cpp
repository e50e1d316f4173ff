#include "core/spreadsheet/XLSXDataTableReader.h"

#include "core/spreadsheet/LegacyXLSXDataTableReader.h"
#include "core/spreadsheet/XLSXWorkbookReader.h"

namespace orvane::XLSXDataTableReader {

BatchDataTable load(const std::filesystem::path& url)
{
    try {
        return XLSXWorkbookReader::loadDataTable(url);
    } catch (const XLSXWorkbookReader::ArchiveFailure&) {
        return LegacyXLSXDataTableReader::load(url);
    }
}

} // namespace orvane::XLSXDataTableReader
