// One file opened as a Word form: its archive, its main part and the places to fill found in it.
// Every input is loaded or refused with an Error within the archive's bounds.

#include "core/common/Error.h"
#include "core/docx/DocxFormEngine.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    try {
        const auto form = DocxFormEngine::load(
            std::string_view(reinterpret_cast<const char*>(data), size), "/fuzz/Fuzzed.docx");
        (void)DocxFormEngine::suggestProfileMappings(form, form.fields);
    } catch (const Error&) {
        // Damaged archives and documents without a main part are refused with an Error.
    }
    return 0;
}
