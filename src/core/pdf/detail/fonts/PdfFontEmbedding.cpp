/*
 * Turns the glyphs and texts used of one face into a composite PDF font whose file holds little
 * more than those glyphs. embedFont takes a compressed subset from subsetFile, which keeps earlier
 * ones or has HarfBuzz make a new one, then gives each pair of glyph and text a code and writes
 * widths, text map and dictionaries to match. A glyph with several texts needs several codes,
 * which TrueType gets through a map from code to glyph and CFF through copied glyphs. This relies
 * on equal glyphs standing next to each other in use.glyphs. The static caches are locked only for
 * lookup and insertion, so two threads may make the same entry and one of the results is not kept.
 */
#include "core/pdf/detail/fonts/PdfFontEmbedding.h"

#include "core/common/Hashing.h"
#include "core/pdf/detail/PdfCompression.h"
#include "core/pdf/detail/fonts/PdfCffGlyphCopies.h"

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace orvane::pdf::detail {

namespace {

// Writes the low 16 bits as four digits, filled from the right: 0x41 gives 0041. Higher bits are
// dropped.
std::string hex4(std::uint32_t value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out(4, '0');
    for (int i = 3; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = digits[value & 0xF];
        value >>= 4;
    }
    return out;
}

// Six capital letters from the face and its glyphs: the same subset always gets the same tag.
std::string subsetTag(const FontUse& use)
{
    // An FNV-1a style hash, fed with whole values where the standard one takes single bytes.
    std::uint64_t hash = 14695981039346656037ULL;
    auto mix = [&](std::uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ULL;
    };
    for (const char c : use.face->postScriptName()) {
        mix(static_cast<unsigned char>(c));
    }
    for (const auto& [glyph, text] : use.glyphs) {
        mix(glyph);
        for (const char16_t c : text) {
            mix(c);
        }
        // More than a UTF-16 unit can hold, so it marks the end of a text; without it a text's
        // last unit and the next glyph's number could be taken for each other.
        mix(0x10000);
    }
    std::string tag(6, 'A');
    for (auto& c : tag) {
        // Takes base-26 digits, lowest first: a hash of 27 would give BBAAAA.
        c = static_cast<char>('A' + hash % 26);
        hash /= 26;
    }
    return tag;
}

// Codes whose text is empty stand for nothing: readers must not show a character for them.
std::string toUnicodeMap(const std::map<std::uint16_t, std::u16string>& texts)
{
    std::string out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<std::uint16_t, const std::u16string*>> entries;
    for (const auto& [code, text] : texts) {
        // Points at the text in the caller's map, which outlives this list.
        entries.emplace_back(code, &text);
    }
    for (std::size_t i = 0; i < entries.size(); i += 100) {
        // A CMap block may hold at most 100 entries, so 250 codes are written as blocks of 100,
        // 100 and 50.
        const std::size_t count = std::min<std::size_t>(100, entries.size() - i);
        out += std::to_string(count) + " beginbfchar\n";
        for (std::size_t k = i; k < i + count; ++k) {
            out += "<" + hex4(entries[k].first) + "> <";
            // The target is UTF-16, so a character outside the basic plane comes out as its two
            // surrogates, eight digits in all. An empty text gives an empty pair of brackets.
            for (const char16_t c : *entries[k].second) {
                out += hex4(c);
            }
            out += ">\n";
        }
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

QPDFObjectHandle integerArray(std::initializer_list<long long> values)
{
    auto array = QPDFObjectHandle::newArray();
    for (const long long value : values) {
        array.appendItem(QPDFObjectHandle::newInteger(value));
    }
    return array;
}

struct SubsetResult {
    std::string bytes;
    // From the face's glyph ids to those in the subset.
    std::unordered_map<std::uint32_t, std::uint32_t> newGlyphs;
    // Can be more than the glyphs asked for, as glyph 0 and the parts of composite glyphs are kept
    // too.
    unsigned glyphCount = 0;
};

// Cuts the face down to the used glyphs and tells where each went. Any failure, an empty file
// included, throws, so a caller never gets half a result.
SubsetResult subsetFace(const FontFace& face, const std::vector<std::uint32_t>& used)
{
    std::unique_ptr<hb_subset_input_t, decltype(&hb_subset_input_destroy)> input(
        hb_subset_input_create_or_fail(), hb_subset_input_destroy);
    if (!input) {
        throw std::runtime_error("font subsetting failed");
    }
    hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
    // Glyph 0, the one for missing characters, stays in the subset even when no text uses it.
    hb_set_add(glyphs, 0);
    for (const std::uint32_t glyph : used) {
        hb_set_add(glyphs, glyph);
    }
    // Glyphs are chosen by id alone; none is to be kept on account of a character.
    hb_set_clear(hb_subset_input_unicode_set(input.get()));
    // A PDF shows glyphs by code: the tables that map characters or substitute glyphs would only
    // pull unused glyphs in.
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const hb_tag_t tag :
         {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
          HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'), HB_TAG('M', 'A', 'T', 'H'),
          HB_TAG('k', 'e', 'r', 'n'), HB_TAG('m', 'o', 'r', 'x'), HB_TAG('m', 'o', 'r', 't'),
          HB_TAG('k', 'e', 'r', 'x'), HB_TAG('v', 'h', 'e', 'a'), HB_TAG('v', 'm', 't', 'x'),
          HB_TAG('V', 'O', 'R', 'G'), HB_TAG('C', 'O', 'L', 'R'), HB_TAG('C', 'P', 'A', 'L'),
          HB_TAG('S', 'V', 'G', ' '), HB_TAG('s', 'b', 'i', 'x'), HB_TAG('C', 'B', 'D', 'T'),
          HB_TAG('C', 'B', 'L', 'C'), HB_TAG('E', 'B', 'D', 'T'), HB_TAG('E', 'B', 'L', 'C'),
          HB_TAG('D', 'S', 'I', 'G'), HB_TAG('m', 'e', 't', 'a')}) {
        hb_set_add(dropped, tag);
    }
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_NO_HINTING);
    std::unique_ptr<hb_subset_plan_t, decltype(&hb_subset_plan_destroy)> plan(
        hb_subset_plan_create_or_fail(face.face(), input.get()), hb_subset_plan_destroy);
    if (!plan) {
        throw std::runtime_error("font subsetting failed");
    }
    SubsetResult result;
    const hb_map_t* mapping = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
    for (const std::uint32_t glyph : used) {
        const hb_codepoint_t mapped = hb_map_get(mapping, glyph);
        // A glyph that the plan did not keep falls back to glyph 0, so that each used glyph has an
        // entry and the later at() calls find it.
        result.newGlyphs[glyph] = mapped == HB_MAP_VALUE_INVALID ? 0 : mapped;
    }
    hb_face_t* subset = hb_subset_plan_execute_or_fail(plan.get());
    if (subset == nullptr) {
        throw std::runtime_error("font subsetting failed");
    }
    result.glyphCount = hb_face_get_glyph_count(subset);
    hb_blob_t* blob = hb_face_reference_blob(subset);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    // Copies the bytes out, as the blob that owns them is released next.
    result.bytes.assign(data, length);
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    if (result.bytes.empty()) {
        throw std::runtime_error("font subsetting failed");
    }
    return result;
}

} // namespace

// Rounds to thousandths, the unit of a PDF's width array: an advance of 0.55566 gives 0.556, and
// embedFont writes 556. Positions computed from this value therefore agree with the widths in the
// file.
double pdfGlyphWidth(const FontFace& face, std::uint32_t glyph)
{
    return std::round(face.advance(glyph) * 1000) / 1000;
}

namespace {

// A subset font file, compressed, and where each used glyph went in it. A CFF subset may also
// hold copies of glyphs past its own ones (see FontUse).
struct SubsetFile {
    std::string compressed;
    // The size before compression, which the /Length1 of a TrueType font needs.
    std::size_t length = 0;
    std::unordered_map<std::uint32_t, std::uint32_t> newGlyphs;
    // Leaves the copies out, so it is also the index of the first copy.
    unsigned glyphCount = 0;
    // Stays false when copies were wanted but could not be added; further texts then share their
    // glyph's first code.
    bool hasCopies = false;
};

// Records of a batch mostly repeat the glyph sets of earlier ones, so subsets are kept (a few
// hundred at most) and shared by every thread. A subset depends only on its face and glyphs: the
// output is the same whether it was kept or made anew.
std::shared_ptr<const SubsetFile> subsetFile(const FontUse& use)
{
    // The face, its glyphs, and (CFF) the glyphs shown by a second code, once per further text.
    using Key = std::tuple<const FontFace*, std::vector<std::uint32_t>, std::vector<std::uint32_t>>;
    static std::mutex mutex;
    static std::map<Key, std::shared_ptr<const SubsetFile>> kept;
    Key key{use.face, {}, {}};
    // These names refer to the parts of key, so filling the lists fills the key.
    auto& [keyFace, glyphs, copies] = key;
    glyphs.reserve(use.glyphs.size());
    for (const auto& [glyph, text] : use.glyphs) {
        // Equal glyphs are adjacent, so comparing with the last one finds repeats: 5, 5, 5, 9
        // gives glyphs {5, 9} and, for CFF, copies {5, 5}.
        if (glyphs.empty() || glyphs.back() != glyph) {
            glyphs.push_back(glyph);
        } else if (use.face->isCff()) {
            copies.push_back(glyph);
        }
    }
    {
        const std::lock_guard lock(mutex);
        if (const auto found = kept.find(key); found != kept.end()) {
            return found->second;
        }
    }
    // Runs without the lock, so that a slow subset does not hold up threads whose subset is
    // already kept.
    SubsetResult subset = subsetFace(*use.face, glyphs);
    bool hasCopies = false;
    if (!copies.empty()) {
        std::vector<std::uint32_t> subsetCopies;
        for (const std::uint32_t glyph : copies) {
            // The copies are made in the subset, so they are named by its ids and not by the
            // face's.
            subsetCopies.push_back(subset.newGlyphs.at(glyph));
        }
        // A refusal is no error: the bytes are unchanged and the font works with one code per
        // glyph.
        hasCopies = appendGlyphCopies(subset.bytes, subsetCopies);
    }
    // Has to follow the copying, so that the copies' CIDs are covered too, and to precede the
    // length and the compression, which must see the final bytes.
    if (use.face->isCff() && !makeCidsGlyphIndices(subset.bytes)) {
        throw std::runtime_error("font subsetting failed");
    }
    auto file = std::make_shared<SubsetFile>();
    file->hasCopies = hasCopies;
    file->length = subset.bytes.size();
    file->newGlyphs = std::move(subset.newGlyphs);
    file->glyphCount = subset.glyphCount;
    file->compressed = flateCompressed(subset.bytes);
    const std::lock_guard lock(mutex);
    // Empties the whole cache when it is full. Subsets still in use live on through their shared
    // pointers.
    if (kept.size() >= 256) {
        kept.clear();
    }
    // If another thread stored the same key meanwhile, its entry stays and this call returns its
    // own equal file.
    kept.emplace(std::move(key), file);
    return file;
}

} // namespace

// Builds the font's objects in destination and returns the font with the code of each glyph and
// text pair, by which the page content must then show its glyphs.
EmbeddedFont embedFont(QPDF& destination, const FontUse& use)
{
    const FontFace& face = *use.face;
    const auto subset = subsetFile(use);

    EmbeddedFont embedded;
    std::map<std::uint16_t, std::u16string> texts;
    std::map<std::uint16_t, long long> widths;
    // A glyph's first text takes the code that is its subset glyph id; each further text a code
    // past the subset's glyphs, which /CIDToGIDMap leads to the same glyph (TrueType) or which is
    // a copy of the glyph in the subset (CFF, whose codes are glyph indices).
    const bool hasSecondCodes = !face.isCff() || subset->hasCopies;
    std::vector<std::uint16_t> glyphOfCode;
    // The first code past the subset's own glyphs, and at least 1, so a further text never takes
    // code 0.
    std::uint32_t nextCode = std::max(1u, subset->glyphCount);
    std::uint32_t previousGlyph = 0;
    bool isFirst = true;
    for (const auto& [glyph, text] : use.glyphs) {
        const auto glyphCode = static_cast<std::uint16_t>(subset->newGlyphs.at(glyph));
        std::uint16_t code = glyphCode;
        // Without room or means for another code, the text shares the glyph's first one.
        if (!isFirst && glyph == previousGlyph && hasSecondCodes && nextCode <= 0xFFFF) {
            // The map is made only once a further code is needed, starting as identity for the
            // codes below. With 10 glyphs and a second text for subset glyph 3, entries 0 to 9 map
            // to themselves and code 10 to 3.
            if (glyphOfCode.empty() && !face.isCff()) {
                glyphOfCode.resize(nextCode);
                for (std::size_t c = 0; c < glyphOfCode.size(); ++c) {
                    glyphOfCode[c] = static_cast<std::uint16_t>(c);
                }
            }
            // subsetFile listed the CFF copies in this same order, so the nth further text gets
            // the index of the nth copy.
            code = static_cast<std::uint16_t>(nextCode++);
            if (!face.isCff()) {
                glyphOfCode.push_back(glyphCode);
            }
        }
        isFirst = false;
        previousGlyph = glyph;
        embedded.codes[{glyph, text}] = code;
        // When a code is shared, emplace keeps the first text for it, while embedded.codes still
        // records each pair.
        texts.emplace(code, text);
        widths[code] = std::lround(pdfGlyphWidth(face, glyph) * 1000);
    }

    const std::string name = subsetTag(use) + "+" + face.postScriptName();
    auto fontFile = QPDFObjectHandle::newStream(&destination);
    // The data is already deflated, so it is stored as it is, with the filter named to match.
    fontFile.replaceStreamData(subset->compressed, QPDFObjectHandle::newName("/FlateDecode"),
                               QPDFObjectHandle::newNull());
    if (face.isCff()) {
        fontFile.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/OpenType"));
    } else {
        fontFile.getDict().replaceKey(
            "/Length1", QPDFObjectHandle::newInteger(static_cast<long long>(subset->length)));
    }
    const auto& box = face.boundingBox();
    auto descriptor = QPDFObjectHandle::newDictionary();
    descriptor.replaceKey("/Type", QPDFObjectHandle::newName("/FontDescriptor"));
    descriptor.replaceKey("/FontName", QPDFObjectHandle::newName("/" + name));
    descriptor.replaceKey("/Flags", QPDFObjectHandle::newInteger(4));
    descriptor.replaceKey("/FontBBox", integerArray({box[0], box[1], box[2], box[3]}));
    descriptor.replaceKey("/ItalicAngle", QPDFObjectHandle::newInteger(0));
    descriptor.replaceKey("/Ascent",
                          QPDFObjectHandle::newInteger(std::lround(face.ascent() * 1000)));
    descriptor.replaceKey("/Descent",
                          QPDFObjectHandle::newInteger(-std::lround(face.descent() * 1000)));
    descriptor.replaceKey("/CapHeight",
                          QPDFObjectHandle::newInteger(std::lround(face.ascent() * 1000)));
    descriptor.replaceKey("/StemV", QPDFObjectHandle::newInteger(80));
    descriptor.replaceKey(face.isCff() ? "/FontFile3" : "/FontFile2", fontFile);

    // Runs of consecutive codes share one array: c [w1 w2 ...].
    auto w = QPDFObjectHandle::newArray();
    // Needs the codes in ascending order, which the map gives. Codes 3, 4, 5 and 9 become 3 [w3 w4
    // w5] 9 [w9].
    for (auto it = widths.begin(); it != widths.end();) {
        const std::uint16_t first = it->first;
        auto run = QPDFObjectHandle::newArray();
        // Wider than a code, so that after 0xFFFF it becomes 65536 and does not wrap to 0.
        std::uint32_t expected = first;
        while (it != widths.end() && it->first == expected) {
            run.appendItem(QPDFObjectHandle::newInteger(it->second));
            ++expected;
            ++it;
        }
        w.appendItem(QPDFObjectHandle::newInteger(first));
        w.appendItem(run);
    }

    auto systemInfo = QPDFObjectHandle::newDictionary();
    systemInfo.replaceKey("/Registry", QPDFObjectHandle::newString("Adobe"));
    systemInfo.replaceKey("/Ordering", QPDFObjectHandle::newString("Identity"));
    systemInfo.replaceKey("/Supplement", QPDFObjectHandle::newInteger(0));
    auto cidFont = QPDFObjectHandle::newDictionary();
    cidFont.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
    cidFont.replaceKey("/Subtype",
                       QPDFObjectHandle::newName(face.isCff() ? "/CIDFontType0" : "/CIDFontType2"));
    cidFont.replaceKey("/BaseFont", QPDFObjectHandle::newName("/" + name));
    cidFont.replaceKey("/CIDSystemInfo", systemInfo);
    cidFont.replaceKey("/FontDescriptor", destination.makeIndirectObject(descriptor));
    cidFont.replaceKey("/W", w);
    // No further codes were given out, so each code is its glyph's id. A CFF font gets no such
    // entry at all: its codes lead to glyphs through the CIDs set in subsetFile.
    if (!face.isCff() && glyphOfCode.empty()) {
        cidFont.replaceKey("/CIDToGIDMap", QPDFObjectHandle::newName("/Identity"));
    } else if (!face.isCff()) {
        std::string map;
        map.reserve(2 * glyphOfCode.size());
        // Two bytes per code, high byte first, at twice the code's value.
        for (const std::uint16_t glyph : glyphOfCode) {
            map += static_cast<char>(glyph >> 8);
            map += static_cast<char>(glyph & 0xFF);
        }
        cidFont.replaceKey("/CIDToGIDMap", newCompressedStream(destination, map));
    }

    auto font = QPDFObjectHandle::newDictionary();
    font.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
    font.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type0"));
    font.replaceKey("/BaseFont", QPDFObjectHandle::newName("/" + name));
    // Codes in the page are two bytes and serve directly as CIDs.
    font.replaceKey("/Encoding", QPDFObjectHandle::newName("/Identity-H"));
    font.replaceKey("/DescendantFonts",
                    QPDFObjectHandle::newArray({destination.makeIndirectObject(cidFont)}));
    font.replaceKey("/ToUnicode", newCompressedStream(destination, toUnicodeMap(texts)));
    font.replaceKey(ownFaceKey, QPDFObjectHandle::newString(faceIdentity(face)));
    embedded.font = destination.makeIndirectObject(font);
    return embedded;
}

// Combines the PostScript name, the index in the file and a digest of the bytes, so faces of the
// same name but different content get different identities.
std::string faceIdentity(const FontFace& face)
{
    // Hashing a large face file takes a while, so each is hashed once per process.
    static std::mutex mutex;
    static std::map<std::pair<std::string, unsigned>, std::string> digests;
    const auto key = std::make_pair(face.path(), face.index());
    {
        const std::lock_guard lock(mutex);
        if (const auto found = digests.find(key); found != digests.end()) {
            return found->second;
        }
    }
    // Hashed without the lock, so two threads may both do it the first time; they arrive at the
    // same string.
    hb_blob_t* blob = hb_face_reference_blob(face.face());
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    const std::uint64_t digest = Hashing::fnv1a64(std::string_view(data, length));
    hb_blob_destroy(blob);
    // Sixteen digits and the terminator; the format pads with zeros, so the digest has a fixed
    // width.
    char hex[17] = {};
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
    std::string identity = face.postScriptName() + " " + std::to_string(face.index()) + " " + hex;
    const std::lock_guard lock(mutex);
    // If another thread was first, emplace returns its entry. The string is copied out while the
    // lock is held.
    return digests.emplace(key, std::move(identity)).first->second;
}

} // namespace orvane::pdf::detail
