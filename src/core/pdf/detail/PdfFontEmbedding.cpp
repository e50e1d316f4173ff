#include "core/pdf/detail/PdfFontEmbedding.h"

#include "core/pdf/detail/PdfCompression.h"

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>

namespace orvane::pdf::detail {

namespace {

// Reads a CFF table's structures; every read is bounds-checked (a font file is outside data).
class CffReader {
  public:
    explicit CffReader(std::string_view data) : m_data(data) {}

    std::optional<std::size_t> byte(std::size_t at) const
    {
        if (at >= m_data.size()) {
            return std::nullopt;
        }
        return static_cast<unsigned char>(m_data[at]);
    }
    std::optional<std::size_t> number(std::size_t at, std::size_t size) const
    {
        std::size_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const auto b = byte(at + i);
            if (!b) {
                return std::nullopt;
            }
            value = value << 8 | *b;
        }
        return value;
    }

    // An INDEX at the offset: its items as [start, end) ranges and the offset past it.
    struct Index {
        std::vector<std::pair<std::size_t, std::size_t>> items;
        std::size_t end = 0;
    };
    std::optional<Index> index(std::size_t at) const
    {
        const auto count = number(at, 2);
        if (!count) {
            return std::nullopt;
        }
        Index result;
        if (*count == 0) {
            result.end = at + 2;
            return result;
        }
        const auto offSize = byte(at + 2);
        if (!offSize || *offSize < 1 || *offSize > 4) {
            return std::nullopt;
        }
        const std::size_t offsets = at + 3;
        const std::size_t dataStart = offsets + (*count + 1) * *offSize - 1;
        std::optional<std::size_t> previous = number(offsets, *offSize);
        for (std::size_t i = 1; i <= *count; ++i) {
            const auto next = number(offsets + i * *offSize, *offSize);
            if (!previous || !next || *next < *previous || dataStart + *next > m_data.size()) {
                return std::nullopt;
            }
            result.items.emplace_back(dataStart + *previous, dataStart + *next);
            previous = next;
        }
        result.end = dataStart + *previous;
        return result;
    }

    // The Top DICT operators this reader needs: whether ROS is present, the charset and the
    // CharStrings offsets.
    struct TopDict {
        bool hasRos = false;
        std::size_t charset = 0;
        std::size_t charStrings = 0;
    };
    std::optional<TopDict> topDict(std::size_t start, std::size_t end) const
    {
        TopDict dict;
        std::vector<long> operands;
        for (std::size_t at = start; at < end;) {
            const std::size_t b0 = *byte(at);
            if (b0 <= 21) {
                std::size_t op = b0;
                ++at;
                if (b0 == 12) {
                    const auto b1 = byte(at++);
                    if (!b1) {
                        return std::nullopt;
                    }
                    op = 1200 + *b1;
                }
                if (op == 1230) {
                    dict.hasRos = true;
                } else if (op == 15 && !operands.empty() && operands.back() >= 0) {
                    dict.charset = static_cast<std::size_t>(operands.back());
                } else if (op == 17 && !operands.empty() && operands.back() >= 0) {
                    dict.charStrings = static_cast<std::size_t>(operands.back());
                }
                operands.clear();
            } else if (b0 == 28 || b0 == 29) {
                const std::size_t size = b0 == 28 ? 2 : 4;
                const auto value = number(at + 1, size);
                if (!value) {
                    return std::nullopt;
                }
                operands.push_back(size == 2 ? static_cast<std::int16_t>(*value)
                                             : static_cast<std::int32_t>(*value));
                at += 1 + size;
            } else if (b0 == 30) {
                // A real: nibbles up to an end nibble; not an offset, so only skipped.
                ++at;
                for (bool done = false; !done; ++at) {
                    const auto b = byte(at);
                    if (!b) {
                        return std::nullopt;
                    }
                    done = (*b & 0x0F) == 0x0F || (*b >> 4) == 0x0F;
                }
                operands.push_back(-1);
            } else if (b0 >= 32 && b0 <= 246) {
                operands.push_back(static_cast<long>(b0) - 139);
                ++at;
            } else if (b0 >= 247 && b0 <= 254) {
                const auto b1 = byte(at + 1);
                if (!b1) {
                    return std::nullopt;
                }
                const long magnitude = (static_cast<long>(b0 >= 251 ? b0 - 251 : b0 - 247) << 8) +
                                       static_cast<long>(*b1) + 108;
                operands.push_back(b0 >= 251 ? -magnitude : magnitude);
                at += 2;
            } else {
                return std::nullopt;
            }
        }
        return dict;
    }

  private:
    std::string_view m_data;
};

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
        mix(0x10000);
    }
    std::string tag(6, 'A');
    for (auto& c : tag) {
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
        entries.emplace_back(code, &text);
    }
    for (std::size_t i = 0; i < entries.size(); i += 100) {
        const std::size_t count = std::min<std::size_t>(100, entries.size() - i);
        out += std::to_string(count) + " beginbfchar\n";
        for (std::size_t k = i; k < i + count; ++k) {
            out += "<" + hex4(entries[k].first) + "> <";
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
    std::unordered_map<std::uint32_t, std::uint32_t> newGlyphs;
    unsigned glyphCount = 0;
};

SubsetResult subsetFace(const FontFace& face, const std::vector<std::uint32_t>& used)
{
    std::unique_ptr<hb_subset_input_t, decltype(&hb_subset_input_destroy)> input(
        hb_subset_input_create_or_fail(), hb_subset_input_destroy);
    if (!input) {
        throw std::runtime_error("font subsetting failed");
    }
    hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
    hb_set_add(glyphs, 0);
    for (const std::uint32_t glyph : used) {
        hb_set_add(glyphs, glyph);
    }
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
    result.bytes.assign(data, length);
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    if (result.bytes.empty()) {
        throw std::runtime_error("font subsetting failed");
    }
    return result;
}

std::uint32_t readUint32(const std::string& data, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = value << 8 | static_cast<unsigned char>(data[at + i]);
    }
    return value;
}

// Gives the glyphs of a CID-keyed CFF table in an OpenType file the CIDs of their indices, so
// that every reader finds a glyph by its code whether it goes through CIDs or not. Returns
// false when the file cannot be read.
bool makeCidsGlyphIndices(std::string& fontFile)
{
    if (fontFile.size() < 12) {
        return false;
    }
    const std::size_t tables = std::size_t{static_cast<unsigned char>(fontFile[4])} << 8 |
                               std::size_t{static_cast<unsigned char>(fontFile[5])};
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t record = 12 + 16 * i;
        if (record + 16 > fontFile.size()) {
            return false;
        }
        if (fontFile.compare(record, 4, "CFF ") != 0) {
            continue;
        }
        const std::size_t offset = readUint32(fontFile, record + 8);
        const std::size_t length = readUint32(fontFile, record + 12);
        if (offset > fontFile.size() || length > fontFile.size() - offset) {
            return false;
        }
        std::string table = fontFile.substr(offset, length);
        if (!makeCffCidsGlyphIndices(table)) {
            return false;
        }
        fontFile.replace(offset, length, table);
        // The table's checksum: the sum of its big-endian words, zero-padded.
        table.resize((table.size() + 3) / 4 * 4, '\0');
        std::uint32_t sum = 0;
        for (std::size_t at = 0; at < table.size(); at += 4) {
            sum += readUint32(table, at);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            fontFile[record + 4 + k] = static_cast<char>((sum >> (8 * (3 - k))) & 0xFF);
        }
        return true;
    }
    return false;
}

} // namespace

bool makeCffCidsGlyphIndices(std::string& cff)
{
    const CffReader reader(cff);
    const auto headerSize = reader.byte(2);
    if (!headerSize) {
        return false;
    }
    const auto names = reader.index(*headerSize);
    if (!names) {
        return false;
    }
    const auto tops = reader.index(names->end);
    if (!tops || tops->items.empty()) {
        return false;
    }
    const auto top = reader.topDict(tops->items.front().first, tops->items.front().second);
    if (!top) {
        return false;
    }
    if (!top->hasRos) {
        // Name-keyed: readers select its glyphs by index already.
        return true;
    }
    if (top->charset == 0 || top->charStrings == 0) {
        return false;
    }
    const auto charStrings = reader.index(top->charStrings);
    const auto format = reader.byte(top->charset);
    if (!charStrings || !format || (*format != 0 && *format != 1 && *format != 2)) {
        return false;
    }
    const std::size_t glyphCount = charStrings->items.size();
    // The bytes the charset takes now.
    std::size_t end = top->charset + 1;
    if (*format == 0) {
        end += 2 * (glyphCount > 0 ? glyphCount - 1 : 0);
    } else {
        const std::size_t leftSize = *format == 1 ? 1 : 2;
        for (std::size_t glyph = 1; glyph < glyphCount; end += 2 + leftSize) {
            const auto left = reader.number(end + 2, leftSize);
            if (!left) {
                return false;
            }
            glyph += *left + 1;
        }
    }
    if (end > cff.size()) {
        return false;
    }
    // The same format again, counting up from CID 1: never longer than the sparse original.
    std::string identity(1, static_cast<char>(*format));
    auto put = [&](std::size_t value, std::size_t size) {
        for (std::size_t i = size; i-- > 0;) {
            identity += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    if (*format == 0) {
        for (std::size_t glyph = 1; glyph < glyphCount; ++glyph) {
            put(glyph, 2);
        }
    } else {
        const std::size_t most = *format == 1 ? 256 : 65536;
        for (std::size_t glyph = 1; glyph < glyphCount;) {
            const std::size_t count = std::min(most, glyphCount - glyph);
            put(glyph, 2);
            put(count - 1, *format == 1 ? 1 : 2);
            glyph += count;
        }
    }
    if (identity.size() > end - top->charset) {
        return false;
    }
    cff.replace(top->charset, identity.size(), identity);
    return true;
}

double pdfGlyphWidth(const FontFace& face, std::uint32_t glyph)
{
    return std::round(face.advance(glyph) * 1000) / 1000;
}

namespace {

// A subset font file, compressed, and where each used glyph went in it.
struct SubsetFile {
    std::string compressed;
    std::size_t length = 0;
    std::unordered_map<std::uint32_t, std::uint32_t> newGlyphs;
    unsigned glyphCount = 0;
};

// Records of a batch mostly repeat the glyph sets of earlier ones, so subsets are kept (a few
// hundred at most) and shared by every thread. A subset depends only on its face and glyphs: the
// output is the same whether it was kept or made anew.
std::shared_ptr<const SubsetFile> subsetFile(const FontUse& use)
{
    using Key = std::pair<const FontFace*, std::vector<std::uint32_t>>;
    static std::mutex mutex;
    static std::map<Key, std::shared_ptr<const SubsetFile>> kept;
    Key key{use.face, {}};
    key.second.reserve(use.glyphs.size());
    for (const auto& [glyph, text] : use.glyphs) {
        if (key.second.empty() || key.second.back() != glyph) {
            key.second.push_back(glyph);
        }
    }
    {
        const std::lock_guard lock(mutex);
        if (const auto found = kept.find(key); found != kept.end()) {
            return found->second;
        }
    }
    SubsetResult subset = subsetFace(*use.face, key.second);
    if (use.face->isCff() && !makeCidsGlyphIndices(subset.bytes)) {
        throw std::runtime_error("font subsetting failed");
    }
    auto file = std::make_shared<SubsetFile>();
    file->length = subset.bytes.size();
    file->newGlyphs = std::move(subset.newGlyphs);
    file->glyphCount = subset.glyphCount;
    file->compressed = flateCompressed(subset.bytes);
    const std::lock_guard lock(mutex);
    if (kept.size() >= 256) {
        kept.clear();
    }
    kept.emplace(std::move(key), file);
    return file;
}

} // namespace

EmbeddedFont embedFont(QPDF& destination, const FontUse& use)
{
    const FontFace& face = *use.face;
    const auto subset = subsetFile(use);

    EmbeddedFont embedded;
    std::map<std::uint16_t, std::u16string> texts;
    std::map<std::uint16_t, long long> widths;
    // A glyph's first text takes the code that is its subset glyph id; each further text a code
    // past the subset's glyphs, which /CIDToGIDMap leads to the same glyph.
    std::vector<std::uint16_t> glyphOfCode;
    std::uint32_t nextCode = std::max(1u, subset->glyphCount);
    std::uint32_t previousGlyph = 0;
    bool isFirst = true;
    for (const auto& [glyph, text] : use.glyphs) {
        const auto glyphCode = static_cast<std::uint16_t>(subset->newGlyphs.at(glyph));
        std::uint16_t code = glyphCode;
        if (!isFirst && glyph == previousGlyph && !face.isCff() && nextCode <= 0xFFFF) {
            if (glyphOfCode.empty()) {
                glyphOfCode.resize(nextCode);
                for (std::size_t c = 0; c < glyphOfCode.size(); ++c) {
                    glyphOfCode[c] = static_cast<std::uint16_t>(c);
                }
            }
            code = static_cast<std::uint16_t>(nextCode++);
            glyphOfCode.push_back(glyphCode);
        }
        isFirst = false;
        previousGlyph = glyph;
        embedded.codes[{glyph, text}] = code;
        texts.emplace(code, text);
        widths[code] = std::lround(pdfGlyphWidth(face, glyph) * 1000);
    }

    const std::string name = subsetTag(use) + "+" + face.postScriptName();
    auto fontFile = QPDFObjectHandle::newStream(&destination);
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
    for (auto it = widths.begin(); it != widths.end();) {
        const std::uint16_t first = it->first;
        auto run = QPDFObjectHandle::newArray();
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
    if (!face.isCff() && glyphOfCode.empty()) {
        cidFont.replaceKey("/CIDToGIDMap", QPDFObjectHandle::newName("/Identity"));
    } else if (!face.isCff()) {
        std::string map;
        map.reserve(2 * glyphOfCode.size());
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
    font.replaceKey("/Encoding", QPDFObjectHandle::newName("/Identity-H"));
    font.replaceKey("/DescendantFonts",
                    QPDFObjectHandle::newArray({destination.makeIndirectObject(cidFont)}));
    font.replaceKey("/ToUnicode", newCompressedStream(destination, toUnicodeMap(texts)));
    embedded.font = destination.makeIndirectObject(font);
    return embedded;
}

} // namespace orvane::pdf::detail
