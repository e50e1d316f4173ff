/*
 * Turns UTF-8 text into lines of positioned glyphs, measured in ems. The TextLayout constructor
 * drives the work: it converts the text to UTF-16, composes clusters where that helps a font,
 * splits the result into paragraphs and divides each into items of one face, script and bidi
 * level. With a wrap width, a paragraph is shaped once for its advances, cut into ranges, and each
 * range is shaped again for drawing; without one, the paragraph is a single range. Indices passed
 * between these steps count UTF-16 code units of the paragraph. Results stay in ems until the
 * accessors multiply them by the point size.
 */
#include "core/pdf/detail/shaping/TextShaping.h"

#include "core/common/Text.h"
#include "core/pdf/detail/shaping/TextFontChain.h"

#include <hb.h>
#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace orvane::pdf::detail {

namespace {

// Every scalar valid, tabs as spaces, other control characters left out (fonts have no glyphs
// for them), line breaks as spaces when one line is wanted.
std::u16string utf16Of(std::string_view text, bool isSingleLine)
{
    std::u32string scalars = Text::scalars(text);
    std::u16string out;
    out.reserve(scalars.size());
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        char32_t c = scalars[i];
        const bool isLineBreak = c == '\r' || c == '\n';
        if (isSingleLine && isLineBreak) {
            // A CR LF pair gives one space: the CR is dropped here and the LF after it becomes the
            // space, so "a\r\nb" turns into "a b".
            if (c == '\r' && i + 1 < scalars.size() && scalars[i + 1] == '\n') {
                continue;
            }
            c = ' ';
        } else if (c == '\t') {
            c = ' ';
        } else if (!isLineBreak && u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR) {
            // Line breaks do not get here although they are control characters: wrapped text keeps
            // them for paragraphsOf to split at.
            continue;
        }
        if (c > 0xFFFF) {
            out += static_cast<char16_t>(U16_LEAD(c));
            out += static_cast<char16_t>(U16_TRAIL(c));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

// Index must stand on a character's first unit, so callers step by codePointLength. A surrogate
// without its partner comes back as its own value. For D83D DE00 the sum is 0x10000 + (0x3D << 10)
// + 0x200 = 0x1F600.
char32_t codePointAt(const std::u16string& text, std::size_t index)
{
    const char16_t lead = text[index];
    if (lead >= 0xD800 && lead <= 0xDBFF && index + 1 < text.size()) {
        const char16_t trail = text[index + 1];
        if (trail >= 0xDC00 && trail <= 0xDFFF) {
            return 0x10000 + ((static_cast<char32_t>(lead) - 0xD800) << 10) +
                   (static_cast<char32_t>(trail) - 0xDC00);
        }
    }
    return lead;
}

// Gives 2 only for a complete surrogate pair, so a loop that steps by it cannot run past the end
// of the text.
std::size_t codePointLength(const std::u16string& text, std::size_t index)
{
    return codePointAt(text, index) > 0xFFFF ? 2 : 1;
}

// The same characters paragraphsOf splits at. clusterEnd needs this test because a joiner would
// otherwise pull a following line break into its cluster.
bool isLineBreakAt(const std::u16string& text, std::size_t index)
{
    const char16_t c = text[index];
    return c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029;
}

// Spaces count here beside controls and format characters. Paragraph leaves them on the current
// face even if it has no glyph for them, so a plain space does not split a run.
bool isIgnorable(char32_t c)
{
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR ||
           u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

// Spacing marks count too: an Indic vowel sign such as U+0940 would otherwise start a cluster of
// its own and could land in another face than its consonant.
bool isMark(char32_t c)
{
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK ||
           type == U_ENCLOSING_MARK;
}

// The joiner extends a cluster by being default ignorable, and the character after it is joined
// whatever it is. This keeps an emoji sequence of several pictures in one cluster.
constexpr char32_t zeroWidthJoiner = 0x200D;

// Characters shaping hides when no glyph is needed for them (joiners, variation selectors, tags).
bool needsNoGlyph(char32_t c)
{
    return isIgnorable(c) ||
           u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
}

// Whether the character belongs to the cluster before it: a mark, a joiner or selector, an emoji
// modifier, or the character a zero-width joiner joins on.
bool extendsCluster(char32_t c, char32_t previous)
{
    return previous == zeroWidthJoiner || isMark(c) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
           u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
}

// The end of the cluster that starts at index.
std::size_t clusterEnd(const std::u16string& text, std::size_t index)
{
    // The first character belongs to the cluster even if it is a stray mark, so the result is
    // beyond index and the callers' loops move on. "e" with U+0323 and U+0302 at index 0 ends at
    // 3.
    char32_t previous = codePointAt(text, index);
    std::size_t end = index + codePointLength(text, index);
    while (end < text.size()) {
        const char32_t c = codePointAt(text, end);
        if (!extendsCluster(c, previous) || isLineBreakAt(text, end)) {
            break;
        }
        previous = c;
        end += codePointLength(text, end);
    }
    return end;
}

// The characters of [start, end) that need a glyph.
std::u32string drawnCharacters(const std::u16string& text, std::size_t start, std::size_t end)
{
    std::u32string characters;
    for (std::size_t i = start; i < end; i += codePointLength(text, i)) {
        if (const char32_t c = codePointAt(text, i); !needsNoGlyph(c)) {
            characters.push_back(c);
        }
    }
    return characters;
}

// An empty list is covered by any face that is not null, so a cluster of hidden characters alone
// does not ask for another font.
bool covers(const FontFace* face, std::u32string_view characters)
{
    return face != nullptr && std::all_of(characters.begin(), characters.end(),
                                          [&](char32_t c) { return face->hasGlyphFor(c); });
}

std::u16string composed(const std::u16string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        // Text returned as it came equals the cluster in composedWhereDrawable, which then leaves
        // it alone.
        return text;
    }
    // Reads the text's own memory without copying it; false says that no terminating zero is
    // promised.
    const icu::UnicodeString source(false, reinterpret_cast<const UChar*>(text.data()),
                                    static_cast<int32_t>(text.size()));
    const icu::UnicodeString result = nfc->normalize(source, status);
    if (U_FAILURE(status)) {
        return text;
    }
    return {reinterpret_cast<const char16_t*>(result.getBuffer()),
            static_cast<std::size_t>(result.length())};
}

// Clusters of a base and marks that no one face draws as written, but that one face draws
// composed (a decomposed "ệ" where the face has the precomposed letter), are composed.
std::u16string composedWhereDrawable(const std::u16string& text, const FontChain& chain)
{
    std::u16string out;
    // Text before this index is already in out. It stays 0 as long as nothing is replaced, since a
    // replaced cluster ends beyond 0; the test after the loop relies on that.
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t end = clusterEnd(text, i);
        const std::size_t length = codePointLength(text, i);
        if (end - i > length) {
            const std::u32string characters = drawnCharacters(text, i, end);
            const FontFace* face = chain.faceFor(codePointAt(text, i));
            if (!covers(face, characters)) {
                const std::u16string cluster = text.substr(i, end - i);
                const std::u16string nfc = composed(cluster);
                const std::u32string nfcCharacters = drawnCharacters(nfc, 0, nfc.size());
                // Composes in two cases: the base's face covers the composed form, or no face
                // covers the written form while some face covers the composed one. "e", U+0323,
                // U+0302 becomes U+1EC7 when the base's face has that letter but lacks one of the
                // marks. If only another face covers the written form, the cluster stays as it is
                // and Paragraph moves it to that face.
                if (nfc != cluster && !nfc.empty() &&
                    (covers(face, nfcCharacters) || (chain.faceForAll(characters) == nullptr &&
                                                     chain.faceForAll(nfcCharacters) != nullptr))) {
                    // The untouched text since the last replacement goes first, which keeps the
                    // order.
                    out.append(text, copied, i - copied);
                    out += nfc;
                    copied = end;
                }
            }
        }
        i = end;
    }
    if (copied == 0) {
        return text;
    }
    out.append(text, copied, text.size() - copied);
    return out;
}

// A stretch of text with one face, script and direction.
struct Item {
    // A half-open range of code units in the paragraph.
    std::size_t start = 0;
    std::size_t end = 0;
    const FontFace* face = nullptr;
    // Once resolved, this is still common only if no character of the paragraph has a script of
    // its own.
    hb_script_t script = HB_SCRIPT_COMMON;
    UBiDiLevel level = 0;
};

// Lays out one paragraph's characters into items: the face for each character (staying with
// the face before it for spaces, marks and joiners that face can draw), its resolved script and
// its bidi level.
class Paragraph {
  public:
    // Chooses faces cluster by cluster, resolves scripts, runs the bidi analysis and then merges
    // neighbouring units that agree in all three. The undrawable string is shared by the
    // paragraphs of a layout and receives each character once.
    Paragraph(const std::u16string& text, const FontChain& chain, std::u32string& undrawable)
        : m_text(text)
    {
        const std::size_t n = text.size();
        // One entry per code unit, with both halves of a surrogate pair alike, so the entries line
        // up with ICU's levels and no item starts inside a pair.
        std::vector<const FontFace*> faces(n, nullptr);
        std::vector<hb_script_t> scripts(n, HB_SCRIPT_COMMON);
        hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
        const FontFace* current = nullptr;
        auto report = [&](char32_t c) {
            if (undrawable.find(c) == std::u32string::npos) {
                undrawable.push_back(c);
            }
        };
        for (std::size_t i = 0; i < n;) {
            const char32_t c = codePointAt(text, i);
            const std::size_t length = codePointLength(text, i);
            const std::size_t end = clusterEnd(text, i);
            // Punctuation and digits stay on the current face if it has them, so they do not break
            // up a run. Letters with a script of their own ask the chain afresh, which brings
            // Latin text after a Chinese word back to the first font of the list that has it.
            const bool keep =
                current != nullptr &&
                (isIgnorable(c) || isMark(c) || hb_unicode_script(unicode, c) == HB_SCRIPT_COMMON ||
                 hb_unicode_script(unicode, c) == HB_SCRIPT_INHERITED) &&
                (current->hasGlyphFor(c) || isIgnorable(c) || isMark(c));
            const FontFace* face = keep ? current : chain.faceFor(c);
            if (face == nullptr && !needsNoGlyph(c)) {
                report(c);
            }
            // A base with marks goes, as a whole, to a face that has every character of it.
            bool isWhole = true;
            if (end - i > length) {
                const std::u32string characters = drawnCharacters(text, i, end);
                // A face that has the base but not its marks gives up the whole cluster to one
                // that has everything, because HarfBuzz can place a mark on its base only when
                // both are shaped with the same font.
                if (!covers(face, characters)) {
                    const FontFace* whole = chain.faceForAll(characters);
                    isWhole = whole != nullptr;
                    face = whole != nullptr ? whole : face;
                }
            }
            // The loop below and shape() dereference the face, so a base that no font has goes to
            // the face before it, or to the chain's first.
            if (face == nullptr) {
                face = current != nullptr ? current : chain.primary();
            }
            // The cluster's face carries on, not one found below for a single mark, so the text
            // that follows is not drawn from a font picked for that mark.
            current = face;
            for (std::size_t k = i; k < end; k += codePointLength(text, k)) {
                const char32_t member = codePointAt(text, k);
                const FontFace* memberFace = face;
                // No one face has them all: each mark the base's face lacks is drawn by a face
                // that has it, or is reported.
                if (!isWhole && k > i && !needsNoGlyph(member) && !face->hasGlyphFor(member)) {
                    memberFace = chain.faceFor(member);
                    if (memberFace == nullptr) {
                        report(member);
                        memberFace = face;
                    }
                }
                const hb_script_t script = hb_unicode_script(unicode, member);
                for (std::size_t u = 0; u < codePointLength(text, k); ++u) {
                    faces[k + u] = memberFace;
                    scripts[k + u] = script;
                }
            }
            i = end;
        }
        // Has to come before the merging below: with scripts unresolved, a space or mark would end
        // an item and cut the shaping there.
        resolveScripts(scripts);

        UErrorCode status = U_ZERO_ERROR;
        m_bidi = ubidi_openSized(static_cast<int32_t>(n), 0, &status);
        // The first strong character sets the paragraph's direction, and left to right applies
        // when there is none. ICU calls do nothing once status holds an error, so one check covers
        // the opening as well.
        ubidi_setPara(m_bidi, reinterpret_cast<const UChar*>(m_text.data()),
                      static_cast<int32_t>(n), UBIDI_DEFAULT_LTR, nullptr, &status);
        if (U_FAILURE(status)) {
            throw std::runtime_error("bidi analysis failed");
        }
        // An empty paragraph has no levels to read, but m_bidi still answers for its direction.
        const UBiDiLevel* levels = n > 0 ? ubidi_getLevels(m_bidi, &status) : nullptr;
        if (U_FAILURE(status)) {
            throw std::runtime_error("bidi analysis failed");
        }
        for (std::size_t i = 0; i < n; ++i) {
            const UBiDiLevel level = levels[i];
            // Items come out in logical order and cover the paragraph without gaps. With one face
            // per script, "ab " and four Hebrew letters give [0, 3) at level 0 and [3, 7) at level
            // 1.
            if (m_items.empty() || m_items.back().face != faces[i] ||
                m_items.back().script != scripts[i] || m_items.back().level != level) {
                m_items.push_back({i, i + 1, faces[i], scripts[i], level});
            } else {
                m_items.back().end = i + 1;
            }
        }
    }
    ~Paragraph() { ubidi_close(m_bidi); }
    Paragraph(const Paragraph&) = delete;
    Paragraph& operator=(const Paragraph&) = delete;

    const std::u16string& text() const { return m_text; }
    // An odd bidi level means right to left, here as in shape().
    bool isRightToLeft() const { return (ubidi_getParaLevel(m_bidi) & 1) != 0; }

    // Each code unit's share of the width, in ems: a cluster's advance goes to its first unit.
    std::vector<double> advances() const
    {
        // Whole items are shaped here, before any break is known; line() shapes the chosen ranges
        // anew.
        std::vector<double> result(m_text.size(), 0);
        for (const auto& item : m_items) {
            std::vector<std::size_t> starts;
            const auto run = shape(item, item.start, item.end, &starts);
            for (std::size_t c = 0; c < run.clusters.size(); ++c) {
                const auto& cluster = run.clusters[c];
                for (std::size_t g = 0; g < cluster.glyphCount; ++g) {
                    // A cluster of three units that advances 1.2 gives 1.2, 0, 0, so the sums in
                    // wrapLines are right for any range between cluster starts.
                    result[starts[c]] += run.glyphs[cluster.firstGlyph + g].xAdvance;
                }
            }
        }
        return result;
    }

    // The line [start, end) shaped in visual order.
    ShapedLine line(std::size_t start, std::size_t end) const
    {
        ShapedLine line;
        // An empty range gives a line without runs. The constructor still adds it, so an empty
        // paragraph takes up a line's height.
        if (start >= end) {
            return line;
        }
        UErrorCode status = U_ZERO_ERROR;
        UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(end - start), 0, &status);
        // Visual order depends on where the line breaks, so it is worked out for each line from
        // the paragraph's levels. The line object refers to m_bidi and is closed before this
        // method returns.
        ubidi_setLine(m_bidi, static_cast<int32_t>(start), static_cast<int32_t>(end), bidi,
                      &status);
        // Unlike in the constructor, a bidi failure does not throw: the line comes back with no
        // runs.
        const int32_t count = U_SUCCESS(status) ? ubidi_countRuns(bidi, &status) : 0;
        for (int32_t r = 0; r < count && U_SUCCESS(status); ++r) {
            int32_t logicalStart = 0;
            int32_t length = 0;
            const UBiDiDirection direction = ubidi_getVisualRun(bidi, r, &logicalStart, &length);
            // ICU counts the run from the line's start, while items count from the paragraph's.
            const std::size_t runStart = start + static_cast<std::size_t>(logicalStart);
            const std::size_t runEnd = runStart + static_cast<std::size_t>(length);
            std::vector<ShapedRun> pieces;
            for (const auto& item : m_items) {
                // An item can reach beyond the visual run, so only the overlap is shaped: item [0,
                // 10) and run [4, 7) give [4, 7).
                const std::size_t from = std::max(item.start, runStart);
                const std::size_t to = std::min(item.end, runEnd);
                if (from < to) {
                    pieces.push_back(shape(item, from, to));
                }
            }
            if (direction == UBIDI_RTL) {
                // The items were visited in logical order, which is the reverse of how they stand
                // in a right-to-left run. The glyphs within each piece already come from HarfBuzz
                // in visual order.
                std::reverse(pieces.begin(), pieces.end());
            }
            for (auto& piece : pieces) {
                line.width += piece.width;
                line.runs.push_back(std::move(piece));
            }
        }
        ubidi_close(bidi);
        return line;
    }

  private:
    // Common, inherited and unknown characters take the script before them, which keeps "a, b" one
    // Latin stretch. "123" alone has no script to take and stays common; shape() then uses Latin.
    static void resolveScripts(std::vector<hb_script_t>& scripts)
    {
        hb_script_t last = HB_SCRIPT_COMMON;
        for (auto& script : scripts) {
            if (script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED ||
                script == HB_SCRIPT_UNKNOWN) {
                script = last;
            } else {
                last = script;
            }
        }
        // Leading common characters take the script that follows them.
        hb_script_t next = HB_SCRIPT_COMMON;
        // After the first pass, common entries are left only at the front, so this pass changes
        // nothing further on.
        for (auto it = scripts.rbegin(); it != scripts.rend(); ++it) {
            if (*it == HB_SCRIPT_COMMON) {
                *it = next;
            } else {
                next = *it;
            }
        }
    }

    // Shapes [from, to) of an item; clusterStarts receives each cluster's first code unit.
    ShapedRun shape(const Item& item, std::size_t from, std::size_t to,
                    std::vector<std::size_t>* clusterStarts = nullptr) const
    {
        ShapedRun run;
        run.face = item.face;
        hb_buffer_t* buffer = hb_buffer_create();
        // The whole paragraph is passed along with the range, so HarfBuzz sees the neighbouring
        // characters and Arabic letters at a cut keep their joined forms. It also makes cluster
        // values count from the start of the paragraph, as the indexing below expects.
        hb_buffer_add_utf16(buffer, reinterpret_cast<const std::uint16_t*>(m_text.data()),
                            static_cast<int>(m_text.size()), static_cast<unsigned>(from),
                            static_cast<int>(to - from));
        const bool rtl = (item.level & 1) != 0;
        run.isRightToLeft = rtl;
        hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer,
                             item.script == HB_SCRIPT_COMMON ? HB_SCRIPT_LATIN : item.script);
        hb_buffer_set_language(buffer, hb_language_from_string("und", -1));
        // At this level cluster values only rise or only fall along the glyphs, and a grapheme is
        // not split, so the loop below can open a new cluster whenever the value changes.
        hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
        hb_shape(item.face->font(), buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        // Turns font units into ems: with 1000 units per em, an advance of 556 becomes 0.556.
        const double unit = 1.0 / static_cast<double>(item.face->unitsPerEm());
        run.glyphs.reserve(count);
        std::vector<std::size_t> starts;
        for (unsigned g = 0; g < count; ++g) {
            run.glyphs.push_back({infos[g].codepoint, positions[g].x_advance * unit,
                                  positions[g].x_offset * unit, positions[g].y_offset * unit});
            run.width += positions[g].x_advance * unit;
            if (g == 0 || infos[g].cluster != infos[g - 1].cluster) {
                // The text stays empty until all starts are known; the glyph count grows from zero
                // just below.
                run.clusters.push_back({{}, g, 0});
                starts.push_back(infos[g].cluster);
            }
            ++run.clusters.back().glyphCount;
        }
        // A cluster's text runs from its start to the next larger start (or the run's end).
        std::vector<std::size_t> sortedStarts = starts;
        std::sort(sortedStarts.begin(), sortedStarts.end());
        for (std::size_t c = 0; c < run.clusters.size(); ++c) {
            const std::size_t begin = starts[c];
            // Starts fall in a right-to-left run, hence the sorted copy. Starts 5, 3, 0 with to =
            // 7 give the texts [5, 7), [3, 5) and [0, 3).
            const auto next = std::upper_bound(sortedStarts.begin(), sortedStarts.end(), begin);
            const std::size_t finish = next == sortedStarts.end() ? to : *next;
            run.clusters[c].text = m_text.substr(begin, finish - begin);
        }
        hb_buffer_destroy(buffer);
        // Runs parallel to run.clusters, which advances() relies on, and is moved out only after
        // the loop above has read it.
        if (clusterStarts != nullptr) {
            *clusterStarts = std::move(starts);
        }
        return run;
    }

    // The caller's string, not a copy: it must outlive this object and stay unchanged, as m_bidi
    // reads it too.
    const std::u16string& m_text;
    // Owned and closed by the destructor, which is why copying is ruled out.
    UBiDi* m_bidi = nullptr;
    std::vector<Item> m_items;
};

// One code unit is enough, since no white space character lies above U+FFFF.
bool isSpaceAt(const std::u16string& text, std::size_t index)
{
    return u_isUWhiteSpace(text[index]) != 0;
}

// Break positions (after the last character of a line) for greedy wrapping at maxWidth ems:
// at line break opportunities, or between graphemes when one word is wider than the line.
std::vector<std::pair<std::size_t, std::size_t>>
wrapLines(const std::u16string& text, const std::vector<double>& advances, double maxWidth)
{
    // Running sums make the width of any range one subtraction: advances 0.5, 0.5, 0.3 give 0,
    // 0.5, 1.0, 1.3.
    std::vector<double> sums(text.size() + 1, 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        sums[i + 1] = sums[i] + advances[i];
    }
    // Spaces at the end do not count towards the width, so a word fits or not regardless of the
    // space after it. A range of spaces alone shrinks to nothing.
    auto trimmedEnd = [&](std::size_t start, std::size_t end) {
        while (end > start && isSpaceAt(text, end - 1)) {
            --end;
        }
        return end;
    };
    auto widthOf = [&](std::size_t start, std::size_t end) {
        return sums[trimmedEnd(start, end)] - sums[start];
    };
    const icu::UnicodeString unicode(false, reinterpret_cast<const UChar*>(text.data()),
                                     static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    // The root locale keeps the breaks the same whatever locale the process runs in.
    std::unique_ptr<icu::BreakIterator> words(
        icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        throw std::runtime_error("no line breaking rules");
    }
    words->setText(unicode);
    characters->setText(unicode);

    std::vector<std::pair<std::size_t, std::size_t>> lines;
    const std::size_t n = text.size();
    std::size_t lineStart = 0;
    // The last break opportunity that fits on the current line; there is none yet while it is not
    // beyond lineStart.
    std::size_t lastFit = 0;
    // Moves to the next opportunity only when the text up to this one fits; after a line is cut,
    // the same one is tried again from the new start. With letters and spaces one em wide and
    // maxWidth 5, "aaa bbb ccc" has opportunities at 4, 8 and 11 and gives [0, 3), [4, 7) and [8,
    // 11).
    for (int32_t b = words->following(0); b != icu::BreakIterator::DONE && lineStart < n;) {
        const auto position = static_cast<std::size_t>(b);
        if (widthOf(lineStart, position) <= maxWidth) {
            lastFit = position;
            b = words->following(b);
            continue;
        }
        if (lastFit > lineStart) {
            // The range leaves out the spaces before the break, and the next line starts after
            // them.
            lines.emplace_back(lineStart, trimmedEnd(lineStart, lastFit));
            lineStart = lastFit;
            continue;
        }
        // One word wider than the line: as many graphemes as fit, at least one.
        std::size_t cut =
            static_cast<std::size_t>(characters->following(static_cast<int32_t>(lineStart)));
        // Stops at position, so the cut does not pass the opportunity being tried. A word of seven
        // one-em letters at maxWidth 3 is cut at 3 and 6, and its last letter is then handled as
        // text that fits.
        for (int32_t g = characters->following(static_cast<int32_t>(cut));
             g != icu::BreakIterator::DONE && static_cast<std::size_t>(g) <= position &&
             widthOf(lineStart, static_cast<std::size_t>(g)) <= maxWidth;
             g = characters->following(g)) {
            cut = static_cast<std::size_t>(g);
        }
        lines.emplace_back(lineStart, cut);
        lineStart = cut;
        lastFit = cut;
    }
    // Adds the stretch still pending when the opportunities run out, and makes sure that at least
    // one range is returned.
    if (lineStart < n || lines.empty()) {
        lines.emplace_back(lineStart, trimmedEnd(lineStart, n));
    }
    return lines;
}

// Paragraphs end at line feeds, carriage returns (a CR LF pair counts once) and separators.
std::vector<std::u16string> paragraphsOf(const std::u16string& text)
{
    // Starting with one paragraph means that empty text gives one empty paragraph, and "a\n" gives
    // "a" and an empty one.
    std::vector<std::u16string> paragraphs(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029) {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
            paragraphs.emplace_back();
        } else {
            paragraphs.back() += c;
        }
    }
    return paragraphs;
}

// The primary face's metrics are the least a line gets, so a line without runs still has a height.
// Other faces can only raise them.
void setLineMetrics(ShapedLine& line, const FontFace& primary)
{
    line.ascent = primary.ascent();
    line.descent = primary.descent();
    double top = -INFINITY;
    double bottom = INFINITY;
    for (const auto& run : line.runs) {
        line.ascent = std::max(line.ascent, run.face->ascent());
        line.descent = std::max(line.descent, run.face->descent());
        for (const auto& glyph : run.glyphs) {
            const auto [glyphTop, glyphBottom] = run.face->inkExtent(glyph.id);
            // A glyph whose top is not above its bottom has no ink to measure and must not pull
            // the extent towards the baseline.
            if (glyphTop > glyphBottom) {
                top = std::max(top, glyph.yOffset + glyphTop);
                bottom = std::min(bottom, glyph.yOffset + glyphBottom);
            }
        }
    }
    // Values still infinite mean a line without ink, which gets 0 for both. The descent turns the
    // sign: a bottom of -0.2 gives 0.2, and ink wholly above the baseline gives a negative
    // descent.
    line.inkAscent = std::isfinite(top) ? top : 0;
    line.inkDescent = std::isfinite(bottom) ? -bottom : 0;
}

} // namespace

// Descent 0.2 and ascent 0.8 give a step of 1.0; ink reaching 0.21 down and 0.95 up gives 0.21 +
// 0.95 + 0.05 = 1.21 and wins. The constructor uses this for both the box height and the
// baselines, which keeps the two in agreement.
double lineStep(const ShapedLine& upper, const ShapedLine& lower)
{
    // Ink that only just touches still reads as one shape: a twentieth of an em keeps it apart.
    constexpr double inkGap = 0.05;
    return std::max(upper.descent + lower.ascent, upper.inkDescent + lower.inkAscent + inkGap);
}

void warmUpTextFonts()
{
    // Latin, Greek, Cyrillic, CJK and Hangul, then the scripts fontconfig finds fallbacks for.
    constexpr std::string_view samples[] = {
        "Aa Zz 0123456789 \u00e9\u00df\u0142 \u0391\u03b1\u03a9\u03c9 \u0414\u0434\u0416\u0436",
        "\u6771\u4eac \u3072\u3089\u304c\u306a \u30ab\u30bf\u30ab\u30ca \ud55c\uad6d\uc5b4",
        "\u0627\u0644\u0639\u0631\u0628\u064a\u0629 \u05e2\u05d1\u05e8\u05d9\u05ea "
        "\u0926\u0947\u0935\u0928\u093e\u0917\u0930\u0940 \u0e44\u0e17\u0e22",
    };
    // Laying out a sample is enough to load its fonts, because the constructor looks up a face for
    // the characters and shapes them. The layouts are dropped at once, while the chains are kept.
    // The size does not matter, as shaping works in ems.
    for (const char* name : {"Helvetica", "Times-Roman", "Courier", "Helvetica-Bold"}) {
        for (const auto sample : samples) {
            const TextLayout layout(fontForPdfName(name, 10), sample);
        }
    }
}

// Builds the lines first, then measures the box around them. A size that is not finite becomes 12
// and a smaller one than 0.1 becomes 0.1, so the division by m_size below cannot be by zero.
TextLayout::TextLayout(const TextFont& font, std::string_view text, std::optional<double> wrapWidth,
                       int alignment)
    : m_size(std::isfinite(font.size) ? std::max(0.1, font.size) : 12)
{
    const FontChain& chain = fontChainFor(font);
    const FontFace& primary = *chain.primary();
    const std::u16string all = composedWhereDrawable(utf16Of(text, !wrapWidth), chain);
    // Turns points into ems: 120 points at size 12 are 10 ems. Widths below one point, or not
    // finite, count as one point.
    const double maxWidth =
        wrapWidth ? std::max(1.0, std::isfinite(*wrapWidth) ? *wrapWidth : 1.0) / m_size : 0;
    for (const auto& paragraphText : paragraphsOf(all)) {
        // Refers to paragraphText, which lasts for this turn of the loop; the lines kept
        // afterwards hold copies of their text.
        const Paragraph paragraph(paragraphText, chain, m_undrawable);
        // True for the first paragraph only, since each paragraph adds at least one line.
        if (m_lines.empty()) {
            m_isRightToLeft = paragraph.isRightToLeft();
        }
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        if (wrapWidth && !paragraphText.empty()) {
            ranges = wrapLines(paragraphText, paragraph.advances(), maxWidth);
        } else {
            ranges.emplace_back(0, paragraphText.size());
        }
        for (const auto& [start, end] : ranges) {
            ShapedLine line = paragraph.line(start, end);
            setLineMetrics(line, primary);
            if (wrapWidth) {
                // Values other than 1 and 2 align left. A line wider than the wrap width gets a
                // negative x: 12 ems centred in 10 start at -1.
                line.x = alignment == 1   ? (maxWidth - line.width) / 2
                         : alignment == 2 ? maxWidth - line.width
                                          : 0;
            }
            m_lines.push_back(std::move(line));
        }
    }
    double right = 0;
    m_left = m_lines.empty() ? 0 : m_lines.front().x;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const auto& line = m_lines[i];
        m_left = std::min(m_left, line.x);
        right = std::max(right, line.x + line.width);
        // Adds the first ascent, the steps between baselines and the last descent: two lines of
        // 0.8 and 0.2 give 0.8 + 1.0 + 0.2 = 2.0.
        m_lineBoxHeight += i == 0 ? line.ascent : lineStep(m_lines[i - 1], line);
        if (i + 1 == m_lines.size()) {
            m_lineBoxHeight += line.descent;
        }
    }
    m_width = std::max(0.0, right - m_left);
    if (m_lines.empty()) {
        m_baseline = primary.ascent();
        m_height = m_lineBoxHeight;
        m_inkTop = m_inkBottom = m_baseline;
        return;
    }
    // Marks above the first line and below the last stay inside the box.
    const double above = std::max(0.0, m_lines.front().inkAscent - m_lines.front().ascent);
    const double below = std::max(0.0, m_lines.back().inkDescent - m_lines.back().descent);
    // First-line ink reaching 0.95 over an ascent of 0.8 adds 0.15 on top, so the line box starts
    // at 0.15 and the first baseline lies at 0.95.
    m_height = above + m_lineBoxHeight + below;
    m_lineBoxTop = above;
    m_baseline = above + m_lines.front().ascent;
    double baseline = m_baseline;
    m_inkTop = INFINITY;
    m_inkBottom = -INFINITY;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const auto& line = m_lines[i];
        if (i > 0) {
            baseline += lineStep(m_lines[i - 1], line);
        }
        // Distances grow downwards from the top of the box, so ink above the baseline is
        // subtracted. A line without ink counts as a point on its baseline.
        m_inkTop = std::min(m_inkTop, baseline - line.inkAscent);
        m_inkBottom = std::max(m_inkBottom, baseline + line.inkDescent);
    }
}

// Changing m_size is enough, since the other measures are in ems. A size that is not finite leaves
// the present one. In a wrapped layout the breaks and offsets came from a width divided by the old
// size and would no longer match it.
void TextLayout::setSingleLineSize(double size)
{
    m_size = std::isfinite(size) ? std::max(0.1, size) : m_size;
}

// Characters already in the argument are skipped, so one string can gather those of several
// layouts.
void TextLayout::appendUndrawableCharacters(std::u32string& characters) const
{
    for (const char32_t c : m_undrawable) {
        if (characters.find(c) == std::u32string::npos) {
            characters.push_back(c);
        }
    }
}

} // namespace orvane::pdf::detail
