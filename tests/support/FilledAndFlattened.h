#pragma once

// A one-page form filled and flattened through the PDF layer, for tests that look at what the
// flattened copy shows.

#include "core/pdf/PdfFieldWriter.h"
#include "support/PdfFixtureBuilder.h"

#include <string>
#include <vector>

namespace orvane::test {

// The flattened copy of a one-page form whose fields get the values, in field order.
struct Filled {
    PdfFieldWriteResults results;
    std::string flat;
};

Filled filledAndFlattened(const PdfFixtureBuilder& form, const std::vector<std::string>& values);

} // namespace orvane::test
