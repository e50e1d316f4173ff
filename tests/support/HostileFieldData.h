#pragma once

// Small field-data files (FDF, XFDF, CSV, JSON) that make a reader keep far more than their size,
// or that would take a reader minutes, each with what a bounded reader must answer.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

enum class FieldDataFormat { fdf, xfdf, csv, json };

struct HostileFieldData {
    std::string name;
    FieldDataFormat format = FieldDataFormat::fdf;
    std::string bytes;
    // The reader's refusal of the shape built at scale 1; none where the file reads (and costs
    // little).
    std::optional<std::string> refusal;
};

// `scale` divides the repeat counts: 1 builds each shape as it was found (files up to 50 MB);
// the fuzz seeds take a larger one, which keeps the shapes under a megabyte.
std::vector<HostileFieldData> hostileFieldData(std::size_t scale = 1);

// The file name extension of the format, with its dot.
std::string extensionOf(FieldDataFormat format);

} // namespace orvane::test
