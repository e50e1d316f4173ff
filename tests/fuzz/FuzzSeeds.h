#pragma once

#include <string>
#include <utility>
#include <vector>

// The first inputs of the fuzz targets over the readers of archives and stored files.
namespace orvane::fuzz {

using SeedFiles = std::vector<std::pair<std::string, std::string>>;

SeedFiles xlsxSeeds();
SeedFiles docxSeeds();
SeedFiles zipSeeds();
SeedFiles profilesFileSeeds();
SeedFiles autosaveSnapshotSeeds();
SeedFiles mappingTemplatesSeeds();

} // namespace orvane::fuzz
