#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/common/Geometry.h"
#include "core/pdf/PdfDrawingProblem.h"
#include "core/visualfields/VisualFieldDetectionResult.h"
#include "core/visualfields/VisualFieldQualityReport.h"
#include "core/visualfields/VisualFormField.h"
#include "core/visualfields/VisualTextObservation.h"

namespace orvane {
class PdfDocument;
class VisualTextRecognizer;
} // namespace orvane

namespace orvane::VisualFormEngine {

// Each page's media box in page points, by page index.
using PageBoundsByIndex = std::map<std::int64_t, Rect>;
using ShouldCancel = std::function<bool()>;
using OnProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// The page limit every caller of detection passes.
constexpr std::int64_t detectionPageLimit = 8;

// The lowest quality score with which a detected field survives detection, and with which a
// confirmed field may go into a reusable layout.
constexpr std::int64_t minimumAutoDetectedFieldScore = 85;

// "visual_<page>_<label slug>_<x>_<y>" with the rectangle's smallest x and y rounded as "%.0f"
// does. Not unique: equal labels whose origins round alike give equal ids.
std::string stableID(std::string_view label, std::int64_t pageIndex, const Rect& bounds);

// A confirmed user-made field with confidence 1. The bounds are kept as passed (callers clamp them
// to the page); a blank label is shown as "Visual Field" but the id is made from it unchanged.
VisualFormField manualField(std::string_view label, std::int64_t pageIndex, const Rect& bounds);

// Automatic detection over the first maxPages pages (negative counts as 0): each page's text
// lines (the PDF's own text where the page has it, else recognised from a rendering), fields on
// drawn lines, boxes and runs of underscores that have a label and fields beside labels, merged, in
// reading order, each scoring at least minimumAutoDetectedFieldScore. Never throws: damaged pages
// yield nothing. Runs on the calling thread over its own copies of the document's pages; the
// document must not be used by another thread meanwhile (pass a PdfDocument::copy()). Checks
// shouldCancel before each page and then returns what the pages read so far give; reports
// onProgress(pages done, pages to read) after each page.
VisualFieldDetectionResult detectFields(const PdfDocument& document, std::int64_t maxPages,
                                        const ShouldCancel& shouldCancel = {},
                                        const OnProgress& onProgress = {});
// The same with a recogniser of the caller's (nullptr: the PDF's own text only). The recogniser
// is used by this call alone.
VisualFieldDetectionResult detectFields(const PdfDocument& document, std::int64_t maxPages,
                                        VisualTextRecognizer* recognizer,
                                        const ShouldCancel& shouldCancel = {},
                                        const OnProgress& onProgress = {});

// The media box of every page, for scoring and calibrating fields; pages whose boxes cannot be
// read are left out. Empty for a locked document.
PageBoundsByIndex pageBoundsByIndex(const PdfDocument& document);

// The label pass alone: one field beside, below or inside each line that reads as a label, in
// reading order, after the quality gate. A page missing from pageBoundsByIndex is estimated from
// its text.
std::vector<VisualFormField> detectFields(std::span<const VisualTextObservation> observations,
                                          const PageBoundsByIndex& pageBoundsByIndex);

// One report per field, in field order. A page missing from the map is taken as US Letter.
std::vector<VisualFieldQualityReport>
qualityReports(std::span<const VisualFormField> fields,
               std::span<const VisualTextObservation> observations,
               const PageBoundsByIndex& pageBoundsByIndex);

// Moves each field beside the label line of its page that best matches its label (a moved field
// comes back unconfirmed); fields without a match come back unchanged. Same length and order.
std::vector<VisualFormField> calibrateFields(std::span<const VisualFormField> fields,
                                             std::span<const VisualTextObservation> observations,
                                             const PageBoundsByIndex& pageBoundsByIndex);

// A flattened copy of the document with each field's value (when it is not blank) drawn as one
// line of near-black text inside its rectangle, on top of the page. Every page keeps its media
// box; fields of pages the document lacks are left out. nullopt when the document has no pages,
// is locked or cannot be written. Never throws and never writes a file.
std::optional<std::string> exportOverlayPDF(const PdfDocument& document,
                                            std::span<const VisualFormField> fields);

// The export above with the number of fields it drew, for a sentence that counts them.
struct OverlayExport {
    std::string bytes;
    std::int64_t drawnFields = 0;
    // Each field (by its index in the fields given, in that order) whose value has characters no
    // installed font has, left blank in the PDF: the characters, each once, in the order met.
    std::vector<std::pair<std::size_t, std::u32string>> undrawable;
    // The form's own widgets the flattening drew from their values (a pre-filled value without
    // an appearance) and could not show whole, as PdfFlattened gives them.
    std::vector<PdfDrawingProblem> drawingProblems;
};
// Unlike exportOverlayPDF, throws the PDF layer's Error tooLargeToCopy for a document holding
// more than a copy may take, so that the caller can say so.
std::optional<OverlayExport> renderOverlay(const PdfDocument& document,
                                           std::span<const VisualFormField> fields);

} // namespace orvane::VisualFormEngine
