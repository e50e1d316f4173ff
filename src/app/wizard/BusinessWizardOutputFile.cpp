/*
 * Finds a free path for a package in a folder, looking each name up on disk and counting upward
 * from 2 when the preferred one is in use.
 */
#include "app/wizard/BusinessWizardOutputFile.h"

#include <string>
#include <system_error>

#include "core/common/Uuid.h"

namespace orvane::app::BusinessWizardOutputFile {

namespace {

bool taken(const std::filesystem::path& path)
{
    // With the error_code overload a failed lookup does not throw; its type is then not not_found,
    // so a path that cannot be examined counts as taken.
    std::error_code error;
    // A dangling link counts as taken too: writing through it would leave the folder.
    return std::filesystem::symlink_status(path, error).type() !=
           std::filesystem::file_type::not_found;
}

} // namespace

std::filesystem::path availableOutputURL(const std::filesystem::path& folder,
                                         std::string_view preferredName)
{
    const std::filesystem::path candidate = folder / std::string(preferredName);
    if (!taken(candidate)) {
        return candidate;
    }
    const std::string name(preferredName);
    const std::size_t dot = name.rfind('.');
    // A full stop at the very start belongs to the base, so ".zip" has no extension, while
    // "a.b.zip" splits into "a.b" and "zip".
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string base = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot + 1) : std::string();
    for (int number = 2; number <= 10'000; ++number) {
        const std::filesystem::path numbered =
            folder / (base + " (" + std::to_string(number) + ")." + extension);
        if (!taken(numbered)) {
            return numbered;
        }
    }
    return folder / (base + "-" + Uuid::generate() + "." + extension);
}

} // namespace orvane::app::BusinessWizardOutputFile
