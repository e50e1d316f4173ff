// One profiles file decoded as the profile store decodes it: every profile, or an Error.

#include "core/common/Error.h"
#include "core/profiles/ProfilesFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        (void)orvane::ProfilesFile::decode(
            std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const orvane::Error&) {
        // The whole file or nothing: refused with a sentence.
    }
    return 0;
}
