#pragma once

// Internal to the PDF layer: drawing new content straight into form XObjects. Shapes become path
// operators; text laid out by TextLayout becomes text operators on composite fonts, one embedded
// subset per font face and drawing batch. Nothing here holds a lock: a batch belongs to one
// thread and the fonts it reads are shared read-only.

#include "core/pdf/detail/fonts/PdfFontEmbedding.h"
#include "core/pdf/detail/shaping/TextShaping.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::pdf::detail {

// a b c d e f, as in a PDF "cm" operator.
using PdfMatrix = std::array<double, 6>;
constexpr PdfMatrix identityMatrix{1, 0, 0, 1, 0, 0};

class PdfDrawingBatch;

// Draws on one page of a batch in points, with the origin at the top-left corner and y growing
// downwards. One colour serves for filling, stroking and text.
class PdfCanvas {
  public:
    void setColor(double red, double green, double blue);
    void setLineWidth(double width);
    // Dash and gap lengths for later strokes; none for solid lines.
    void setDash(const std::vector<double>& lengths);
    void fillRectangle(double x, double y, double width, double height);
    void strokeRectangle(double x, double y, double width, double height);
    void strokeLine(double x0, double y0, double x1, double y1);
    // Clips everything drawn afterwards on this page to the rectangle.
    void clipRectangle(double x, double y, double width, double height);
    // Draws the layout so that its logical box's top-left corner lands on (x, top).
    void drawText(const TextLayout& layout, double x, double top);

  private:
    friend class PdfDrawingBatch;
    PdfCanvas(PdfDrawingBatch& batch, double height) : m_batch(batch), m_height(height) {}

    class RunWriter;
    void drawRun(const ShapedRun& run, double size, double x, double baseline);
    std::string point(double x, double y) const;

    PdfDrawingBatch& m_batch;
    double m_height = 0;
    // Glyphs drawn as outlines, written after the text object of their line.
    std::string m_outlines;
};

// Drawings collected as pages, each becoming one form XObject with /BBox [0 0 width height].
class PdfDrawingBatch {
  public:
    PdfDrawingBatch() = default;
    PdfDrawingBatch(const PdfDrawingBatch&) = delete;
    PdfDrawingBatch& operator=(const PdfDrawingBatch&) = delete;

    // Starts the next page; sizes below one point are raised to one point. The canvas is valid
    // until endPage().
    PdfCanvas beginPage(double width, double height, PdfMatrix matrix = identityMatrix);
    void endPage();
    int pageCount() const { return static_cast<int>(m_pages.size()); }

    // Embeds the fonts and writes each page into the destination as a form XObject with the
    // matrix given at beginPage, in page order. The forms share one resource dictionary, so one
    // copy of each font. Throws std::runtime_error when a font cannot be embedded.
    std::vector<QPDFObjectHandle> importInto(QPDF& destination);

    // After importInto: the glyphs used per font slot, the fonts embedded for them (font /F1 is
    // slot 0) and the resource dictionary the forms share.
    const std::vector<FontUse>& fontUses() const { return m_fonts; }
    const std::vector<EmbeddedFont>& embeddedFonts() const { return m_embedded; }
    QPDFObjectHandle resources() const { return m_resources; }

  private:
    friend class PdfCanvas;

    // Content operators, or glyphs of one font (indices into the slot's written glyphs and
    // texts), written as codes once the fonts are subset.
    struct Piece {
        std::string text;
        int font = -1;
        std::vector<std::uint32_t> glyphs;
    };
    struct Page {
        double width = 0;
        double height = 0;
        PdfMatrix matrix = identityMatrix;
        std::vector<Piece> content;
    };

    std::string& operators();
    // The font slot of a face (fonts are named /F1, /F2 … in the order of first use).
    int fontSlot(const FontFace* face);
    // Whether the glyph of a CFF face was already drawn for another text: its subset then shows
    // the glyph by a copy, or, should the table not take copies, by the other text's code, so
    // the cluster also carries its replacement text.
    bool standsForOtherText(int slot, std::uint32_t glyph, const std::u16string& text) const;
    void appendGlyph(int slot, std::uint32_t glyph, const std::u16string& text);

    std::vector<Page> m_pages;
    std::vector<FontUse> m_fonts;
    // Per slot: the glyphs with texts in the order first written (pieces hold their indices),
    // and each glyph's first text.
    std::vector<std::vector<GlyphText>> m_written;
    std::vector<std::map<GlyphText, std::uint32_t>> m_writtenIndex;
    std::vector<std::map<std::uint32_t, std::u16string>> m_firstTexts;
    std::vector<EmbeddedFont> m_embedded;
    QPDFObjectHandle m_resources;
    std::map<const FontFace*, int> m_fontSlots;
    bool m_isOpen = false;
    bool m_usesReplacementText = false;
};

// A number for a content stream: fixed notation, at most four decimals, no trailing zeros.
std::string pdfNumber(double value);
std::string pdfMatrixOperands(const PdfMatrix& m);

} // namespace orvane::pdf::detail
