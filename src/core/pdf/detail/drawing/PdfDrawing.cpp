#include "core/pdf/detail/drawing/PdfDrawing.h"

#include "core/pdf/detail/PdfCompression.h"
#include "core/pdf/detail/PdfObjects.h"

#include <hb.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <stdexcept>

namespace orvane::pdf::detail {

namespace {

// Numbers written as the content streams write them (qpdf's own conversion goes through a stream).
QPDFObjectHandle numberArray(std::span<const double> values)
{
    std::vector<QPDFObjectHandle> items;
    items.reserve(values.size());
    for (const double value : values) {
        items.push_back(QPDFObjectHandle::newReal(pdfNumber(value)));
    }
    return QPDFObjectHandle::newArray(items);
}

// A text string as PDF writes one in UTF-16: <FEFF…>. poppler puts the characters of a
// right-to-left replacement text back into logical order itself, as it does with the glyphs
// around it, so a right-to-left cluster's text is given in drawing order (characters reversed).
std::string utf16String(const std::u16string& text, bool isRightToLeft)
{
    std::u16string ordered = text;
    if (isRightToLeft) {
        std::reverse(ordered.begin(), ordered.end());
        // Surrogate pairs stay in their order.
        for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
            if (ordered[i] >= 0xDC00 && ordered[i] <= 0xDFFF && ordered[i + 1] >= 0xD800 &&
                ordered[i + 1] <= 0xDBFF) {
                std::swap(ordered[i], ordered[i + 1]);
                ++i;
            }
        }
    }
    std::string out = "<FEFF";
    for (const char16_t c : ordered) {
        appendHex4(out, c);
    }
    return out + ">";
}

// The cluster's characters, one character (one or two UTF-16 units) each.
std::vector<std::u16string> charactersOf(const std::u16string& text)
{
    std::vector<std::u16string> characters;
    for (std::size_t i = 0; i < text.size();) {
        const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size();
        characters.push_back(text.substr(i, pair ? 2 : 1));
        i += pair ? 2 : 1;
    }
    return characters;
}

bool holdsNonspacingMark(const icu::UnicodeString& text)
{
    for (std::int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        if (u_charType(text.char32At(i)) == U_NON_SPACING_MARK) {
            return true;
        }
    }
    return false;
}

// pdf.js takes a glyph whose text holds a nonspacing mark for a glyph of no width, and reads a
// word break before the next text it finds placed past it. A glyph that draws a letter with its
// marks (a composed letter of another face) therefore stands for the composed character where
// Unicode has one.
std::u16string composedIfMarksGo(const std::u16string& text)
{
    const icu::UnicodeString original(false, text.data(), static_cast<std::int32_t>(text.size()));
    if (!holdsNonspacingMark(original)) {
        return text;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        return text;
    }
    const icu::UnicodeString composed = nfc->normalize(original, status);
    if (U_FAILURE(status) || holdsNonspacingMark(composed)) {
        return text;
    }
    return {composed.getBuffer(), composed.getBuffer() + composed.length()};
}

char32_t scalarOf(const std::u16string& c)
{
    return c.size() == 2 ? 0x10000 + ((static_cast<char32_t>(c[0]) - 0xD800) << 10) +
                               (static_cast<char32_t>(c[1]) - 0xDC00)
                         : c[0];
}

// What each glyph of a cluster drawn left to right stands for in the font's map, and the order
// the glyphs are written in. A glyph that is a character's own glyph is anchored at it, the other
// glyphs at the characters left, in order. The glyphs are written as drawn, bases on the baseline
// before marks off it (readers place a replacement text where its first glyph sits, and take text
// written backwards for a new word). Along that order, each glyph anchored past the one before
// stands for the characters from its anchor up to the next one's, so the map reads the cluster's
// text whichever glyphs several clusters share; a glyph out of that order (a consonant drawn
// after its vowel sign) or without a character of its own (a vowel drawn in two parts) stands for
// nothing, and its cluster is drawn as outlines with one glyph carrying the text.
struct ClusterTexts {
    std::vector<std::u16string> texts;
    // Every glyph, in the order written.
    std::vector<std::size_t> order;
};

ClusterTexts clusterTexts(const ShapedRun& run, const ShapedCluster& cluster)
{
    const auto characters = charactersOf(cluster.text);
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    const std::size_t count = cluster.glyphCount;
    std::vector<std::size_t> anchor(count, none);
    std::vector<bool> taken(characters.size(), false);
    for (std::size_t g = 0; g < count; ++g) {
        const std::uint32_t id = run.glyphs[cluster.firstGlyph + g].id;
        for (std::size_t k = 0; k < characters.size() && id != 0; ++k) {
            if (!taken[k] && run.face->nominalGlyph(scalarOf(characters[k])) == id) {
                anchor[g] = k;
                taken[k] = true;
                break;
            }
        }
    }
    std::size_t nextCharacter = 0;
    for (std::size_t g = 0; g < count; ++g) {
        if (anchor[g] != none) {
            continue;
        }
        while (nextCharacter < characters.size() && taken[nextCharacter]) {
            ++nextCharacter;
        }
        if (nextCharacter < characters.size()) {
            anchor[g] = nextCharacter;
            taken[nextCharacter] = true;
        }
    }
    ClusterTexts result;
    result.texts.resize(count);
    for (std::size_t g = 0; g < count; ++g) {
        result.order.push_back(g);
    }
    std::stable_sort(result.order.begin(), result.order.end(), [&](std::size_t a, std::size_t b) {
        const bool aOff = run.glyphs[cluster.firstGlyph + a].yOffset != 0;
        const bool bOff = run.glyphs[cluster.firstGlyph + b].yOffset != 0;
        return !aOff && bOff;
    });
    // The glyphs that carry text, in the order their texts are read.
    std::vector<std::size_t> carriers;
    for (const std::size_t g : result.order) {
        if (anchor[g] != none && (carriers.empty() || anchor[g] > anchor[carriers.back()])) {
            carriers.push_back(g);
        }
    }
    for (std::size_t i = 0; i < carriers.size(); ++i) {
        const std::size_t from = i == 0 ? 0 : anchor[carriers[i]];
        const std::size_t to =
            i + 1 < carriers.size() ? anchor[carriers[i + 1]] : characters.size();
        for (std::size_t k = from; k < to; ++k) {
            result.texts[carriers[i]] += characters[k];
        }
    }
    return result;
}

// A cluster of several glyphs drawn right to left, which its caller writes marks first, in the
// order drawn, and its base (the widest glyph, first in `order`) last: every glyph stands for its
// own character where it is that character's glyph, and the base for the characters left.
ClusterTexts rightToLeftTexts(const ShapedRun& run, const ShapedCluster& cluster)
{
    const auto characters = charactersOf(cluster.text);
    ClusterTexts result;
    result.texts.resize(cluster.glyphCount);
    std::size_t base = 0;
    for (std::size_t g = 0; g < cluster.glyphCount; ++g) {
        if (run.glyphs[cluster.firstGlyph + g].xAdvance >
            run.glyphs[cluster.firstGlyph + base].xAdvance) {
            base = g;
        }
    }
    std::vector<bool> taken(characters.size(), false);
    for (std::size_t g = 0; g < cluster.glyphCount; ++g) {
        const std::uint32_t id = run.glyphs[cluster.firstGlyph + g].id;
        for (std::size_t k = 0; k < characters.size() && g != base && id != 0; ++k) {
            if (!taken[k] && run.face->nominalGlyph(scalarOf(characters[k])) == id) {
                result.texts[g] = characters[k];
                taken[k] = true;
                break;
            }
        }
    }
    for (std::size_t k = 0; k < characters.size(); ++k) {
        if (!taken[k]) {
            result.texts[base] += characters[k];
        }
    }
    result.order.push_back(base);
    return result;
}

// A glyph's outline as a filled path, its origin at (x, y) in PDF space.
struct OutlineSink {
    std::string* out;
    double x;
    double y;
    double scale;
    void point(double px, double py) const
    {
        *out += pdfNumber(x + px * scale) + " " + pdfNumber(y + py * scale) + " ";
    }
};

hb_draw_funcs_t* outlineFunctions()
{
    static hb_draw_funcs_t* const functions = [] {
        hb_draw_funcs_t* f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(
            f,
            [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
                const auto& sink = *static_cast<OutlineSink*>(data);
                sink.point(x, y);
                *sink.out += "m\n";
            },
            nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(
            f,
            [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
                const auto& sink = *static_cast<OutlineSink*>(data);
                sink.point(x, y);
                *sink.out += "l\n";
            },
            nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(
            f,
            [](hb_draw_funcs_t*, void* data, hb_draw_state_t* state, float cx, float cy, float x,
               float y, void*) {
                const auto& sink = *static_cast<OutlineSink*>(data);
                sink.point(state->current_x + 2.0 / 3.0 * (cx - state->current_x),
                           state->current_y + 2.0 / 3.0 * (cy - state->current_y));
                sink.point(x + 2.0 / 3.0 * (cx - x), y + 2.0 / 3.0 * (cy - y));
                sink.point(x, y);
                *sink.out += "c\n";
            },
            nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(
            f,
            [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x,
               float c2y, float x, float y, void*) {
                const auto& sink = *static_cast<OutlineSink*>(data);
                sink.point(c1x, c1y);
                sink.point(c2x, c2y);
                sink.point(x, y);
                *sink.out += "c\n";
            },
            nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(
            f,
            [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
                *static_cast<OutlineSink*>(data)->out += "h\n";
            },
            nullptr, nullptr);
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    return functions;
}

void appendOutline(std::string& out, const FontFace& face, std::uint32_t glyph, double x, double y,
                   double size)
{
    std::string path;
    OutlineSink sink{&path, x, y, size / face.unitsPerEm()};
    hb_font_get_glyph_shape(face.font(), glyph, outlineFunctions(), &sink);
    if (!path.empty()) {
        out += path + "f\n";
    }
}

std::string rectangle(double x, double y, double width, double height)
{
    return pdfNumber(x) + " " + pdfNumber(y) + " " + pdfNumber(width) + " " + pdfNumber(height) +
           " re";
}

} // namespace

void PdfCanvas::setColor(double red, double green, double blue)
{
    const std::string rgb = pdfNumber(std::clamp(red, 0.0, 1.0)) + " " +
                            pdfNumber(std::clamp(green, 0.0, 1.0)) + " " +
                            pdfNumber(std::clamp(blue, 0.0, 1.0));
    m_batch.operators() += rgb + " rg " + rgb + " RG\n";
}

void PdfCanvas::setLineWidth(double width)
{
    m_batch.operators() += pdfNumber(std::max(0.0, width)) + " w\n";
}

void PdfCanvas::setDash(const std::vector<double>& lengths)
{
    std::string operands;
    for (const double length : lengths) {
        operands += (operands.empty() ? "" : " ") + pdfNumber(length);
    }
    m_batch.operators() += "[" + operands + "] 0 d\n";
}

std::string PdfCanvas::point(double x, double y) const
{
    return pdfNumber(x) + " " + pdfNumber(m_height - y);
}

void PdfCanvas::fillRectangle(double x, double y, double width, double height)
{
    m_batch.operators() += rectangle(x, m_height - y - height, width, height) + " f\n";
}

void PdfCanvas::strokeRectangle(double x, double y, double width, double height)
{
    m_batch.operators() += rectangle(x, m_height - y - height, width, height) + " S\n";
}

void PdfCanvas::strokeLine(double x0, double y0, double x1, double y1)
{
    m_batch.operators() += point(x0, y0) + " m " + point(x1, y1) + " l S\n";
}

void PdfCanvas::clipRectangle(double x, double y, double width, double height)
{
    m_batch.operators() += rectangle(x, m_height - y - height, width, height) + " W n\n";
}

void PdfCanvas::drawText(const TextLayout& layout, double x, double top)
{
    const double size = layout.size();
    double baseline = top + layout.baseline();
    const ShapedLine* previous = nullptr;
    for (const auto& line : layout.lines()) {
        if (previous != nullptr) {
            baseline += lineStep(*previous, line) * size;
        }
        previous = &line;
        double pen = x - layout.left() + line.x * size;
        if (!line.runs.empty()) {
            m_batch.operators() += "BT\n";
            for (const auto& run : line.runs) {
                drawRun(run, size, pen, baseline);
                pen += run.width * size;
            }
            m_batch.operators() += "ET\n" + m_outlines;
            m_outlines.clear();
        }
    }
}

// Writes one run's glyphs into TJ arrays: a glyph off the text position that the widths give
// moves it with a number in the array (same baseline) or a new text matrix.
class PdfCanvas::RunWriter {
  public:
    RunWriter(PdfCanvas& canvas, const ShapedRun& run, double size)
        : m_canvas(canvas), m_batch(canvas.m_batch), m_run(run), m_size(size),
          m_slot(m_batch.fontSlot(run.face))
    {
        m_batch.operators() += "/F" + std::to_string(m_slot + 1) + " " + pdfNumber(size) + " Tf\n";
    }

    void drawCluster(const ShapedCluster& cluster, double& pen, double baseline);

    void closeArray()
    {
        if (m_isInArray) {
            m_batch.operators() += "] TJ\n";
            m_isInArray = false;
        }
    }

  private:
    // Writes a glyph at (gx, gy) whose code stands for the text and advances by `advance`.
    void write(std::uint32_t id, double gx, double gy, const std::u16string& text, double advance);
    // Writes glyph `g` of the cluster at its place, standing for its share of the text.
    void emit(const ShapedCluster& cluster, std::size_t g)
    {
        const std::uint32_t id = m_run.glyphs[cluster.firstGlyph + g].id;
        write(id, m_places[g].first, m_places[g].second, m_texts.texts[g],
              pdfGlyphWidth(*m_run.face, id) * m_size);
    }
    void openSpan(const std::u16string& text)
    {
        closeArray();
        m_batch.operators() +=
            "/Span << /ActualText " + utf16String(text, m_run.isRightToLeft) + " >> BDC\n";
        m_batch.m_usesReplacementText = true;
    }
    void closeSpan()
    {
        closeArray();
        m_batch.operators() += "EMC\n";
    }
    void drawSilentCluster(const ShapedCluster& cluster, double pen, double baseline);
    void drawRightToLeftSpan(const ShapedCluster& cluster);

    PdfCanvas& m_canvas;
    PdfDrawingBatch& m_batch;
    const ShapedRun& m_run;
    double m_size = 0;
    int m_slot = 0;
    bool m_isInArray = false;
    bool m_hasPosition = false;
    double m_textX = 0;
    double m_textY = 0;
    // Where each glyph of the current cluster goes, and the text each stands for.
    std::vector<std::pair<double, double>> m_places;
    ClusterTexts m_texts;
};

void PdfCanvas::RunWriter::write(std::uint32_t id, double gx, double gy, const std::u16string& text,
                                 double advance)
{
    if (!m_hasPosition || std::fabs(gy - m_textY) > 0.0001 || std::fabs(gx - m_textX) > m_size) {
        closeArray();
        m_batch.operators() += "1 0 0 1 " + pdfNumber(gx) + " " + pdfNumber(gy) + " Tm [";
        m_isInArray = true;
        m_hasPosition = true;
        m_textX = gx;
        m_textY = gy;
        // After a replacement text's span the text position carries on: a new text matrix there
        // would read as a word break to readers that compare matrices.
    } else if (!m_isInArray) {
        m_batch.operators() += "[";
        m_isInArray = true;
    }
    if (std::fabs(gx - m_textX) > 0.001) {
        m_batch.operators() += pdfNumber(-(gx - m_textX) * 1000 / m_size);
        m_textX = gx;
    }
    m_batch.appendGlyph(m_slot, id, text);
    m_textX += advance;
}

void PdfCanvas::RunWriter::drawCluster(const ShapedCluster& cluster, double& pen, double baseline)
{
    // Each glyph stands in the font's map for its share of the cluster's text (a glyph standing
    // for different texts in different clusters gets a code per text), so readers of the map
    // alone read the cluster's text. A cluster of several glyphs or characters is also marked
    // with its replacement text, for readers that place text by position.
    const bool isOneCharacter =
        cluster.text.size() == 1 ||
        (cluster.text.size() == 2 && cluster.text[0] >= 0xD800 && cluster.text[0] <= 0xDBFF);
    const bool isRightToLeftSpan = m_run.isRightToLeft && cluster.glyphCount > 1;
    m_texts = isRightToLeftSpan ? rightToLeftTexts(m_run, cluster) : clusterTexts(m_run, cluster);
    for (auto& text : m_texts.texts) {
        text = composedIfMarksGo(text);
    }
    bool isPlain = cluster.glyphCount == 1 && isOneCharacter;
    for (const std::size_t g : m_texts.order) {
        if (m_batch.standsForOtherText(m_slot, m_run.glyphs[cluster.firstGlyph + g].id,
                                       m_texts.texts[g])) {
            isPlain = false;
        }
    }
    m_places.clear();
    for (std::size_t g = 0; g < cluster.glyphCount; ++g) {
        const ShapedGlyph& glyph = m_run.glyphs[cluster.firstGlyph + g];
        m_places.emplace_back(pen + glyph.xOffset * m_size,
                              m_canvas.m_height - baseline + glyph.yOffset * m_size);
        pen += glyph.xAdvance * m_size;
    }
    const bool hasSilentGlyph =
        cluster.text.empty() ||
        std::any_of(m_texts.texts.begin(), m_texts.texts.end(),
                    [](const std::u16string& text) { return text.empty(); });
    if (hasSilentGlyph) {
        drawSilentCluster(cluster, pen, baseline);
    } else if (isPlain) {
        for (std::size_t g = 0; g < cluster.glyphCount; ++g) {
            emit(cluster, g);
        }
    } else if (isRightToLeftSpan) {
        drawRightToLeftSpan(cluster);
    } else {
        openSpan(cluster.text);
        for (const std::size_t g : m_texts.order) {
            emit(cluster, g);
        }
        closeSpan();
    }
}

// A glyph that stands for nothing would need an empty or missing map entry, which readers show as
// a control character or U+FFFD. Such a cluster is drawn as outlines, and its text is carried by
// one invisible glyph stretched over the cluster, so that readers place the text where the
// cluster is drawn. `pen` is where the cluster ends.
void PdfCanvas::RunWriter::drawSilentCluster(const ShapedCluster& cluster, double pen,
                                             double baseline)
{
    double clusterWidth = 0;
    std::size_t carrier = 0;
    for (std::size_t g = 0; g < cluster.glyphCount; ++g) {
        const ShapedGlyph& glyph = m_run.glyphs[cluster.firstGlyph + g];
        appendOutline(m_canvas.m_outlines, *m_run.face, glyph.id, m_places[g].first,
                      m_places[g].second, m_size);
        clusterWidth += glyph.xAdvance * m_size;
        if (pdfGlyphWidth(*m_run.face, glyph.id) >
            pdfGlyphWidth(*m_run.face, m_run.glyphs[cluster.firstGlyph + carrier].id)) {
            carrier = g;
        }
    }
    const std::uint32_t id = m_run.glyphs[cluster.firstGlyph + carrier].id;
    const double natural = pdfGlyphWidth(*m_run.face, id) * m_size;
    if (!cluster.text.empty() && natural > 0 && clusterWidth > 0) {
        openSpan(cluster.text);
        m_batch.operators() += "3 Tr " + pdfNumber(clusterWidth / natural * 100) + " Tz\n";
        write(id, pen - clusterWidth, m_canvas.m_height - baseline, cluster.text, clusterWidth);
        closeArray();
        m_batch.operators() += "0 Tr 100 Tz\n";
        closeSpan();
    }
}

// Right to left, readers of the map read a base and its marks written marks first; poppler reads
// the replacement text where its span lies, which must hold the base alone (on the baseline, as
// wide as the cluster): the marks' own span says nothing.
void PdfCanvas::RunWriter::drawRightToLeftSpan(const ShapedCluster& cluster)
{
    const std::size_t base = m_texts.order.front();
    openSpan({});
    for (std::size_t g = 0; g < cluster.glyphCount; ++g) {
        if (g != base) {
            emit(cluster, g);
        }
    }
    closeSpan();
    openSpan(cluster.text);
    emit(cluster, base);
    closeSpan();
}

void PdfCanvas::drawRun(const ShapedRun& run, double size, double x, double baseline)
{
    RunWriter writer(*this, run, size);
    double pen = x;
    for (const auto& cluster : run.clusters) {
        writer.drawCluster(cluster, pen, baseline);
    }
    writer.closeArray();
}

PdfCanvas PdfDrawingBatch::beginPage(double width, double height, PdfMatrix matrix)
{
    if (m_isOpen) {
        throw std::logic_error("drawing page already open");
    }
    const double w = std::isfinite(width) ? std::max(1.0, width) : 1.0;
    const double h = std::isfinite(height) ? std::max(1.0, height) : 1.0;
    m_pages.push_back({w, h, matrix, {}});
    m_isOpen = true;
    return PdfCanvas(*this, h);
}

void PdfDrawingBatch::endPage()
{
    m_isOpen = false;
}

std::string& PdfDrawingBatch::operators()
{
    auto& content = m_pages.back().content;
    if (content.empty() || content.back().font >= 0) {
        content.emplace_back();
    }
    return content.back().text;
}

int PdfDrawingBatch::fontSlot(const FontFace* face)
{
    const auto [found, isNew] = m_fontSlots.emplace(face, static_cast<int>(m_fonts.size()));
    if (isNew) {
        m_fonts.push_back({face, {}});
        m_written.emplace_back();
        m_writtenIndex.emplace_back();
        m_firstTexts.emplace_back();
    }
    return found->second;
}

bool PdfDrawingBatch::standsForOtherText(int slot, std::uint32_t glyph,
                                         const std::u16string& text) const
{
    const auto s = static_cast<std::size_t>(slot);
    if (!m_fonts[s].face->isCff()) {
        return false;
    }
    const auto found = m_firstTexts[s].find(glyph);
    return found != m_firstTexts[s].end() && found->second != text;
}

void PdfDrawingBatch::appendGlyph(int slot, std::uint32_t glyph, const std::u16string& text)
{
    const auto s = static_cast<std::size_t>(slot);
    GlyphText key{glyph, text};
    const auto [found, isNew] =
        m_writtenIndex[s].emplace(key, static_cast<std::uint32_t>(m_written[s].size()));
    if (isNew) {
        m_written[s].push_back(key);
        m_fonts[s].glyphs.insert(key);
        m_firstTexts[s].emplace(glyph, text);
    }
    auto& content = m_pages.back().content;
    if (content.empty() || content.back().font != slot) {
        content.push_back({{}, slot, {}});
    }
    content.back().glyphs.push_back(found->second);
}

std::vector<QPDFObjectHandle> PdfDrawingBatch::importInto(QPDF& destination)
{
    m_isOpen = false;
    if (m_pages.empty()) {
        return {};
    }
    // Replacement texts came with PDF 1.5, OpenType font files with 1.6.
    const bool hasOpenType = std::any_of(m_fonts.begin(), m_fonts.end(),
                                         [](const FontUse& use) { return use.face->isCff(); });
    if (hasOpenType || m_usesReplacementText) {
        requirePdfVersion(destination, hasOpenType ? "1.6" : "1.5");
    }
    std::vector<EmbeddedFont>& fonts = m_embedded;
    fonts.clear();
    fonts.reserve(m_fonts.size());
    auto fontDictionary = QPDFObjectHandle::newDictionary();
    for (std::size_t i = 0; i < m_fonts.size(); ++i) {
        fonts.push_back(embedFont(destination, m_fonts[i]));
        fontDictionary.replaceKey("/F" + std::to_string(i + 1), fonts.back().font);
    }
    auto resources = QPDFObjectHandle::newDictionary();
    if (!m_fonts.empty()) {
        resources.replaceKey("/Font", fontDictionary);
    }
    resources = destination.makeIndirectObject(resources);
    m_resources = resources;

    std::vector<QPDFObjectHandle> forms;
    forms.reserve(m_pages.size());
    for (const auto& page : m_pages) {
        std::string content;
        for (const auto& piece : page.content) {
            if (piece.font < 0) {
                content += piece.text;
                continue;
            }
            const auto slot = static_cast<std::size_t>(piece.font);
            const auto& codes = fonts[slot].codes;
            content += '<';
            for (const std::uint32_t index : piece.glyphs) {
                appendHex4(content, codes.at(m_written[slot][index]));
            }
            content += '>';
        }
        auto form = newCompressedStream(destination, content);
        auto dict = form.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        dict.replaceKey("/BBox", numberArray(std::array<double, 4>{0, 0, page.width, page.height}));
        if (page.matrix != identityMatrix) {
            dict.replaceKey("/Matrix", numberArray(page.matrix));
        }
        dict.replaceKey("/Resources", resources);
        forms.push_back(form);
    }
    return forms;
}

std::string pdfNumber(double value)
{
    if (!std::isfinite(value)) {
        return "0";
    }
    if (std::fabs(value) < 0.00005) {
        return "0";
    }
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    if (ec != std::errc()) {
        return "0";
    }
    std::string text(buffer, end);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') {
            text.pop_back();
        }
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    return text;
}

std::string pdfMatrixOperands(const PdfMatrix& m)
{
    std::string out;
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (i > 0) {
            out += ' ';
        }
        out += pdfNumber(m[i]);
    }
    return out;
}

} // namespace orvane::pdf::detail
