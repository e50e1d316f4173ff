// One mapping templates file read by the store that offers saved mappings again: it never fails,
// a file it cannot decode gives no templates. Anything escaping the read is a finding.

#include "core/batch/BatchMappingTemplateStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

// Removed when the run ends, with what the last input left in it.
std::filesystem::path createdFolder;

void removeCreatedFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(createdFolder, ignored);
}

std::filesystem::path storageFile()
{
    std::string folder = (std::filesystem::temp_directory_path() / "mappings-fuzz-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::abort();
    }
    createdFolder = folder;
    std::atexit(removeCreatedFolder);
    return std::filesystem::path(folder) / "templates.json";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const orvane::BatchMappingTemplateStore store(storageFile());
    std::ofstream(store.storageURL(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    (void)store.loadTemplates();
    return 0;
}
