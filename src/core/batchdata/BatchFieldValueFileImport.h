#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/batchdata/BatchDataTable.h"
#include "core/batchdata/BatchFieldMapping.h"

namespace orvane {

// A set of one-record field value files read as one table with ready-made mappings.
struct BatchFieldValueFileImport {
    BatchDataTable table;
    std::vector<BatchFieldMapping> mappings;
    // File name (with extension) to the ids it named that match no writable field, in line order.
    std::map<std::string, std::vector<std::string>> unknownFieldIDsBySource;
    std::int64_t noteCount = 0;

    bool operator==(const BatchFieldValueFileImport&) const = default;
};

} // namespace orvane
