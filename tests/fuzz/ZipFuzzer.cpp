// One archive read by the system's own ZIP reader, as its readers of outside archives read it:
// with the default limits, and with unsafe names refused and every CRC-32 checked. Every input is
// read whole or refused with an Error within the system-wide limits.

#include "core/common/Error.h"
#include "core/common/Zip.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    const std::string_view archive(reinterpret_cast<const char*>(data), size);
    const Zip::Words words{"OrvaneDesk.FuzzedZip", "ZIP"};
    for (const Zip::Limits& limits :
         {Zip::Limits{}, Zip::Limits{.rejectUnsafeNames = true, .verifyCrc = true}}) {
        try {
            (void)Zip::readAll(archive, words, limits);
        } catch (const Error&) {
            // Damaged and hostile archives are refused with an Error.
        }
    }
    return 0;
}
