#pragma once

// Internal to the PDF layer: fonts and text layout for drawing field values. fontconfig picks the
// fonts (every character falls back along a sorted font list until one has a glyph for it),
// HarfBuzz shapes, ICU orders bidirectional text and finds line breaks. Font faces are loaded
// once per process and never change afterwards, so every thread lays text out without a lock.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct hb_face_t hb_face_t;
typedef struct hb_font_t hb_font_t;

namespace orvane::pdf::detail {

// A family list tried in order, then fontconfig's fallback for characters they lack.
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

// One face of a font file, shared read-only by every thread for the life of the process.
class FontFace {
  public:
    FontFace(const std::string& path, unsigned index);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    hb_face_t* face() const { return m_face; }
    hb_font_t* font() const { return m_font; }
    const std::string& path() const { return m_path; }
    unsigned index() const { return m_index; }
    unsigned unitsPerEm() const { return m_unitsPerEm; }
    // Outlines in a CFF table (embedded as OpenType) rather than TrueType glyf.
    bool isCff() const { return m_isCff; }
    // The PostScript name, reduced to characters a PDF name may hold.
    const std::string& postScriptName() const { return m_postScriptName; }
    // In ems.
    double ascent() const { return m_ascent; }
    double descent() const { return m_descent; }
    // xMin yMin xMax yMax in thousandths of an em.
    const std::array<int, 4>& boundingBox() const { return m_boundingBox; }

    bool hasGlyphFor(char32_t character) const;
    // The face's own glyph for the character (before shaping); 0 when it has none.
    std::uint32_t nominalGlyph(char32_t character) const;
    // The glyph's own advance in ems (what a PDF reader takes from the font's widths).
    double advance(std::uint32_t glyph) const;
    // The top and bottom of the glyph's outline above the baseline, in ems (bottom below zero
    // for a descender). Marks and accents on capitals reach above the font's ascent.
    std::pair<double, double> inkExtent(std::uint32_t glyph) const;

  private:
    std::string m_path;
    unsigned m_index = 0;
    hb_face_t* m_face = nullptr;
    hb_font_t* m_font = nullptr;
    unsigned m_unitsPerEm = 1000;
    bool m_isCff = false;
    std::string m_postScriptName;
    double m_ascent = 0.8;
    double m_descent = 0.2;
    std::array<int, 4> m_boundingBox{0, -200, 1000, 800};
    // Per glyph: top and bottom in font units as two 16-bit halves, filled on first use by any
    // thread (the outlines are parsed once).
    unsigned m_glyphCount = 0;
    std::unique_ptr<std::atomic<std::uint32_t>[]> m_inkExtents;
};

// Loads the fonts of the usual families and scripts before the first drawing needs them.
void warmUpTextFonts();

// A glyph as shaped, in ems: its advance and its offset from the pen.
struct ShapedGlyph {
    std::uint32_t id = 0;
    double xAdvance = 0;
    double xOffset = 0;
    double yOffset = 0;
};

// The glyphs that stand for one piece of text, in drawing order.
struct ShapedCluster {
    std::u16string text;
    std::size_t firstGlyph = 0;
    std::size_t glyphCount = 0;
};

// Glyphs of one face, left to right as drawn.
struct ShapedRun {
    const FontFace* face = nullptr;
    bool isRightToLeft = false;
    std::vector<ShapedGlyph> glyphs;
    std::vector<ShapedCluster> clusters;
    double width = 0;
};

struct ShapedLine {
    // Left edge within the layout's wrap width, width, ascent and descent, in ems.
    double x = 0;
    double width = 0;
    double ascent = 0;
    double descent = 0;
    // How far the glyphs' outlines really reach above and below the baseline, in ems.
    double inkAscent = 0;
    double inkDescent = 0;
    std::vector<ShapedRun> runs;
};

// From the baseline of one line to the next one's, in ems: the fonts' descent and ascent, or more
// where the marks of the lower line would reach into the descenders of the upper one.
double lineStep(const ShapedLine& upper, const ShapedLine& lower);

// One laid-out text. Invalid UTF-8 is drawn as U+FFFD; a single line shows line breaks as spaces.
class TextLayout {
  public:
    // A single line unless wrapWidth is given; then lines wrap at words (or anywhere when a word
    // is too long) and alignment is 0 left, 1 centre, 2 right within that width.
    TextLayout(const TextFont& font, std::string_view text,
               std::optional<double> wrapWidth = std::nullopt, int alignment = 0);

    // The logical box in points: x offset of its left edge from the layout origin, width, height.
    // The box holds the lines at the fonts' ascent and descent, and the marks of the first and
    // last lines that reach beyond them.
    double left() const { return m_left * m_size; }
    double width() const { return m_width * m_size; }
    double height() const { return m_height * m_size; }
    // The lines' height from the first line's ascent to the last line's descent (at the fonts'
    // metrics), and where it starts below the top of the logical box.
    double lineBoxHeight() const { return m_lineBoxHeight * m_size; }
    double lineBoxTop() const { return m_lineBoxTop * m_size; }
    // Distance from the top of the logical box to the first baseline.
    double baseline() const { return m_baseline * m_size; }
    // Distance from the top of the logical box to the top and to the bottom of the ink.
    double inkTop() const { return m_inkTop * m_size; }
    double inkBottom() const { return m_inkBottom * m_size; }
    double size() const { return m_size; }
    // The first paragraph reads from right to left (its first strong character is).
    bool isRightToLeft() const { return m_isRightToLeft; }

    // Draws a single-line layout at another font size (a wrapped one would wrap elsewhere).
    void setSingleLineSize(double size);

    const std::vector<ShapedLine>& lines() const { return m_lines; }

    // Appends the characters no installed font has a glyph for, each once.
    void appendUndrawableCharacters(std::u32string& characters) const;

  private:
    std::vector<ShapedLine> m_lines;
    std::u32string m_undrawable;
    double m_size = 12;
    // In ems.
    double m_left = 0;
    double m_width = 0;
    double m_height = 0;
    double m_lineBoxHeight = 0;
    double m_lineBoxTop = 0;
    double m_baseline = 0;
    double m_inkTop = 0;
    double m_inkBottom = 0;
    bool m_isRightToLeft = false;
};

} // namespace orvane::pdf::detail
