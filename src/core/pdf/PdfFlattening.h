#pragma once

#include "core/pdf/PdfDrawingProblem.h"
#include "core/pdf/PdfOverlayText.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

class PdfDocument;

// Copies a document's pages into a new PDF with everything a viewer shows drawn into the page
// content: each visible annotation's normal appearance, and for a text, choice, check box or
// radio widget without one, an appearance drawn from its value. The copy has no interactive form,
// no annotations, no outline, no document information and no attachments; every page keeps its
// media box, crop box and rotation. The document itself is not changed.
namespace PdfFlattening {

// The bytes of the new PDF (deterministic for the same document and texts), with the overlay
// texts drawn last on their pages. nullopt when the document has no pages or is locked. Throws
// Error cannotSerialize when the document's objects cannot be copied or written.
std::optional<std::string> flatten(const PdfDocument& document,
                                   std::span<const PdfOverlayText> overlay = {});

struct PdfFlattened {
    std::string bytes;
    // Each widget drawn from its value (it had no appearance) whose value is not shown whole, in
    // page and annotation order, addressed in the document flattened.
    std::vector<PdfDrawingProblem> drawingProblems;
    // Each overlay text with characters no installed font has (the page shows a blank gap where
    // each stands), by its index in the overlay given, in that order; the characters each once,
    // in the order met.
    std::vector<std::pair<std::size_t, std::u32string>> overlayUndrawable;
};

// As flatten, and what the drawing of widgets without appearances and of the overlay texts could
// not show. `shouldCancel` is asked between pages and steps; once it answers true the copy is
// dropped and CancelledError thrown.
std::optional<PdfFlattened>
flattenReportingProblems(const PdfDocument& document, std::span<const PdfOverlayText> overlay = {},
                         const std::function<bool()>& shouldCancel = {});

} // namespace PdfFlattening
} // namespace orvane
