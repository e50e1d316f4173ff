#pragma once

// Internal to the PDF layer: drawing new content with cairo and pango into an in-memory PDF and
// importing its pages into a qpdf document as form XObjects. Text goes through pango so that every
// character finds a font (per-glyph fallback through fontconfig); cairo embeds subsets of the
// fonts it used, with ToUnicode maps, so the text stays extractable.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoLayout PangoLayout;

namespace orvane::pdf::detail {

// A pango font: a family list tried in order, then fontconfig's fallback for missing glyphs.
struct TextFont {
    std::string families;
    bool isBold = false;
    bool isItalic = false;
    // Points.
    double size = 12;
};

// The font standing in for a PDF font name (base-14 names and the usual /DA resource names):
// the URW metric twin of the base-14 family, then DejaVu and Noto CJK for other scripts, then
// whatever fontconfig finds (the Noto fonts of Indic, Southeast Asian and other scripts).
TextFont fontForPdfName(std::string_view name, double size);

// Exclusive use of cairo's fonts and pango for as long as it lives; nests on one thread (an inner
// lock on a thread that holds it costs nothing) and must end on the thread that took it.
//
// cairo 1.16's FreeType backend keeps one process-wide cache of at most ten open font faces on
// one FreeType library, and it is not safe across threads: opening an eleventh face closes one
// that another thread is still drawing with, and opens the new face outside the cache's lock.
// Every pango font map ends on those same cairo fonts, so no per-thread font set-up avoids it.
// Every use of cairo text or pango (layout, drawing, surface finish and destroy, the warm-up)
// therefore holds this one lock; the qpdf work around it runs in parallel. Keep it for as long as
// text is drawn through cairo's font cache.
class DrawingLock {
  public:
    DrawingLock();
    ~DrawingLock();
    DrawingLock(const DrawingLock&) = delete;
    DrawingLock& operator=(const DrawingLock&) = delete;
};

// Lays out and draws sample text in every family and script the drawing falls back to, so that
// the fonts are found and loaded before the first real drawing needs them.
void warmUpTextFonts();

// One laid-out text. Invalid UTF-8 is drawn as U+FFFD; a single line shows line breaks as spaces.
class TextLayout {
  public:
    // A single line unless wrapWidth is given; then lines wrap at words (or anywhere when a word
    // is too long) and alignment is 0 left, 1 centre, 2 right within that width.
    TextLayout(const TextFont& font, std::string_view text,
               std::optional<double> wrapWidth = std::nullopt, int alignment = 0);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // The logical box in points: x offset of its left edge from the layout origin, width, height.
    double left() const { return m_left * m_scale; }
    double width() const { return m_width * m_scale; }
    double height() const { return m_height * m_scale; }
    // Distance from the top of the logical box to the first baseline.
    double baseline() const { return m_baseline * m_scale; }

    // Draws a single-line layout at another font size (a wrapped one would wrap elsewhere).
    void setSingleLineSize(double size);

    // Draws the layout so that its logical box's top-left corner lands on (x, top) in cairo's
    // space (y grows downwards).
    void draw(cairo_t* cr, double x, double top) const;

    // Appends the characters no installed font has a glyph for (drawn as boxes), each once.
    void appendUndrawableCharacters(std::u32string& characters) const;

  private:
    DrawingLock m_lock;
    PangoLayout* m_layout = nullptr;
    // Drawn size over the size the text was laid out at; the metrics below are at that size.
    double m_scale = 1;
    double m_left = 0;
    double m_top = 0;
    double m_width = 0;
    double m_height = 0;
    double m_baseline = 0;
};

// a b c d e f, as in a PDF "cm" operator.
using PdfMatrix = std::array<double, 6>;
constexpr PdfMatrix identityMatrix{1, 0, 0, 1, 0, 0};

// A PDF written by cairo into memory, one page per drawing. Each page becomes one form XObject
// with /BBox [0 0 width height]; drawing with the page's cairo context uses points with the origin
// at the top-left corner and y growing downwards. A page holds the drawing lock from beginPage to
// endPage, so text laid out for it on its thread needs no lock of its own.
class PdfDrawingBatch {
  public:
    PdfDrawingBatch();
    ~PdfDrawingBatch();
    PdfDrawingBatch(const PdfDrawingBatch&) = delete;
    PdfDrawingBatch& operator=(const PdfDrawingBatch&) = delete;

    // Starts the next page; sizes below one point are raised to one point. The returned context
    // is valid until endPage().
    cairo_t* beginPage(double width, double height, PdfMatrix matrix = identityMatrix);
    void endPage();
    int pageCount() const { return static_cast<int>(m_pages.size()); }

    // Finishes the drawing and copies each page into the destination as a form XObject with the
    // matrix given at beginPage, in page order. The forms share one resource dictionary (so one
    // copy of each font) unless two pages use one resource name for different objects. Throws
    // std::runtime_error when cairo fails. The drawing lock is held only while cairo finishes the
    // drawing, not while qpdf copies it.
    std::vector<QPDFObjectHandle> importInto(QPDF& destination);

  private:
    struct Page {
        double width = 0;
        double height = 0;
        PdfMatrix matrix = identityMatrix;
    };
    std::string m_bytes;
    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cr = nullptr;
    std::vector<Page> m_pages;
    std::optional<DrawingLock> m_pageLock;
    bool m_isFinished = false;
};

// A number for a content stream: fixed notation, at most four decimals, no trailing zeros.
std::string pdfNumber(double value);
std::string pdfMatrixOperands(const PdfMatrix& m);

} // namespace orvane::pdf::detail
