#pragma once

// Internal to the PDF layer: one subset of a font face embedded as a composite (Type0) font with
// two-byte glyph codes, per-code widths and a ToUnicode map, so text drawn with it is shown with
// the same glyphs in every reader and stays extractable.

#include "core/pdf/detail/shaping/TextShaping.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvane::pdf::detail {

// A glyph drawn as text, with what it stands for where it was drawn.
using GlyphText = std::pair<std::uint32_t, std::u16string>;

// The glyphs of one face that a drawing wrote (by the face's own glyph ids), each with what it
// stood for (empty for a glyph that only drew part of a cluster). A glyph shared by clusters that
// read differently (a vowel sign of several syllables) is listed once per text and shown by a code
// of its own for each, so the font's map reads every cluster right.
struct FontUse {
    const FontFace* face = nullptr;
    std::set<GlyphText> glyphs;
};

struct EmbeddedFont {
    QPDFObjectHandle font;
    // Glyph and text to the two-byte code that shows the glyph and stands for the text. A CFF
    // face, whose codes are glyph indices, shows a glyph's later texts by copies of the glyph in
    // the subset; should its table not take copies, they share the code of the first.
    std::map<GlyphText, std::uint16_t> codes;
};

// Subsets the face to the used glyphs and writes the font's objects into the destination.
// Throws std::runtime_error when the face cannot be subset.
EmbeddedFont embedFont(QPDF& destination, const FontUse& use);

// The key this layer writes into each font dictionary it embeds, naming the face it subset: its
// PostScript name, face index and a digest of the face's file. A font without it is another
// program's, and one whose value differs from the installed face's is not that face's subset.
inline constexpr const char* ownFaceKey = "/OrvaneFace";
std::string faceIdentity(const FontFace& face);

// A glyph's width as a PDF reader takes it from /W: whole thousandths of an em.
double pdfGlyphWidth(const FontFace& face, std::uint32_t glyph);

} // namespace orvane::pdf::detail
