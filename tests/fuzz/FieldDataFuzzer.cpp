// One file read as each of the four field-data formats an import takes (FDF, XFDF, CSV, JSON):
// every reader refuses what it cannot read with an Error, within bounded time and memory.

#include "core/common/Error.h"
#include "core/exchange/detail/FieldDataReaders.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

template <typename Read> void readAs(Read read)
{
    try {
        (void)read();
    } catch (const orvane::Error&) {
        // Refused with a sentence, as an import shows it.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane::exchange::detail;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    readAs([&] { return parseFDF(bytes); });
    readAs([&] { return parseXFDF(bytes); });
    readAs([&] { return parseCSV(bytes); });
    readAs([&] { return parseJSON(bytes); });
    return 0;
}
