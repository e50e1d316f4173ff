#pragma once

// Internal to VisualFormEngine: the text lines of one page, recognised from a rendering of the
// page or, when recognition finds nothing, taken from the PDF's own text.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/pdf/PdfPageGeometry.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "core/pdf/PdfTextExtractor.h"
#include "core/visualfields/VisualTextObservation.h"
#include "core/visualfields/VisualTextRecognizer.h"

namespace orvane::VisualFormEngine::detail {

// Reads the pages of one document for one detection run. Not safe to share between threads.
class PageTextReader {
  public:
    // Pixels per point of the rendering that recognition reads.
    static constexpr double recognitionScale = 3;
    // A larger page is rendered at a smaller scale rather than not at all.
    static constexpr double maximumRecognitionPixels = 16'000'000;

    // recognizer nullptr: the PDF's own text only.
    PageTextReader(const PdfDocument& document, VisualTextRecognizer* recognizer);
    ~PageTextReader();
    PageTextReader(const PageTextReader&) = delete;
    PageTextReader& operator=(const PageTextReader&) = delete;

    // The first of these that finds text: the three recognition attempts on one rendering, then
    // the PDF's text lines (confidence 0.75). A page that cannot be rendered yields nothing.
    std::vector<VisualTextObservation> observations(int pageIndex, const PdfPageGeometry& geometry);
    std::vector<VisualTextObservation> selectableTextObservations(int pageIndex);

    static double renderScale(const PdfPageGeometry& geometry);

    // The rendering that the last recognition read; nullptr when it read none.
    const PdfRasterImage* rendering() const { return m_image ? &*m_image : nullptr; }

  private:
    const PdfDocument& m_document;
    VisualTextRecognizer* m_recognizer = nullptr;
    std::optional<PdfPageRasterizer> m_rasterizer;
    std::optional<PdfRasterImage> m_image;
    std::optional<PdfTextExtractor> m_text;
};

// Whether the inside of a page rectangle is painted rather than paper: the middle grey of the
// rendering there is darker than paper, so text written on it does not count.
bool isPaintedArea(const Rect& pageRect, const PdfRasterImage& image,
                   const PdfPageGeometry& geometry);

// Recognised lines placed in page space; lines lower than minimumHeightShare of the image height
// are left out.
std::vector<VisualTextObservation>
recognizedObservations(std::span<const VisualRecognizedLine> lines, const PdfRasterImage& image,
                       const PdfPageGeometry& geometry, std::int64_t pageIndex,
                       double minimumHeightShare);

} // namespace orvane::VisualFormEngine::detail
