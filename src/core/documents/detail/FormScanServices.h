#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/documents/PDFFormField.h"

namespace orvane {

class PdfDocument;

namespace detail {

// The form id of a document found without a file name, as the scanner and the display-name
// enhancer ask for it.
std::optional<std::string> identifyForm(const PdfDocument& document);

// Binds the fields to the curated catalogue's template for the form: the template whose identity
// fits the document, or, when allowed, the form's template without that test. Fields stay as they
// are when there is no template.
std::vector<PDFFormField> bindCuratedSemantics(std::vector<PDFFormField> fields,
                                               const PdfDocument& document,
                                               const std::optional<std::string>& formID,
                                               bool allowUnverifiedCuratedMapping);

// The text of a page as the page-text layer reads it; none for a missing page or a page without
// text.
std::optional<std::string> pageText(const PdfDocument& document, std::int64_t pageIndex);

} // namespace detail

} // namespace orvane
