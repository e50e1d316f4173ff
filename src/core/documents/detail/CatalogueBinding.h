#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/documents/PDFFormField.h"
#include "core/semantics/CuratedFormSemanticsCatalog.h"

namespace orvane {
class PdfDocument;
}

namespace orvane::documents::detail {

// The scan with its form id and catalogue given (an empty catalogue = no curated bindings). The
// display names come from the enhancer's own identification of the document.
std::vector<PDFFormField> scanWithCatalogue(const PdfDocument& document,
                                            const std::optional<std::string>& formID,
                                            const CuratedFormSemanticsCatalog& catalogue);

// Binds every field whose name the template lists exactly once (a name listed twice binds no
// field); other fields stay as they are.
std::vector<PDFFormField> bindTemplate(std::vector<PDFFormField> fields,
                                       const CuratedFormSemanticTemplate& curatedTemplate);

} // namespace orvane::documents::detail
