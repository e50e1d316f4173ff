/*
 * Picks the fonts that can draw a value's characters and measures their glyphs, with fontconfig
 * making the choice and HarfBuzz reading the files. A style, meaning a family list with bold and
 * italic, maps to one shared FontChain of sorted candidates, and a candidate's file is opened only
 * when a lookup reaches it. Opened faces sit in one process-wide store, so chains share them.
 * Neither chains nor faces are dropped while the program runs, which is why bare pointers to them
 * can be handed out and cached.
 */
#include "core/pdf/detail/shaping/TextShaping.h"

#include "core/common/Text.h"
#include "core/pdf/detail/shaping/TextFontChain.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>

namespace orvane::pdf::detail {

namespace {

bool containsAny(const std::string& haystack, std::initializer_list<std::string_view> needles)
{
    return std::any_of(needles.begin(), needles.end(), [&](std::string_view needle) {
        return haystack.find(needle) != std::string::npos;
    });
}

// Reads a big-endian signed value; both bytes must exist. Going through unsigned char keeps a low
// byte of 0x80 or more from spreading its sign over the high one: FF 38 gives 0xFF38, which is
// -200.
int readInt16(const char* data)
{
    const auto hi = static_cast<unsigned char>(data[0]);
    const auto lo = static_cast<unsigned char>(data[1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((hi << 8) | lo));
}

// Drops what would need escaping in a PDF name, so "Noto Sans" becomes "NotoSans"; the result is
// never empty.
std::string pdfNameCharacters(std::string_view name)
{
    std::string out;
    for (const char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (plain) {
            out += c;
        }
    }
    return out.empty() ? std::string("Font") : out;
}

// No glyph's extent packs to this (its top would lie below its bottom).
constexpr std::uint32_t unknownInkExtent = 0x8000'7FFF;

// Every face loaded so far (never unloaded: field values keep coming back to the same few fonts)
// and the sorted font lists per style. fontconfig is asked under this one lock, only on misses.
struct FontStore {
    std::mutex mutex;
    std::map<std::pair<std::string, unsigned>, std::unique_ptr<FontFace>> faces;

    const FontFace* face(const std::string& path, unsigned index)
    {
        // The lock is held while the file loads, so two threads cannot load the same face twice.
        // If loading throws, the slot stays null and the next call tries again.
        const std::lock_guard lock(mutex);
        auto& slot = faces[{path, index}];
        if (!slot) {
            slot = std::make_unique<FontFace>(path, index);
        }
        return slot.get();
    }
};

FontStore& fontStore()
{
    static FontStore store;
    return store;
}

} // namespace

FontChain::FontChain(const TextFont& font)
{
    // Null is a real cached answer here (no font has the character), so "not looked up yet" needs
    // its own marker.
    for (auto& face : m_commonFaces) {
        face.store(unknownFace(), std::memory_order_relaxed);
    }
    FcPattern* pattern = FcPatternCreate();
    std::string families = font.families;
    std::size_t start = 0;
    // The last piece sets start to size + 1, which ends the loop: "A, B" is cut at 0 and 2, then
    // start becomes 5. An empty list runs once and adds nothing.
    while (start <= families.size()) {
        auto end = families.find(',', start);
        if (end == std::string::npos) {
            end = families.size();
        }
        const std::string family =
            Text::trimmedOfWhiteSpaceAndLineBreaks(families.substr(start, end - start));
        if (!family.empty()) {
            FcPatternAddString(pattern, FC_FAMILY,
                               reinterpret_cast<const FcChar8*>(family.c_str()));
        }
        start = end + 1;
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, font.isBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, font.isItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    {
        const std::lock_guard lock(fontStore().mutex);
        // FcFontSort expects both substitutions first, the configured rules before the defaults.
        // Its FcTrue drops fonts that add no characters to those sorted ahead of them.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        m_set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    }
    FcPatternDestroy(pattern);
    if (m_set == nullptr) {
        return;
    }
    for (int i = 0; i < m_set->nfont; ++i) {
        FcPattern* match = m_set->fonts[i];
        FcChar8* file = nullptr;
        FcCharSet* characters = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetCharSet(match, FC_CHARSET, 0, &characters) != FcResultMatch) {
            continue;
        }
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        // Named instances of variable fonts are left to their default instance.
        if (index < 0 || (index >> 16) != 0) {
            // The upper 16 bits number the instance, so 0x10002 is skipped, while 2, the third
            // face of a collection, is kept.
            continue;
        }
        m_candidates.push_back(
            {reinterpret_cast<const char*>(file), static_cast<unsigned>(index), characters});
    }
}

FontChain::~FontChain()
{
    // The candidates' character sets belong to this set, so it has to live as long as the chain.
    if (m_set != nullptr) {
        FcFontSetDestroy(m_set);
    }
}

const FontFace* FontChain::primary() const
{
    // If loading throws, the once flag stays unset and a later call tries again. Without
    // candidates m_primary stays null and the call below throws.
    std::call_once(m_primaryOnce, [this] {
        if (!m_candidates.empty()) {
            m_primary = fontStore().face(m_candidates.front().path, m_candidates.front().index);
        }
    });
    if (m_primary == nullptr) {
        throw std::runtime_error("no font is installed");
    }
    return m_primary;
}

const FontFace* FontChain::faceFor(char32_t character) const
{
    // The characters of most values are read without a lock.
    if (character < m_commonFaces.size()) {
        const FontFace* known = m_commonFaces[character].load(std::memory_order_acquire);
        if (known != unknownFace()) {
            return known;
        }
    } else {
        const std::shared_lock lock(m_cacheMutex);
        if (const auto found = m_cache.find(character); found != m_cache.end()) {
            return found->second;
        }
    }
    const FontFace* chosen = nullptr;
    for (const auto& candidate : m_candidates) {
        // The character set comes from fontconfig and costs no file access; the face is opened
        // only on a hit, and its own character map has the last word.
        if (FcCharSetHasChar(candidate.characters, character)) {
            const FontFace* face = fontStore().face(candidate.path, candidate.index);
            if (face->hasGlyphFor(character)) {
                chosen = face;
                break;
            }
        }
    }
    if (character < m_commonFaces.size()) {
        // Pairs with the acquire load above, so a thread that sees the pointer also sees the
        // finished face. Threads racing here store the same pointer, since the store shares faces.
        m_commonFaces[character].store(chosen, std::memory_order_release);
    } else {
        const std::unique_lock lock(m_cacheMutex);
        m_cache.emplace(character, chosen);
    }
    return chosen;
}

// Finds one face for the whole run, in candidate order, or null when no single font covers it.
// Nothing is cached, and an empty run gets the first candidate's face.
const FontFace* FontChain::faceForAll(std::u32string_view characters) const
{
    for (const auto& candidate : m_candidates) {
        const bool covers = std::all_of(characters.begin(), characters.end(), [&](char32_t c) {
            return FcCharSetHasChar(candidate.characters, c) != FcFalse;
        });
        if (!covers) {
            continue;
        }
        const FontFace* face = fontStore().face(candidate.path, candidate.index);
        if (std::all_of(characters.begin(), characters.end(),
                        [&](char32_t c) { return face->hasGlyphFor(c); })) {
            return face;
        }
    }
    return nullptr;
}

const FontFace* FontChain::unknownFace()
{
    // The address of this byte differs from null and from every real face. It may only be
    // compared, never dereferenced.
    static const char marker = 0;
    return reinterpret_cast<const FontFace*>(&marker);
}

const FontChain& fontChainFor(const TextFont& font)
{
    // The size is not part of the key, so a style shares one chain at all sizes: bold italic
    // "Nimbus Sans" gives "Nimbus Sans|bi".
    const std::string key = font.families + (font.isBold ? "|b" : "|") + (font.isItalic ? "i" : "");
    // Each thread remembers the few styles it met, so layouts take no lock.
    thread_local std::vector<std::pair<std::string, const FontChain*>> known;
    for (const auto& [name, chain] : known) {
        if (name == key) {
            return *chain;
        }
    }
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<FontChain>> chains;
    const std::lock_guard lock(mutex);
    auto& slot = chains[key];
    if (!slot) {
        slot = std::make_unique<FontChain>(font);
    }
    known.emplace_back(key, slot.get());
    return *slot;
}

FontFace::FontFace(const std::string& path, unsigned index) : m_path(path), m_index(index)
{
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
    if (blob == nullptr) {
        throw std::runtime_error("cannot read font file " + path);
    }
    m_face = hb_face_create(blob, index);
    hb_blob_destroy(blob);
    hb_face_make_immutable(m_face);
    m_unitsPerEm = std::max(1u, hb_face_get_upem(m_face));
    // No scale is set, so HarfBuzz answers in font units; dividing by m_unitsPerEm turns them into
    // fractions of the font size.
    m_font = hb_font_create(m_face);
    hb_font_make_immutable(m_font);

    hb_blob_t* cff = hb_face_reference_table(m_face, HB_TAG('C', 'F', 'F', ' '));
    m_isCff = hb_blob_get_length(cff) > 0;
    hb_blob_destroy(cff);

    char name[128] = {};
    unsigned length = sizeof name;
    hb_ot_name_get_utf8(m_face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &length, name);
    m_postScriptName = pdfNameCharacters(name);

    const double unit = 1.0 / static_cast<double>(m_unitsPerEm);
    hb_font_extents_t extents{};
    if (hb_font_get_h_extents(m_font, &extents) != 0) {
        m_ascent = extents.ascender * unit;
        // HarfBuzz gives the descender as negative below the baseline; the sign is turned so that
        // -200 of 1000 units becomes 0.2.
        m_descent = -extents.descender * unit;
    }
    hb_blob_t* head = hb_face_reference_table(m_face, HB_TAG('h', 'e', 'a', 'd'));
    unsigned headLength = 0;
    const char* headData = hb_blob_get_data(head, &headLength);
    // The box is four 16-bit values at offsets 36 to 43 of the head table, hence 44 bytes. They
    // are scaled to thousandths of an em: -410 at 2048 units per em becomes -200.
    if (headLength >= 44) {
        for (std::size_t i = 0; i < 4; ++i) {
            m_boundingBox[i] =
                static_cast<int>(std::lround(readInt16(headData + 36 + 2 * i) * 1000.0 * unit));
        }
    }
    hb_blob_destroy(head);

    m_glyphCount = hb_face_get_glyph_count(m_face);
    m_inkExtents = std::make_unique<std::atomic<std::uint32_t>[]>(m_glyphCount);
    for (unsigned g = 0; g < m_glyphCount; ++g) {
        m_inkExtents[g].store(unknownInkExtent, std::memory_order_relaxed);
    }
}

FontFace::~FontFace()
{
    hb_font_destroy(m_font);
    hb_face_destroy(m_face);
}

bool FontFace::hasGlyphFor(char32_t character) const
{
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(m_font, character, &glyph) != 0;
}

std::uint32_t FontFace::nominalGlyph(char32_t character) const
{
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(m_font, character, &glyph) != 0 ? glyph : 0;
}

double FontFace::advance(std::uint32_t glyph) const
{
    return hb_font_get_glyph_h_advance(m_font, glyph) / static_cast<double>(m_unitsPerEm);
}

std::pair<double, double> FontFace::inkExtent(std::uint32_t glyph) const
{
    if (glyph >= m_glyphCount) {
        return {0, 0};
    }
    std::uint32_t packed = m_inkExtents[glyph].load(std::memory_order_relaxed);
    if (packed == unknownInkExtent) {
        hb_glyph_extents_t extents{};
        std::int32_t top = 0;
        std::int32_t bottom = 0;
        // HarfBuzz measures upwards, so the height is negative: a bearing of 700 and a height of
        // -900 give top 700 and bottom -200. A glyph without ink keeps 0 and 0.
        if (hb_font_get_glyph_extents(m_font, glyph, &extents) != 0 && extents.height != 0) {
            top = std::clamp<std::int32_t>(extents.y_bearing, -32767, 32767);
            bottom = std::clamp<std::int32_t>(extents.y_bearing + extents.height, -32767, 32767);
        }
        // The top goes in the high half and the bottom in the low half, so 700 and -200 pack to
        // 0x02BCFF38. The clamp at -32767 keeps a top from reaching the marker's 0x8000. Racing
        // threads compute the same value, so relaxed order is enough.
        packed = static_cast<std::uint32_t>(static_cast<std::uint16_t>(top)) << 16 |
                 static_cast<std::uint16_t>(bottom);
        m_inkExtents[glyph].store(packed, std::memory_order_relaxed);
    }
    const double unit = 1.0 / static_cast<double>(m_unitsPerEm);
    return {static_cast<std::int16_t>(packed >> 16) * unit,
            static_cast<std::int16_t>(packed & 0xFFFF) * unit};
}

TextFont fontForPdfName(std::string_view name, double size)
{
    const std::string lower = Text::lowercased(name);
    TextFont font;
    font.size = size;
    // The first match wins, so a name with both "mono" and "serif" gets the monospaced list.
    // "TiBI" matches "tibi" in three places and comes out as serif, bold and italic.
    if (containsAny(lower, {"cour", "mono"})) {
        font.families = "Nimbus Mono PS, DejaVu Sans Mono, Noto Sans Mono CJK JP";
    } else if (containsAny(lower, {"times", "tiro", "tibo", "tiit", "tibi", "roman", "serif"})) {
        font.families = "Nimbus Roman, DejaVu Serif, Noto Serif CJK JP";
    } else {
        font.families = "Nimbus Sans, DejaVu Sans, Noto Sans CJK JP";
    }
    font.isBold = containsAny(lower, {"bold", "hebo", "hebi", "cobo", "cobi", "tibo", "tibi"});
    font.isItalic =
        containsAny(lower, {"italic", "oblique", "heob", "hebi", "coob", "cobi", "tiit", "tibi"});
    return font;
}

} // namespace orvane::pdf::detail
