#pragma once

// Internal to the PDF layer: one subset of a font face embedded as a composite (Type0) font with
// two-byte glyph codes, per-code widths and a ToUnicode map, so text drawn with it is shown with
// the same glyphs in every reader and stays extractable.

#include "core/pdf/detail/TextShaping.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvane::pdf::detail {

// The glyphs of one face that a drawing used (by the face's own glyph ids), each with the text
// it stands for when it was drawn alone (empty when it only ever drew part of a cluster).
struct FontUse {
    const FontFace* face = nullptr;
    std::map<std::uint32_t, std::u16string> glyphs;
    // Clusters drawn with a replacement text: their glyphs in the order written, and the text.
    // The font's map gives their glyphs this text (the first glyph without a text of its own
    // takes what the others do not already stand for), so readers that ignore replacement texts
    // still read every character.
    std::set<std::pair<std::vector<std::uint32_t>, std::u16string>> clusters;
};

struct EmbeddedFont {
    QPDFObjectHandle font;
    // Face glyph id to the two-byte code that shows it.
    std::unordered_map<std::uint32_t, std::uint16_t> codes;
};

// Subsets the face to the used glyphs and writes the font's objects into the destination.
// Throws std::runtime_error when the face cannot be subset.
EmbeddedFont embedFont(QPDF& destination, const FontUse& use);

// A glyph's width as a PDF reader takes it from /W: whole thousandths of an em.
double pdfGlyphWidth(const FontFace& face, std::uint32_t glyph);

// Rewrites the charset of a CID-keyed CFF table in place so that each glyph's CID is its index
// (a name-keyed table is left as it is). False when the table cannot be read.
bool makeCffCidsGlyphIndices(std::string& cff);

} // namespace orvane::pdf::detail
