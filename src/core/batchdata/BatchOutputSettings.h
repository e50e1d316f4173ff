#pragma once

#include <cstddef>

#include "core/common/Json.h"

namespace orvane {

// The output switches of one generation run.
struct BatchOutputSettings {
    bool flattenOutput = false;
    bool includeIndividualPDFs = false;
    bool includeMergedPDF = false;
    bool includeReports = false;
    bool includeZipPackage = false;
    // How many records are filled at once; 0 uses every core. A property of this run on this
    // machine, so it is neither saved nor read with the switches.
    std::size_t maximumWorkers = 0;

    bool operator==(const BatchOutputSettings&) const = default;
};

void to_json(Json& json, const BatchOutputSettings& settings);
// All five keys are required: there is no default for a missing switch. Throws orvane::Error
// (decoding).
void from_json(const Json& json, BatchOutputSettings& settings);

} // namespace orvane
