#pragma once

// Internal to VisualFormEngine: the text lines of one page, recognised from a rendering of the
// page or, when recognition finds nothing, taken from the PDF's own text.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/pdf/PdfPageGeometry.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "core/pdf/PdfTextExtractor.h"
#include "core/visualfields/VisualTextObservation.h"
#include "core/visualfields/VisualTextRecognizer.h"
#include "core/visualfields/detail/FieldGeometry.h"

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

    // The page's own text where it has a readable text layer (the recogniser is not run there,
    // so no word of the layer is read again, unless the page is a picture with a few words of
    // text, whose other lines are recognised); else one recognition of a rendering, with one
    // fallback over the inked part of a page the first could not read, and nothing for a blank
    // page. A page that cannot be rendered yields nothing.
    std::vector<VisualTextObservation> observations(int pageIndex, const PdfPageGeometry& geometry);
    std::vector<VisualTextObservation> selectableTextObservations(int pageIndex);

    // The PDF's own text lines of a page, read once per page.
    const std::vector<VisualTextObservation>& ownText(int pageIndex);

    static double renderScale(const PdfPageGeometry& geometry);

    // The rendering that the last recognition read; nullptr when it read none.
    const PdfRasterImage* rendering() const { return m_image ? &*m_image : nullptr; }

  private:
    std::vector<VisualTextObservation> recognized(int pageIndex, const PdfPageGeometry& geometry);

    const PdfDocument& m_document;
    VisualTextRecognizer* m_recognizer = nullptr;
    std::optional<PdfPageRasterizer> m_rasterizer;
    std::optional<PdfRasterImage> m_image;
    int m_ownTextPage = -1;
    std::vector<VisualTextObservation> m_ownText;
};

// The page's own text lines (confidence 0.75) as the passes read them: a right-to-left phrase
// whole and in the order it is read (pageText, the page's text as the reader lays it out, tells
// whether the lines come as shown), and each run of underscores, which marks a blank, apart from
// the words around it.
std::vector<VisualTextObservation> textLayerObservations(std::span<const PdfTextLine> lines,
                                                         std::string_view pageText,
                                                         std::int64_t pageIndex);
// A line given as shown, left to right, in the order it is read.
std::string logicalOrder(std::string_view visual);
// Whether text has letters and hardly any characters a font without a Unicode map gives.
bool isReadableText(std::span<const VisualTextObservation> lines);
// Whether a page with a text layer is rather a picture of printed matter with a few words of
// text on it (a stamped scan): the layer has few letters and the rendering much ink outside them.
bool isPictureWithFewWords(std::span<const VisualTextObservation> ownText,
                           const PdfRasterImage& image, const PdfPageGeometry& geometry);
// The box around a rendering's ink (pixels darker than mid grey), in pixels; nullopt for a page
// with hardly any.
std::optional<Rect> inkedArea(const PdfRasterImage& image);

// Whether the inside of a page rectangle is painted rather than paper: the middle grey of the
// rendering there is darker than the paper's grey level (white unless told), so text written on
// it does not count.
bool isPaintedArea(const Rect& pageRect, const PdfRasterImage& image,
                   const PdfPageGeometry& geometry, int paper = 255);
// A field turned back onto a skewed image as a whole lifts one top corner over the text just
// above its blank (a box's name written inside its top): its top comes down under that text, by
// less than half its height.
Rect clearedOfTextAbove(const Rect& field, std::span<const VisualTextObservation> observations);
// The paper's grey level around a page rectangle: the level that only a tenth of the pixels
// around it pass.
int paperAround(const Rect& pageRect, const PdfRasterImage& image, const PdfPageGeometry& geometry);

// The small turn of a page image that stands it straight, in page space. A rectangle is moved
// with its centre and keeps its size: on the image, a field turned with its blank.
class PageTurn {
  public:
    PageTurn() = default;
    PageTurn(const PdfPageGeometry& geometry, const PdfRasterImage& image, double radians);

    Rect straightened(const Rect& pageRect) const;
    Rect unstraightened(const Rect& pageRect) const;

  private:
    Point turned(Point pagePoint, double radians) const;
    Rect turned(const Rect& pageRect, double radians) const;

    PdfPageGeometry m_geometry;
    double m_scale = 1;
    Point m_centre;
    double m_radians = 0;
};

// The rules printed on a page that has no drawn lines (a scan, a photo), found in its rendering:
// the rendering is thresholded by neighbourhood and turned straight when it is skewed, and its
// long thin strokes are taken as lines, given as collectVectorLines gives drawn ones but in the
// straightened page (turn takes rectangles there and back).
struct PrintedLines {
    VectorLines lines;
    PageTurn turn;
};
PrintedLines printedLines(const PdfRasterImage& image, const PdfPageGeometry& geometry,
                          const Rect& pageBounds);

// Recognised lines placed in page space; lines lower than minimumHeightShare of the image height
// are left out.
std::vector<VisualTextObservation>
recognizedObservations(std::span<const VisualRecognizedLine> lines, const PdfRasterImage& image,
                       const PdfPageGeometry& geometry, std::int64_t pageIndex,
                       double minimumHeightShare);

} // namespace orvane::VisualFormEngine::detail
