#pragma once

#include <filesystem>
#include <string_view>

namespace orvane::app::BusinessWizardOutputFile {

inline constexpr std::string_view generatedFormsName = "Generated-Forms.zip";
inline constexpr std::string_view recoveredDataName = "Recovered-Data.zip";

// A path in `folder` where nothing (file, folder or link) exists yet: the preferred name, else
// "<base> (2).<extension>" up to 10000, else "<base>-<UUID>.<extension>" untested. A name without
// an extension keeps the full stop ("Report (2).").
std::filesystem::path availableOutputURL(const std::filesystem::path& folder,
                                         std::string_view preferredName);

} // namespace orvane::app::BusinessWizardOutputFile
