#include "core/spreadsheet/XLSXDataTableReader.h"

#include "core/spreadsheet/LegacyXLSXDataTableReader.h"
#include "core/spreadsheet/XLSXWorkbookReader.h"

namespace orvane::XLSXDataTableReader {

BatchDataTable load(const std::filesystem::path& url)
{
    // Read once: the fallback works on the bytes the workbook reader failed on.
    const std::string bytes = XLSXWorkbookReader::workbookBytes(url);
    const std::string sourceName = url.filename().string();
    try {
        return XLSXWorkbookReader::loadDataTable(bytes, sourceName);
    } catch (const XLSXWorkbookReader::ArchiveFailure&) {
        return LegacyXLSXDataTableReader::load(bytes, sourceName);
    }
}

} // namespace orvane::XLSXDataTableReader
