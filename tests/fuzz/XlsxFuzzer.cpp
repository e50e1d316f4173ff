// One file read as a batch import reads an XLSX workbook: the workbook reader (every sheet, then
// the first sheet as a data table) and the fallback reader it hands damaged archives to. Every
// input is read or refused with an Error within the spreadsheet limits.

#include "core/common/Error.h"
#include "core/spreadsheet/LegacyXLSXDataTableReader.h"
#include "core/spreadsheet/XLSXWorkbookReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

template <typename Read> void readAs(Read read)
{
    try {
        (void)read();
    } catch (const orvane::Error&) {
        // Refused with a sentence, as the import shows it.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    readAs([&] { return XLSXWorkbookReader::read(bytes, "Fuzzed.xlsx"); });
    readAs([&] { return XLSXWorkbookReader::loadDataTable(bytes, "Fuzzed.xlsx"); });
    readAs([&] { return LegacyXLSXDataTableReader::load(bytes, "Fuzzed.xlsx"); });
    return 0;
}
