#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvane {

// The common input table of batch work. A header missing from a row means the record has no
// value for that column, which is not the same as an empty cell.
struct BatchDataTable {
    std::string sourceName;
    std::vector<std::string> headers;
    std::vector<std::map<std::string, std::string>> rows;
    // Complete sentences about what the importer left out or could not read (rows past a
    // reader's limit, formulas without a cached value), in the order found.
    std::vector<std::string> warnings = {};

    std::int64_t rowCount() const { return static_cast<std::int64_t>(rows.size()); }

    bool operator==(const BatchDataTable&) const = default;
};

} // namespace orvane
