#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

class PdfDocument;

namespace detail {

// The form id of a document found without a file name, as the scanner and the display-name
// enhancer ask for it.
std::optional<std::string> identifyForm(const PdfDocument& document);

// The text of a page as the page-text layer reads it; none for a missing page or a page without
// text.
std::optional<std::string> pageText(const PdfDocument& document, std::int64_t pageIndex);

} // namespace detail

} // namespace orvane
