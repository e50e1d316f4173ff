/*
 * Builds the form, writes values[i] to index i on page 0, then flattens that same document.
 */
#include "support/FilledAndFlattened.h"

#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFlattening.h"

namespace orvane::test {

Filled filledAndFlattened(const PdfFixtureBuilder& form, const std::vector<std::string>& values)
{
    auto document = PdfDocument::fromBytes(form.build());
    std::vector<PdfWidgetValue> writes;
    for (std::size_t i = 0; i < values.size(); ++i) {
        writes.push_back({0, static_cast<int>(i), values[i]});
    }
    Filled filled;
    filled.results = PdfFieldWriter::writeValues(document, writes);
    // An empty `flat` means flattening gave no result; `results` still tells how the writes went.
    filled.flat = PdfFlattening::flatten(document).value_or("");
    return filled;
}

} // namespace orvane::test
