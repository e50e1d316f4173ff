/*
 * Turns a face and the glyphs shown from it, each paired with its text, into a composite PDF font
 * with an embedded subset. embedFont gets the compressed file from subsetFile, which runs
 * subsetFace and, for CFF faces, appends glyph copies before making CIDs equal glyph indices.
 * embedFont then hands out two-byte codes that follow the subset's numbering and writes widths,
 * ToUnicode map and dictionaries to match. The CFF helpers report trouble by returning false,
 * while subsetFace and subsetFile throw std::runtime_error. Subsets and face digests are kept for
 * the whole process, each map behind its own mutex, which is free during the slow work.
 */
#include "core/pdf/detail/PdfFontEmbedding.h"

#include "core/common/Hashing.h"
#include "core/pdf/detail/PdfCompression.h"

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

// Reads a CFF table's structures; every read is bounds-checked (a font file is outside data).
class CffReader {
  public:
    // Keeps a view, not a copy: the table's bytes must outlive the reader and stay in place while
    // it is used.
    explicit CffReader(std::string_view data) : m_data(data) {}

    // Returns a std::size_t, so that callers can shift and add the value without narrowing;
    // nullopt past the end.
    std::optional<std::size_t> byte(std::size_t at) const
    {
        if (at >= m_data.size()) {
            return std::nullopt;
        }
        // Going through unsigned char keeps bytes from 0x80 up positive where char is signed.
        return static_cast<unsigned char>(m_data[at]);
    }
    // Big-endian: the bytes 01 2C read with size 2 give 300. One byte past the end makes the whole
    // number nullopt, not a partial value.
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
    // Reads a two-byte count, the size of an offset, count + 1 offsets and then the data. Item i
    // runs from offset i to offset i + 1, and the last offset gives the end of the INDEX.
    std::optional<Index> index(std::size_t at) const
    {
        const auto count = number(at, 2);
        if (!count) {
            return std::nullopt;
        }
        Index result;
        // An empty INDEX is its two count bytes alone, with no offset size after them.
        if (*count == 0) {
            result.end = at + 2;
            return result;
        }
        const auto offSize = byte(at + 2);
        if (!offSize || *offSize < 1 || *offSize > 4) {
            return std::nullopt;
        }
        const std::size_t offsets = at + 3;
        // Offsets count from 1, so this is the byte before the data. With at 0, two items and
        // one-byte offsets, the offsets fill bytes 3 to 5 and dataStart is 5; an offset of 1 then
        // leads to byte 6, the first data byte.
        const std::size_t dataStart = offsets + (*count + 1) * *offSize - 1;
        std::optional<std::size_t> previous = number(offsets, *offSize);
        for (std::size_t i = 1; i <= *count; ++i) {
            const auto next = number(offsets + i * *offSize, *offSize);
            // Offsets must not go backwards or leave the table. Callers rely on this: they walk
            // and copy the item ranges without further checks.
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
    struct Operand {
        long value = 0;
        // Counted from the start of the table, not of the dictionary, so that the operand can be
        // patched in the table directly.
        std::size_t at = 0;
        // Includes the prefix byte: an operand written as 29 and four value bytes has size 5.
        std::size_t size = 0;
    };
    struct TopDict {
        bool hasRos = false;
        // Both offsets count from the table's start and stay 0 when the operator is missing or its
        // operand is negative.
        std::size_t charset = 0;
        std::size_t charStrings = 0;
        // Each operator's last operand, where it is written and in how many bytes.
        std::map<std::size_t, Operand> lastOperands;
    };
    // A dictionary writes operands before their operator, so they collect in a list until an
    // operator byte takes the last one and clears it. The range must lie inside the table, as the
    // ranges from index() do; the unchecked read of the first byte depends on it.
    std::optional<TopDict> topDict(std::size_t start, std::size_t end) const
    {
        TopDict dict;
        std::vector<Operand> operands;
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
                    // Two-byte operators are keyed as 1200 plus their second byte, which keeps
                    // them apart from the one-byte ones: 12 30 (ROS) becomes 1230, 12 37
                    // (FDSelect) becomes 1237.
                    op = 1200 + *b1;
                }
                if (op == 1230) {
                    dict.hasRos = true;
                } else if (op == 15 && !operands.empty() && operands.back().value >= 0) {
                    dict.charset = static_cast<std::size_t>(operands.back().value);
                } else if (op == 17 && !operands.empty() && operands.back().value >= 0) {
                    dict.charStrings = static_cast<std::size_t>(operands.back().value);
                }
                // An operator without operands leaves no entry, so a lookup treats it like a
                // missing one; a repeated operator overwrites the earlier entry.
                if (!operands.empty()) {
                    dict.lastOperands[op] = operands.back();
                }
                operands.clear();
            } else if (b0 == 28 || b0 == 29) {
                const std::size_t size = b0 == 28 ? 2 : 4;
                const auto value = number(at + 1, size);
                if (!value) {
                    return std::nullopt;
                }
                // The casts to the signed type of the same width bring back the sign: the two
                // bytes FF FF mean -1, not 65535.
                operands.push_back({size == 2 ? static_cast<std::int16_t>(*value)
                                              : static_cast<std::int32_t>(*value),
                                    at, 1 + size});
                at += 1 + size;
            } else if (b0 == 30) {
                // A real: nibbles up to an end nibble; not an offset, so only skipped.
                const std::size_t realAt = at++;
                for (bool done = false; !done; ++at) {
                    const auto b = byte(at);
                    if (!b) {
                        return std::nullopt;
                    }
                    done = (*b & 0x0F) == 0x0F || (*b >> 4) == 0x0F;
                }
                // The value -1 stands in for the real number, so the checks for a non-negative
                // offset above pass over it.
                operands.push_back({-1, realAt, at - realAt});
            } else if (b0 >= 32 && b0 <= 246) {
                // One byte covers -107 to 107: 139 is 0 and 239 is 100.
                operands.push_back({static_cast<long>(b0) - 139, at, 1});
                ++at;
            } else if (b0 >= 247 && b0 <= 254) {
                const auto b1 = byte(at + 1);
                if (!b1) {
                    return std::nullopt;
                }
                // Two bytes cover 108 to 1131 and the same range below zero. The bytes 248 and 10
                // give 256 + 10 + 108 = 374, and 252 and 10 give -374.
                const long magnitude = (static_cast<long>(b0 >= 251 ? b0 - 251 : b0 - 247) << 8) +
                                       static_cast<long>(*b1) + 108;
                operands.push_back({b0 >= 251 ? -magnitude : magnitude, at, 2});
                at += 2;
            } else {
                // The remaining first bytes are reserved in a dictionary, and without a known
                // length nothing after them can be read.
                return std::nullopt;
            }
        }
        return dict;
    }

  private:
    std::string_view m_data;
};

// Fills the digits from the right and keeps just the low 16 bits: 300 gives 012C.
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
    // The start value and the multiplier below are those of 64-bit FNV-1a, here fed whole values
    // instead of single bytes.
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
        // Ends an entry with a value no char16_t can hold, so that a text's last character and the
        // next glyph number do not run together.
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
    // Points into the given map instead of copying its texts; the list gives positions to cut
    // blocks by, which a map lacks.
    std::vector<std::pair<std::uint16_t, const std::u16string*>> entries;
    for (const auto& [code, text] : texts) {
        entries.emplace_back(code, &text);
    }
    // A bfchar block may hold at most 100 entries, so 250 codes become blocks of 100, 100 and 50,
    // each announcing its own count.
    for (std::size_t i = 0; i < entries.size(); i += 100) {
        const std::size_t count = std::min<std::size_t>(100, entries.size() - i);
        out += std::to_string(count) + " beginbfchar\n";
        for (std::size_t k = i; k < i + count; ++k) {
            out += "<" + hex4(entries[k].first) + "> <";
            // Written as UTF-16 units: a ligature's text gives several groups of four digits, a
            // character beyond U+FFFF its surrogate pair, and an empty text leaves <>.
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
    // From the face's glyph ids to those in the subset; a glyph the subset does not hold leads to
    // 0.
    std::unordered_map<std::uint32_t, std::uint32_t> newGlyphs;
    unsigned glyphCount = 0;
};

// Uses a HarfBuzz plan and then executes it, because the plan is what tells where each old glyph
// id went. Failure at any stage throws std::runtime_error.
SubsetResult subsetFace(const FontFace& face, const std::vector<std::uint32_t>& used)
{
    std::unique_ptr<hb_subset_input_t, decltype(&hb_subset_input_destroy)> input(
        hb_subset_input_create_or_fail(), hb_subset_input_destroy);
    if (!input) {
        throw std::runtime_error("font subsetting failed");
    }
    hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
    // Glyph 0 (.notdef) stays in whether or not it is used; ids that find no place in the subset
    // are sent to it below.
    hb_set_add(glyphs, 0);
    for (const std::uint32_t glyph : used) {
        hb_set_add(glyphs, glyph);
    }
    // With no characters requested, glyph ids alone decide what the subset keeps.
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
        // Tags are added to the set HarfBuzz already filled, so its own default drops stay in
        // force.
        hb_set_add(dropped, tag);
    }
    // Retaining glyph ids is not asked for, so the subset numbers its glyphs afresh without gaps,
    // and codes must go through newGlyphs.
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
    // The data belongs to the blob, so it is copied before the blob is released.
    result.bytes.assign(data, length);
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    if (result.bytes.empty()) {
        throw std::runtime_error("font subsetting failed");
    }
    return result;
}

// Big-endian and without a bounds check: callers make sure that four bytes exist at the position.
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
        // The table directory follows a 12-byte header, with 16 bytes per table: tag, checksum,
        // offset and length, four bytes each.
        const std::size_t record = 12 + 16 * i;
        if (record + 16 > fontFile.size()) {
            return false;
        }
        if (fontFile.compare(record, 4, "CFF ") != 0) {
            continue;
        }
        const std::size_t offset = readUint32(fontFile, record + 8);
        const std::size_t length = readUint32(fontFile, record + 12);
        // Comparing the length with what is left after the offset avoids a sum that could
        // overflow.
        if (offset > fontFile.size() || length > fontFile.size() - offset) {
            return false;
        }
        // Works on a copy, so a failure below leaves the font file as it was.
        std::string table = fontFile.substr(offset, length);
        if (!makeCffCidsGlyphIndices(table)) {
            return false;
        }
        // The call above keeps the table's length, so the other tables' offsets in the directory
        // still hold.
        fontFile.replace(offset, length, table);
        // The table's checksum: the sum of its big-endian words, zero-padded.
        table.resize((table.size() + 3) / 4 * 4, '\0');
        std::uint32_t sum = 0;
        for (std::size_t at = 0; at < table.size(); at += 4) {
            // The sum wraps at 32 bits, as the OpenType checksum is defined to do.
            sum += readUint32(table, at);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            fontFile[record + 4 + k] = static_cast<char>((sum >> (8 * (3 - k))) & 0xFF);
        }
        return true;
    }
    return false;
}

// Appends the low bytes of the value in big-endian order: 300 in two bytes is 01 2C, in four 00 00
// 01 2C.
void putNumber(std::string& out, std::size_t value, std::size_t size)
{
    for (std::size_t i = size; i-- > 0;) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Appends copies of the given glyphs to a CFF table, numbered on from its last glyph, with the
// charstrings, charset entries and font dictionaries of the originals (a CID-keyed table gets
// CIDs equal to the glyph indices). The new charset, FDSelect and CharStrings go at the table's
// end and the Top DICT's offsets to them are rewritten in place, so nothing else moves. False,
// with the table unchanged, when those offsets are not written in five bytes.
bool appendCffGlyphCopies(std::string& cff, const std::vector<std::uint32_t>& copiesOf)
{
    const CffReader reader(cff);
    const auto headerSize = reader.byte(2);
    const auto names = headerSize ? reader.index(*headerSize) : std::nullopt;
    const auto tops = names ? reader.index(names->end) : std::nullopt;
    // The offsets patched below belong to one font, so a table with several Top DICTs is refused.
    if (!tops || tops->items.size() != 1) {
        return false;
    }
    const auto top = reader.topDict(tops->items.front().first, tops->items.front().second);
    if (!top) {
        return false;
    }
    // Finds an operand written as prefix 29 and four bytes, which can hold any new offset without
    // resizing the dictionary. The prefix is checked besides the size because a real number may
    // take five bytes too.
    auto fiveByte = [&](std::size_t op) -> const CffReader::Operand* {
        const auto found = top->lastOperands.find(op);
        if (found == top->lastOperands.end() || found->second.size != 5 ||
            reader.byte(found->second.at) != std::optional<std::size_t>(29)) {
            return nullptr;
        }
        return &found->second;
    };
    const auto* charsetOperand = fiveByte(15);
    const auto* charStringsOperand = fiveByte(17);
    const auto* fdSelectOperand = top->hasRos ? fiveByte(1237) : nullptr;
    if (charsetOperand == nullptr || charStringsOperand == nullptr ||
        (top->hasRos && fdSelectOperand == nullptr)) {
        return false;
    }
    const auto charStrings = reader.index(top->charStrings);
    if (!charStrings || charStrings->items.empty()) {
        return false;
    }
    const std::size_t count = charStrings->items.size();
    const std::size_t total = count + copiesOf.size();
    // Glyph counts are two-byte fields in CFF and maxp, and a copy must name a glyph that the
    // table already has.
    if (total > 65535 || std::any_of(copiesOf.begin(), copiesOf.end(),
                                     [&](std::uint32_t glyph) { return glyph >= count; })) {
        return false;
    }
    if (top->hasRos) {
        // CIDs stay below CIDCount (8720 when the dictionary leaves it out).
        const auto cidCount = top->lastOperands.find(1234);
        const long most = cidCount == top->lastOperands.end() ? 8720 : cidCount->second.value;
        // CIDs will run up to total - 1. With a CIDCount of 50 and 60 glyphs the value has to
        // grow, which needs a five-byte operand to overwrite; the default of 8720 has no operand
        // at all, so it cannot be raised.
        if (most < static_cast<long>(total) &&
            (cidCount == top->lastOperands.end() || fiveByte(1234) == nullptr)) {
            return false;
        }
    }

    // Each glyph's charset entry (a name's string id, or a CID) and font dictionary. Glyph 0 has
    // no entry: a copy of it (the blank glyph drawn for characters no font has) is named
    // .notdef too.
    std::vector<std::size_t> entries(1, 0);
    const auto format = reader.byte(top->charset);
    std::size_t at = top->charset + 1;
    // Format 0 lists one two-byte entry per glyph, starting with glyph 1.
    if (format == std::optional<std::size_t>(0)) {
        for (; entries.size() < count; at += 2) {
            const auto entry = reader.number(at, 2);
            if (!entry) {
                return false;
            }
            entries.push_back(*entry);
        }
    } else if (format == std::optional<std::size_t>(1) || format == std::optional<std::size_t>(2)) {
        // Formats 1 and 2 hold ranges: a first id and how many more follow it, in one or two
        // bytes. First 10 with 3 left gives the entries 10, 11, 12 and 13.
        const std::size_t leftSize = *format == 1 ? 1 : 2;
        while (entries.size() < count) {
            const auto first = reader.number(at, 2);
            const auto left = reader.number(at + 2, leftSize);
            if (!first || !left) {
                return false;
            }
            // The last range may reach past the glyphs there are, so the count ends it as well.
            for (std::size_t k = 0; k <= *left && entries.size() < count; ++k) {
                entries.push_back(*first + k);
            }
            at += 2 + leftSize;
        }
    } else {
        return false;
    }
    // The font dictionary number of each glyph; stays empty for a name-keyed table, which has no
    // FDSelect.
    std::vector<std::size_t> dictionaries;
    if (top->hasRos) {
        const auto fdSelect = static_cast<std::size_t>(fdSelectOperand->value);
        const auto fdFormat = reader.byte(fdSelect);
        if (fdFormat == std::optional<std::size_t>(0)) {
            for (std::size_t glyph = 0; glyph < count; ++glyph) {
                const auto fd = reader.byte(fdSelect + 1 + glyph);
                if (!fd) {
                    return false;
                }
                dictionaries.push_back(*fd);
            }
        } else if (fdFormat == std::optional<std::size_t>(3)) {
            const auto ranges = reader.number(fdSelect + 1, 2);
            if (!ranges) {
                return false;
            }
            for (std::size_t r = 0; r < *ranges; ++r) {
                const std::size_t range = fdSelect + 3 + 3 * r;
                const auto first = reader.number(range, 2);
                const auto fd = reader.byte(range + 2);
                // The field after a range is the first glyph of the next one or, after the last
                // range, the closing glyph count, so one read serves both cases.
                const auto next = reader.number(range + 3, 2);
                if (!first || !fd || !next || *first != dictionaries.size() || *next < *first ||
                    *next > count) {
                    return false;
                }
                // Extends the list to where the next range starts. Ranges starting at 0 and 5 with
                // a closing 8 give five entries of the first dictionary, then three of the second;
                // the check above makes sure they join without gaps.
                dictionaries.resize(*next, *fd);
            }
        }
        // Catches both an FDSelect format not read above and ranges that stop short of the last
        // glyph.
        if (dictionaries.size() != count) {
            return false;
        }
    }

    // The new structures are built apart from the table, which keeps it unchanged if a later check
    // fails. Their final offsets are the table's present size plus what has been added so far.
    std::string added;
    const std::size_t charsetAt = cff.size();
    // Format 0 for the new charset: two bytes per glyph from glyph 1 on, whatever format the old
    // one had.
    added += '\0';
    for (std::size_t glyph = 1; glyph < total; ++glyph) {
        const std::size_t original = glyph < count ? glyph : copiesOf[glyph - count];
        // In a name-keyed table a copy repeats its original's string id, so both carry the same
        // glyph name.
        putNumber(added, top->hasRos ? glyph : entries[original], 2);
    }
    const std::size_t fdSelectAt = cff.size() + added.size();
    if (top->hasRos) {
        added += '\0';
        for (std::size_t glyph = 0; glyph < total; ++glyph) {
            const std::size_t original = glyph < count ? glyph : copiesOf[glyph - count];
            added += static_cast<char>(dictionaries[original]);
        }
    }
    const std::size_t charStringsAt = cff.size() + added.size();
    putNumber(added, total, 2);
    // Four-byte offsets, enough for any charstring data within the size limit checked below.
    added += '\4';
    std::size_t offset = 1;
    std::string data;
    for (std::size_t glyph = 0; glyph < total; ++glyph) {
        putNumber(added, offset, 4);
        const auto& [start, end] =
            charStrings->items[glyph < count ? glyph : copiesOf[glyph - count]];
        data.append(cff, start, end - start);
        offset += end - start;
    }
    // An INDEX has one offset more than items, marking the end of the last. Charstrings of 3 and 5
    // bytes get the offsets 1, 4 and 9.
    putNumber(added, offset, 4);
    added += data;
    // The dictionary stores offsets as signed four-byte integers, so a larger table could not be
    // addressed.
    if (cff.size() + added.size() > 0x7FFFFFFF) {
        return false;
    }

    // Overwrites the four value bytes behind the prefix. The dictionary keeps its size, so the
    // positions of the other operands stay right from one patch to the next.
    auto patch = [&](const CffReader::Operand& operand, std::size_t value) {
        std::string bytes;
        putNumber(bytes, value, 4);
        cff.replace(operand.at + 1, 4, bytes);
    };
    // The reader views the table's bytes, so read everything before the table grows.
    const auto* cidCount = top->hasRos ? fiveByte(1234) : nullptr;
    cff += added;
    patch(*charsetOperand, charsetAt);
    patch(*charStringsOperand, charStringsAt);
    if (top->hasRos) {
        patch(*fdSelectOperand, fdSelectAt);
        // CIDCount is raised when too small but not lowered; set to total, it covers the highest
        // CID, total - 1.
        if (cidCount != nullptr && cidCount->value < static_cast<long>(total)) {
            patch(*cidCount, total);
        }
    }
    return true;
}

// Big-endian and without a bounds check, so table sizes have to be verified before calling.
std::size_t readUint16(const std::string& data, std::size_t at)
{
    return std::size_t{static_cast<unsigned char>(data[at])} << 8 |
           static_cast<unsigned char>(data[at + 1]);
}

// Appends copies of glyphs to an OpenType font file with a CFF table (appendCffGlyphCopies),
// with the glyph count and horizontal metrics to match, so that one glyph can be shown by
// several codes. False, with the file unchanged, when it cannot be extended so.
bool appendGlyphCopies(std::string& fontFile, const std::vector<std::uint32_t>& copiesOf)
{
    // The blob borrows fontFile's bytes without copying them, so the string must not change while
    // the blob and the face are in use.
    std::unique_ptr<hb_blob_t, decltype(&hb_blob_destroy)> blob(
        hb_blob_create(fontFile.data(), static_cast<unsigned>(fontFile.size()),
                       HB_MEMORY_MODE_READONLY, nullptr, nullptr),
        hb_blob_destroy);
    std::unique_ptr<hb_face_t, decltype(&hb_face_destroy)> face(hb_face_create(blob.get(), 0),
                                                                hb_face_destroy);
    // Copies one table's bytes; a table the font lacks comes back empty and then fails the size
    // checks below.
    auto table = [&](hb_tag_t tag) {
        hb_blob_t* found = hb_face_reference_table(face.get(), tag);
        unsigned length = 0;
        const char* data = hb_blob_get_data(found, &length);
        std::string bytes(data == nullptr ? "" : std::string(data, length));
        hb_blob_destroy(found);
        return bytes;
    };
    std::map<hb_tag_t, std::string> replaced{
        {HB_TAG('C', 'F', 'F', ' '), table(HB_TAG('C', 'F', 'F', ' '))},
        {HB_TAG('m', 'a', 'x', 'p'), table(HB_TAG('m', 'a', 'x', 'p'))},
        {HB_TAG('h', 'h', 'e', 'a'), table(HB_TAG('h', 'h', 'e', 'a'))},
        {HB_TAG('h', 'm', 't', 'x'), table(HB_TAG('h', 'm', 't', 'x'))}};
    std::string& maxp = replaced[HB_TAG('m', 'a', 'x', 'p')];
    std::string& hhea = replaced[HB_TAG('h', 'h', 'e', 'a')];
    std::string& hmtx = replaced[HB_TAG('h', 'm', 't', 'x')];
    // These sizes cover the fields read next: the glyph count at byte 4 of maxp and the number of
    // full metrics at byte 34 of hhea.
    if (maxp.size() < 6 || hhea.size() < 36) {
        return false;
    }
    const std::size_t count = readUint16(maxp, 4);
    const std::size_t longMetrics = readUint16(hhea, 34);
    // hmtx holds longMetrics pairs of advance and bearing, four bytes each, then a two-byte
    // bearing for each remaining glyph. Its size is checked before the CFF table is extended, so
    // the reads below stay inside.
    if (longMetrics == 0 || longMetrics > count ||
        hmtx.size() < 4 * longMetrics + 2 * (count - longMetrics) ||
        !appendCffGlyphCopies(replaced[HB_TAG('C', 'F', 'F', ' ')], copiesOf)) {
        return false;
    }
    // Every glyph gets its advance and side bearing written out, the copies those of their
    // originals.
    const std::size_t total = count + copiesOf.size();
    std::string metrics;
    for (std::size_t glyph = 0; glyph < total; ++glyph) {
        const std::size_t original = glyph < count ? glyph : copiesOf[glyph - count];
        // Glyphs past the full metrics share the last advance. With three full metrics, glyph 5
        // takes its advance from byte 8 and its bearing from byte 12 + 2 * 2 = 16.
        const std::size_t advance = readUint16(hmtx, 4 * std::min(original, longMetrics - 1));
        const std::size_t bearing =
            original < longMetrics
                ? readUint16(hmtx, 4 * original + 2)
                : readUint16(hmtx, 4 * longMetrics + 2 * (original - longMetrics));
        putNumber(metrics, advance, 2);
        putNumber(metrics, bearing, 2);
    }
    hmtx = metrics;
    std::string number;
    putNumber(number, total, 2);
    maxp.replace(4, 2, number);
    // Each glyph now has a full pair, so the number of full metrics equals the glyph count; the
    // old value would make readers take the new pairs for bare bearings.
    hhea.replace(34, 2, number);

    std::unique_ptr<hb_face_t, decltype(&hb_face_destroy)> builder(hb_face_builder_create(),
                                                                   hb_face_destroy);
    // The first call passes no buffer and just returns the number of tables; the second fills the
    // list.
    std::vector<hb_tag_t> tags(hb_face_get_table_tags(face.get(), 0, nullptr, nullptr));
    unsigned tagCount = static_cast<unsigned>(tags.size());
    hb_face_get_table_tags(face.get(), 0, &tagCount, tags.data());
    for (std::size_t i = 0; i < tagCount; ++i) {
        hb_blob_t* bytes = nullptr;
        if (const auto found = replaced.find(tags[i]); found != replaced.end()) {
            bytes =
                hb_blob_create(found->second.data(), static_cast<unsigned>(found->second.size()),
                               HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr);
        } else {
            bytes = hb_face_reference_table(face.get(), tags[i]);
        }
        const bool added = hb_face_builder_add_table(builder.get(), tags[i], bytes);
        // The builder holds its own reference to the table, so this one is released whether or not
        // adding worked.
        hb_blob_destroy(bytes);
        if (!added) {
            return false;
        }
    }
    // Asking the builder for its blob writes out a complete font file with a new table directory,
    // which makes room for the tables that grew.
    hb_blob_t* built = hb_face_reference_blob(builder.get());
    unsigned length = 0;
    const char* data = hb_blob_get_data(built, &length);
    std::string result(data == nullptr ? "" : std::string(data, length));
    hb_blob_destroy(built);
    if (result.empty()) {
        return false;
    }
    // The face and the blob still refer to fontFile's bytes, so both are let go before the string
    // is replaced.
    face.reset();
    blob.reset();
    fontFile = std::move(result);
    return true;
}

} // namespace

// Rewrites the charset of a CID-keyed table in place so that each glyph's CID is its index. The
// table keeps its length, which lets makeCidsGlyphIndices put it back without moving other tables.
// False leaves the table unchanged; a name-keyed table counts as success and is not touched.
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
    // Zero means that the Top DICT gave no usable offset, so there is no charset in the table to
    // overwrite.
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
        // Walks the ranges to find where the charset ends; the loop step moves past a range after
        // its glyphs are counted.
        for (std::size_t glyph = 1; glyph < glyphCount; end += 2 + leftSize) {
            const auto left = reader.number(end + 2, leftSize);
            if (!left) {
                return false;
            }
            // The field counts the glyphs after the first, so a range with 3 left covers four.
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
        // The field for the rest of a range limits it to 256 or 65536 glyphs. In format 1, 600
        // glyphs need three ranges: from CID 1 with 255 left, from 257 with 255 left and from 513
        // with 86 left.
        const std::size_t most = *format == 1 ? 256 : 65536;
        for (std::size_t glyph = 1; glyph < glyphCount;) {
            const std::size_t count = std::min(most, glyphCount - glyph);
            put(glyph, 2);
            put(count - 1, *format == 1 ? 1 : 2);
            glyph += count;
        }
    }
    // Keeps the new charset within the old one's bytes, so that it cannot overwrite the structure
    // behind it.
    if (identity.size() > end - top->charset) {
        return false;
    }
    // Replaces as many bytes as it writes, so no offset moves; bytes left over from a longer old
    // charset stay behind unread.
    cff.replace(top->charset, identity.size(), identity);
    return true;
}

// Rounds to three decimals, so that a thousandfold is the whole number embedFont writes to /W: an
// advance of 0.55566 becomes 0.556, written as 556.
double pdfGlyphWidth(const FontFace& face, std::uint32_t glyph)
{
    return std::round(face.advance(glyph) * 1000) / 1000;
}

namespace {

// A subset font file, compressed, and where each used glyph went in it. A CFF subset may also
// hold copies of glyphs past its own ones (see FontUse).
struct SubsetFile {
    std::string compressed;
    // The size before compression, which /Length1 needs for a TrueType file.
    std::size_t length = 0;
    std::unordered_map<std::uint32_t, std::uint32_t> newGlyphs;
    // Taken before copies are appended, so it leaves them out and is also the glyph index of the
    // first copy.
    unsigned glyphCount = 0;
    // Also false when the font could not be extended; embedFont then gives a glyph's further texts
    // the code of its first.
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
    // The key holds the face's address, not its content, so one address has to stand for the same
    // face as long as entries are kept.
    static std::map<Key, std::shared_ptr<const SubsetFile>> kept;
    Key key{use.face, {}, {}};
    auto& [keyFace, glyphs, copies] = key;
    glyphs.reserve(use.glyphs.size());
    for (const auto& [glyph, text] : use.glyphs) {
        // Relies on entries of one glyph following each other. Glyph 7 with three texts adds one 7
        // to glyphs and, for a CFF face, two to copies. A TrueType face needs no copies, so there
        // the further texts do not change the key.
        if (glyphs.empty() || glyphs.back() != glyph) {
            glyphs.push_back(glyph);
        } else if (use.face->isCff()) {
            copies.push_back(glyph);
        }
    }
    {
        // Held for the lookup alone, so threads can subset at the same time. Two may make the same
        // subset; the later emplace then changes nothing, and both results are equal.
        const std::lock_guard lock(mutex);
        if (const auto found = kept.find(key); found != kept.end()) {
            return found->second;
        }
    }
    SubsetResult subset = subsetFace(*use.face, glyphs);
    bool hasCopies = false;
    if (!copies.empty()) {
        std::vector<std::uint32_t> subsetCopies;
        for (const std::uint32_t glyph : copies) {
            // The copies are made in the subset, so the face's glyph ids are translated first;
            // each is present because it is also in glyphs.
            subsetCopies.push_back(subset.newGlyphs.at(glyph));
        }
        hasCopies = appendGlyphCopies(subset.bytes, subsetCopies);
    }
    // Comes after the copies are appended, so that it works on the final table, copies included.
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
    // Emptying the map is enough to bound it: callers still using a subset hold it through their
    // own shared pointer.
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
    // past the subset's glyphs, which /CIDToGIDMap leads to the same glyph (TrueType) or which is
    // a copy of the glyph in the subset (CFF, whose codes are glyph indices).
    const bool hasSecondCodes = !face.isCff() || subset->hasCopies;
    // Stays empty until a TrueType glyph needs a second code; empty later means that codes and
    // glyph ids agree.
    std::vector<std::uint16_t> glyphOfCode;
    // The subset's own glyphs take the codes below this. subsetFile lists copies in the order the
    // loop below meets them, so each new CFF code is the index of its copy: with 4 glyphs, one at
    // 2 with two texts gets the codes 2 and 4.
    std::uint32_t nextCode = std::max(1u, subset->glyphCount);
    std::uint32_t previousGlyph = 0;
    bool isFirst = true;
    for (const auto& [glyph, text] : use.glyphs) {
        const auto glyphCode = static_cast<std::uint16_t>(subset->newGlyphs.at(glyph));
        std::uint16_t code = glyphCode;
        if (!isFirst && glyph == previousGlyph && hasSecondCodes && nextCode <= 0xFFFF) {
            // Before the first extra code, the codes so far are mapped to themselves. The list is
            // then exactly nextCode long, so each push_back below lands at the index of the code
            // just given.
            if (glyphOfCode.empty() && !face.isCff()) {
                glyphOfCode.resize(nextCode);
                for (std::size_t c = 0; c < glyphOfCode.size(); ++c) {
                    glyphOfCode[c] = static_cast<std::uint16_t>(c);
                }
            }
            code = static_cast<std::uint16_t>(nextCode++);
            if (!face.isCff()) {
                glyphOfCode.push_back(glyphCode);
            }
        }
        isFirst = false;
        previousGlyph = glyph;
        embedded.codes[{glyph, text}] = code;
        // emplace keeps the first text when a code comes up again, as it does when a further text
        // has to share its glyph's code.
        texts.emplace(code, text);
        widths[code] = std::lround(pdfGlyphWidth(face, glyph) * 1000);
    }

    // Six letters and a plus sign before the name are how PDF marks a subset font; the same name
    // must appear in the descriptor and in both font dictionaries.
    const std::string name = subsetTag(use) + "+" + face.postScriptName();
    auto fontFile = QPDFObjectHandle::newStream(&destination);
    // The bytes are already compressed, so they are stored as they are and the filter just
    // declares it.
    fontFile.replaceStreamData(subset->compressed, QPDFObjectHandle::newName("/FlateDecode"),
                               QPDFObjectHandle::newNull());
    // A CFF face is embedded as a whole OpenType file, which PDF expects under /FontFile3 with
    // this subtype; TrueType goes under /FontFile2 with its uncompressed length.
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
    // PDF writes depth below the baseline as a negative number, hence the change of sign.
    descriptor.replaceKey("/Descent",
                          QPDFObjectHandle::newInteger(-std::lround(face.descent() * 1000)));
    descriptor.replaceKey("/CapHeight",
                          QPDFObjectHandle::newInteger(std::lround(face.ascent() * 1000)));
    descriptor.replaceKey("/StemV", QPDFObjectHandle::newInteger(80));
    descriptor.replaceKey(face.isCff() ? "/FontFile3" : "/FontFile2", fontFile);

    // Runs of consecutive codes share one array: c [w1 w2 ...].
    auto w = QPDFObjectHandle::newArray();
    // Codes 1, 2 and 5 give 1 [w1 w2] 5 [w5]. The map's ascending order brings neighbouring codes
    // together.
    for (auto it = widths.begin(); it != widths.end();) {
        const std::uint16_t first = it->first;
        auto run = QPDFObjectHandle::newArray();
        // Wider than a code, so that it can step past 65535 without wrapping to 0.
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
    // /CIDToGIDMap applies to TrueType fonts; for CFF the code already is the glyph index in the
    // embedded file.
    if (!face.isCff() && glyphOfCode.empty()) {
        cidFont.replaceKey("/CIDToGIDMap", QPDFObjectHandle::newName("/Identity"));
    } else if (!face.isCff()) {
        std::string map;
        map.reserve(2 * glyphOfCode.size());
        // Two bytes per code, high byte first, with the position in the stream giving the code.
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
    // Identity-H takes each two-byte code as the CID itself, which is why the codes above can
    // follow glyph ids directly.
    font.replaceKey("/Encoding", QPDFObjectHandle::newName("/Identity-H"));
    font.replaceKey("/DescendantFonts",
                    QPDFObjectHandle::newArray({destination.makeIndirectObject(cidFont)}));
    font.replaceKey("/ToUnicode", newCompressedStream(destination, toUnicodeMap(texts)));
    font.replaceKey(ownFaceKey, QPDFObjectHandle::newString(faceIdentity(face)));
    embedded.font = destination.makeIndirectObject(font);
    return embedded;
}

// Joins the PostScript name, the index within the file and a digest of the file's bytes, so two
// files that share a name still differ.
std::string faceIdentity(const FontFace& face)
{
    // Hashing a large face file takes a while, so each is hashed once per process.
    static std::mutex mutex;
    static std::map<std::pair<std::string, unsigned>, std::string> digests;
    // The path and index select the entry, so a file replaced while the process runs keeps the
    // identity computed first.
    const auto key = std::make_pair(face.path(), face.index());
    {
        const std::lock_guard lock(mutex);
        if (const auto found = digests.find(key); found != digests.end()) {
            return found->second;
        }
    }
    hb_blob_t* blob = hb_face_reference_blob(face.face());
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    const std::uint64_t digest = Hashing::fnv1a64(std::string_view(data, length));
    hb_blob_destroy(blob);
    // Sixteen hex digits and the closing null; the format pads with zeros, so the digest has a
    // fixed width.
    char hex[17] = {};
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
    std::string identity = face.postScriptName() + " " + std::to_string(face.index()) + " " + hex;
    const std::lock_guard lock(mutex);
    // If another thread stored the same key meanwhile, emplace keeps that entry and returns it.
    // The result is copied out before the lock is released.
    return digests.emplace(key, std::move(identity)).first->second;
}

} // namespace orvane::pdf::detail
