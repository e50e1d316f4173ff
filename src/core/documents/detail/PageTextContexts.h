#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "core/documents/PDFFieldContextExtractor.h"
#include "core/documents/PDFFormField.h"
#include "core/pdf/PdfTextExtractor.h"

namespace orvane::documents::detail {

// The page-text context rules over any source of page text (none for a missing page or a page
// without text).
std::map<std::string, PDFFieldContext>
pageTextContexts(const std::function<std::optional<std::string>(std::int64_t pageIndex)>& pageText,
                 std::span<const PDFFormField> fields, std::int64_t maxCharactersPerPage);

// The line of page text that labels `field` (PDFFieldContext::printedLabel) among the text lines
// of its page.
std::string printedLabel(std::span<const PdfTextLine> lines, const PDFFormField& field);

// What is printed on the row of `field` just before it (PDFFieldContext::printedRow).
std::string printedRow(std::span<const PdfTextLine> lines,
                       std::span<const PDFFormField* const> pageFields, const PDFFormField& field);

// The section heading of `field` (PDFFieldContext::section) among the text lines of its page and
// the boxes of that page.
std::string sectionHeading(std::span<const PdfTextLine> lines,
                           std::span<const PDFFormField* const> pageFields,
                           const PDFFormField& field);

} // namespace orvane::documents::detail
