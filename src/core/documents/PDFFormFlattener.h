#pragma once

#include "core/pdf/PdfFlattening.h"

#include <functional>
#include <optional>
#include <string>

namespace orvane {

class PdfDocument;

// A flattened copy shows the filled form as its widgets appear but has no interactive fields.
namespace PDFFormFlattener {

// The bytes of a new PDF with every page's widgets drawn into its content, each page keeping its
// own media box and rotation; nothing else of the source (form, outline, information,
// attachments) is carried over. None when the document has no pages, is locked or cannot be
// copied: the caller reports its own message; throws the PDF layer's Error tooLargeToCopy for a
// document holding more than a copy may take. The document is not changed.
std::optional<std::string> flatten(const PdfDocument& document);
// As flatten, with each widget whose value the drawing could not show whole. Throws
// CancelledError once `shouldCancel` answers true.
std::optional<PdfFlattening::PdfFlattened>
flattenReportingProblems(const PdfDocument& document,
                         const std::function<bool()>& shouldCancel = {});

} // namespace PDFFormFlattener
} // namespace orvane
