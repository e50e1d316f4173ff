#include "core/pdf/detail/PdfDrawing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <stdexcept>

#include <zlib.h>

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

void appendHex4(std::string& out, std::uint32_t value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += digits[(value >> shift) & 0xF];
    }
}

// A text string as PDF writes one in UTF-16: <FEFF…>. Readers put the characters of right-to-left
// text back into logical order themselves, including those of a replacement text, so a
// right-to-left cluster's text is given in drawing order (its characters reversed).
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
    double lineTop = top;
    for (const auto& line : layout.lines()) {
        const double baseline = lineTop + line.ascent * size;
        double pen = x - layout.left() + line.x * size;
        if (!line.runs.empty()) {
            m_batch.operators() += "BT\n";
            for (const auto& run : line.runs) {
                drawRun(run, size, pen, baseline);
                pen += run.width * size;
            }
            m_batch.operators() += "ET\n";
        }
        lineTop += (line.ascent + line.descent) * size;
    }
}

void PdfCanvas::drawRun(const ShapedRun& run, double size, double x, double baseline)
{
    const int slot = m_batch.fontSlot(run.face);
    m_batch.operators() += "/F" + std::to_string(slot + 1) + " " + pdfNumber(size) + " Tf\n";
    // Glyphs go into TJ arrays; a glyph off the text position that the widths give moves it
    // with a number in the array (same baseline) or a new text matrix.
    bool isInArray = false;
    double textX = 0;
    double textY = 0;
    auto closeArray = [&] {
        if (isInArray) {
            m_batch.operators() += "] TJ\n";
            isInArray = false;
        }
    };
    double pen = x;
    for (const auto& cluster : run.clusters) {
        // One glyph for one character goes through the font's ToUnicode map; anything else (a
        // ligature, a syllable of several glyphs, a glyph already standing for other text) is
        // marked with its replacement text.
        const bool isOneCharacter =
            cluster.text.size() == 1 ||
            (cluster.text.size() == 2 && cluster.text[0] >= 0xD800 && cluster.text[0] <= 0xDBFF);
        const bool isPlain =
            cluster.glyphCount == 1 && isOneCharacter &&
            m_batch.claimGlyph(slot, run.glyphs[cluster.firstGlyph].id, cluster.text);
        if (!isPlain && !cluster.text.empty()) {
            closeArray();
            m_batch.operators() += "/Span << /ActualText " +
                                   utf16String(cluster.text, run.isRightToLeft) + " >> BDC\n";
        }
        for (std::size_t g = 0; g < cluster.glyphCount; ++g) {
            const ShapedGlyph& glyph = run.glyphs[cluster.firstGlyph + g];
            const double gx = pen + glyph.xOffset * size;
            const double gy = m_height - baseline + glyph.yOffset * size;
            if (!isInArray || std::fabs(gy - textY) > 0.0001) {
                closeArray();
                m_batch.operators() += "1 0 0 1 " + pdfNumber(gx) + " " + pdfNumber(gy) + " Tm [";
                isInArray = true;
                textX = gx;
                textY = gy;
            } else if (std::fabs(gx - textX) > 0.001) {
                m_batch.operators() += pdfNumber(-(gx - textX) * 1000 / size);
                textX = gx;
            }
            m_batch.appendGlyph(slot, glyph.id);
            textX += pdfGlyphWidth(*run.face, glyph.id) * size;
            pen += glyph.xAdvance * size;
        }
        if (!isPlain && !cluster.text.empty()) {
            closeArray();
            m_batch.operators() += "EMC\n";
        }
    }
    closeArray();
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
    }
    return found->second;
}

bool PdfDrawingBatch::claimGlyph(int slot, std::uint32_t glyph, const std::u16string& text)
{
    auto& glyphs = m_fonts[static_cast<std::size_t>(slot)].glyphs;
    auto [found, isNew] = glyphs.emplace(glyph, text);
    if (!isNew && found->second.empty()) {
        found->second = text;
        return true;
    }
    return isNew || found->second == text;
}

void PdfDrawingBatch::appendGlyph(int slot, std::uint32_t glyph)
{
    m_fonts[static_cast<std::size_t>(slot)].glyphs.emplace(glyph, std::u16string());
    auto& content = m_pages.back().content;
    if (content.empty() || content.back().font != slot) {
        content.push_back({{}, slot, {}});
    }
    content.back().glyphs.push_back(glyph);
}

std::vector<QPDFObjectHandle> PdfDrawingBatch::importInto(QPDF& destination)
{
    m_isOpen = false;
    if (m_pages.empty()) {
        return {};
    }
    std::vector<EmbeddedFont> fonts;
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

    std::vector<QPDFObjectHandle> forms;
    forms.reserve(m_pages.size());
    for (const auto& page : m_pages) {
        std::string content;
        for (const auto& piece : page.content) {
            if (piece.font < 0) {
                content += piece.text;
                continue;
            }
            const auto& codes = fonts[static_cast<std::size_t>(piece.font)].codes;
            content += '<';
            for (const std::uint32_t glyph : piece.glyphs) {
                appendHex4(content, codes.at(glyph));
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

std::string flateCompressed(std::string_view data)
{
    constexpr int smallestWindowBits = 9;
    constexpr int largestWindowBits = 15;
    int windowBits = smallestWindowBits;
    while (windowBits < largestWindowBits && (std::size_t{1} << windowBits) < data.size()) {
        ++windowBits;
    }
    // The hash table and symbol buffer shrink with the window; zlib's default is 8.
    const int memoryLevel = std::clamp(windowBits - 6, 1, 8);
    z_stream zip{};
    if (deflateInit2(&zip, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, memoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("stream compression failed");
    }
    std::string compressed(deflateBound(&zip, static_cast<uLong>(data.size())), '\0');
    zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zip.avail_in = static_cast<uInt>(data.size());
    zip.next_out = reinterpret_cast<Bytef*>(compressed.data());
    zip.avail_out = static_cast<uInt>(compressed.size());
    const int result = deflate(&zip, Z_FINISH);
    const auto written = zip.total_out;
    deflateEnd(&zip);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("stream compression failed");
    }
    compressed.resize(written);
    return compressed;
}

QPDFObjectHandle newCompressedStream(QPDF& destination, std::string_view data)
{
    const std::string compressed = flateCompressed(data);
    auto stream = QPDFObjectHandle::newStream(&destination);
    stream.replaceStreamData(compressed, QPDFObjectHandle::newName("/FlateDecode"),
                             QPDFObjectHandle::newNull());
    return stream;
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
