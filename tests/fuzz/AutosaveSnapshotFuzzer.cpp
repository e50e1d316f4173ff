// One autosave snapshot file read by the store that restores a form's work: it never fails, a
// file it cannot decode gives no snapshot. Anything escaping the read is a finding.

#include "core/documents/FormFileAccessAdapter.h"
#include "core/workspace/FormAutosaveStore.h"
#include "support/InMemoryProfileValueStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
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

std::filesystem::path storageFolder()
{
    std::string folder = (std::filesystem::temp_directory_path() / "autosave-fuzz-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::abort();
    }
    createdFolder = folder;
    std::atexit(removeCreatedFolder);
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    static const auto secrets = [] {
        auto store = std::make_shared<test::InMemoryProfileValueStore>();
        // A value the file may name as held by the keyring.
        store->items[{"0D5E0C4B-3F0A-4E7B-9B8E-2C6F1A7D9E11", "ssn"}] = "123-45-6789";
        return store;
    }();
    static const FormAutosaveStore store(storageFolder(),
                                         std::make_shared<DefaultFormFileAccessAdapter>(), secrets);
    const std::filesystem::path source = "/fuzz/Fuzzed.pdf";
    std::ofstream(store.snapshotURL(source), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    (void)store.readSnapshot(source);
    return 0;
}
