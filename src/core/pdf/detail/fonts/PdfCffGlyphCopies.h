#pragma once

// Internal to the PDF layer: the CFF side of embedding a font subset. A CFF face's codes are its
// glyph indices, so a glyph that must stand for several texts is shown by copies of itself, and a
// CID-keyed table gets CIDs equal to its glyph indices so every reader finds a glyph by its code.
// Every read of a table is bounds-checked: a font file is outside data.

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::pdf::detail {

// Rewrites the charset of a CID-keyed CFF table in place so that each glyph's CID is its index
// (a name-keyed table is left as it is). False when the table cannot be read.
bool makeCffCidsGlyphIndices(std::string& cff);

// The same for the CFF table of an OpenType font file. False when the file cannot be read.
bool makeCidsGlyphIndices(std::string& fontFile);

// Appends copies of glyphs to an OpenType font file with a CFF table, numbered on from its last
// glyph, with the glyph count and horizontal metrics to match, so that one glyph can be shown by
// several codes. False, with the file unchanged, when it cannot be extended so (the Top DICT's
// offsets are not written in five bytes, or a table is missing).
bool appendGlyphCopies(std::string& fontFile, const std::vector<std::uint32_t>& copiesOf);

} // namespace orvane::pdf::detail
