#include "core/pdf/detail/PdfDrawing.h"

#include "core/pdf/detail/PdfCompression.h"
#include "core/pdf/detail/PdfObjects.h"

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

// The text of each glyph of a cluster drawn one glyph per character in reading order (a base
// with its marks): a glyph that is its character's own glyph stands for that character, the one
// glyph left (the base in a joining form) for the character left. Empty for anything else (a
// ligature, a syllable drawn in another order), which needs a replacement text.
std::vector<std::u16string> glyphTexts(const ShapedRun& run, const ShapedCluster& cluster)
{
    std::vector<std::u16string> characters;
    for (std::size_t i = 0; i < cluster.text.size();) {
        const bool pair =
            cluster.text[i] >= 0xD800 && cluster.text[i] <= 0xDBFF && i + 1 < cluster.text.size();
        characters.push_back(cluster.text.substr(i, pair ? 2 : 1));
        i += pair ? 2 : 1;
    }
    if (characters.size() != cluster.glyphCount || characters.size() < 2) {
        return {};
    }
    auto scalar = [](const std::u16string& c) -> char32_t {
        return c.size() == 2 ? 0x10000 + ((static_cast<char32_t>(c[0]) - 0xD800) << 10) +
                                   (static_cast<char32_t>(c[1]) - 0xDC00)
                             : c[0];
    };
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::size_t> characterOf(cluster.glyphCount, none);
    std::vector<bool> taken(characters.size(), false);
    for (std::size_t g = 0; g < cluster.glyphCount; ++g) {
        const std::uint32_t id = run.glyphs[cluster.firstGlyph + g].id;
        for (std::size_t k = 0; k < characters.size(); ++k) {
            if (!taken[k] && id != 0 && run.face->nominalGlyph(scalar(characters[k])) == id) {
                characterOf[g] = k;
                taken[k] = true;
                break;
            }
        }
    }
    const auto leftGlyphs = std::count(characterOf.begin(), characterOf.end(), none);
    if (leftGlyphs > 1) {
        return {};
    }
    if (leftGlyphs == 1) {
        const auto left =
            static_cast<std::size_t>(std::find(taken.begin(), taken.end(), false) - taken.begin());
        *std::find(characterOf.begin(), characterOf.end(), none) = left;
    }
    // Glyphs follow the reading order: forwards, or backwards in right-to-left text.
    for (std::size_t g = 1; g < characterOf.size(); ++g) {
        const bool inOrder = run.isRightToLeft ? characterOf[g] < characterOf[g - 1]
                                               : characterOf[g] > characterOf[g - 1];
        if (!inOrder) {
            return {};
        }
    }
    std::vector<std::u16string> texts;
    for (const std::size_t k : characterOf) {
        texts.push_back(characters[k]);
    }
    return texts;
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
            baseline += (previous->descent + line.ascent) * size;
        }
        previous = &line;
        double pen = x - layout.left() + line.x * size;
        if (!line.runs.empty()) {
            m_batch.operators() += "BT\n";
            for (const auto& run : line.runs) {
                drawRun(run, size, pen, baseline);
                pen += run.width * size;
            }
            m_batch.operators() += "ET\n";
        }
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
    // Where each glyph of a cluster goes, and the order they are written in.
    std::vector<std::pair<double, double>> places;
    std::vector<std::size_t> order;
    for (const auto& cluster : run.clusters) {
        // One glyph for one character goes through the font's ToUnicode map; anything else (a
        // ligature, a syllable of several glyphs, a glyph already standing for other text) is
        // marked with its replacement text, and its glyphs give the map the cluster's text too
        // for readers that ignore replacement texts.
        const bool isOneCharacter =
            cluster.text.size() == 1 ||
            (cluster.text.size() == 2 && cluster.text[0] >= 0xD800 && cluster.text[0] <= 0xDBFF);
        bool isPlain = cluster.glyphCount == 1 && isOneCharacter &&
                       m_batch.claimGlyph(slot, run.glyphs[cluster.firstGlyph].id, cluster.text);
        bool claimedEach = false;
        if (cluster.glyphCount > 1) {
            // A base and its marks, one glyph each, read through the map glyph by glyph.
            const auto texts = glyphTexts(run, cluster);
            claimedEach = !texts.empty();
            for (std::size_t g = 0; g < texts.size(); ++g) {
                claimedEach =
                    m_batch.claimGlyph(slot, run.glyphs[cluster.firstGlyph + g].id, texts[g]) &&
                    claimedEach;
            }
        }
        places.clear();
        order.clear();
        for (std::size_t g = 0; g < cluster.glyphCount; ++g) {
            const ShapedGlyph& glyph = run.glyphs[cluster.firstGlyph + g];
            places.emplace_back(pen + glyph.xOffset * size,
                                m_height - baseline + glyph.yOffset * size);
            pen += glyph.xAdvance * size;
            order.push_back(g);
        }
        auto emit = [&](std::size_t g) {
            const ShapedGlyph& glyph = run.glyphs[cluster.firstGlyph + g];
            const auto [gx, gy] = places[g];
            if (!isInArray || std::fabs(gy - textY) > 0.0001 || std::fabs(gx - textX) > size) {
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
        };
        auto openSpan = [&](const std::u16string& text) {
            closeArray();
            m_batch.operators() +=
                "/Span << /ActualText " + utf16String(text, run.isRightToLeft) + " >> BDC\n";
            m_batch.m_usesReplacementText = true;
        };
        auto closeSpan = [&] {
            closeArray();
            m_batch.operators() += "EMC\n";
        };
        if (isPlain || cluster.text.empty()) {
            for (const std::size_t g : order) {
                emit(g);
            }
        } else if (run.isRightToLeft && order.size() > 1) {
            // Right to left, readers of the map read a base and its marks written marks first;
            // poppler reads the replacement text where its span lies, which must hold the base
            // alone (on the baseline, as wide as the cluster): the marks' own span says nothing.
            const auto base = static_cast<std::size_t>(
                std::max_element(order.begin(), order.end(),
                                 [&](std::size_t a, std::size_t b) {
                                     return run.glyphs[cluster.firstGlyph + a].xAdvance <
                                            run.glyphs[cluster.firstGlyph + b].xAdvance;
                                 }) -
                order.begin());
            if (!claimedEach) {
                std::vector<std::size_t> baseFirst{order[base]};
                for (std::size_t k = 0; k < order.size(); ++k) {
                    if (k != base) {
                        baseFirst.push_back(order[k]);
                    }
                }
                m_batch.noteClusterGlyphs(slot, run.glyphs, cluster, baseFirst);
            }
            openSpan({});
            for (std::size_t k = 0; k < order.size(); ++k) {
                if (k != base) {
                    emit(order[k]);
                }
            }
            closeSpan();
            openSpan(cluster.text);
            emit(order[base]);
            closeSpan();
        } else {
            openSpan(cluster.text);
            // Readers place the replacement text where the span's first glyph sits: glyphs on the
            // baseline (the bases) come before marks raised or lowered off it.
            if (!claimedEach) {
                std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                    const bool aOff = run.glyphs[cluster.firstGlyph + a].yOffset != 0;
                    const bool bOff = run.glyphs[cluster.firstGlyph + b].yOffset != 0;
                    return !aOff && bOff;
                });
                m_batch.noteClusterGlyphs(slot, run.glyphs, cluster, order);
            }
            for (const std::size_t g : order) {
                emit(g);
            }
            closeSpan();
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
        m_fonts.push_back({face, {}, {}});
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

void PdfDrawingBatch::noteClusterGlyphs(int slot, const std::vector<ShapedGlyph>& glyphs,
                                        const ShapedCluster& cluster,
                                        const std::vector<std::size_t>& order)
{
    std::vector<std::uint32_t> written;
    written.reserve(order.size());
    for (const std::size_t g : order) {
        written.push_back(glyphs[cluster.firstGlyph + g].id);
    }
    m_fonts[static_cast<std::size_t>(slot)].clusters.emplace(std::move(written), cluster.text);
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

void appendHex4(std::string& out, std::uint32_t value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += digits[(value >> shift) & 0xF];
    }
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
