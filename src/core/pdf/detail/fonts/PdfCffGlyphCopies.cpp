/*
 * Edits the CFF table of a font file byte by byte, either renumbering a CID-keyed charset so that
 * each CID equals its glyph index or adding duplicate glyphs past the last one. CffReader walks
 * header, Name INDEX and Top DICT INDEX to the Top DICT, whose operands locate the charset,
 * CharStrings and FDSelect. Renumbering overwrites bytes and keeps the table's length, while
 * copying puts new structures at the end and patches offsets of fixed width. Two further functions
 * apply these edits to a whole font file, one refreshing the table's checksum, the other
 * rebuilding the file with HarfBuzz. Checks come before writes, so a false result leaves the
 * caller's string as it was.
 */
#include "core/pdf/detail/fonts/PdfCffGlyphCopies.h"

#include <hb.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace orvane::pdf::detail {

namespace {

// Reads a CFF table's structures; every read is bounds-checked (a font file is outside data).
class CffReader {
  public:
    // Keeps a view, not a copy: the string must outlive the reader, and must not grow while the
    // reader is still asked for anything.
    explicit CffReader(std::string_view data) : m_data(data) {}

    std::optional<std::size_t> byte(std::size_t at) const
    {
        if (at >= m_data.size()) {
            return std::nullopt;
        }
        // Through unsigned char, so that a byte of 0x80 or more becomes 128 to 255 and not a huge
        // value from sign extension.
        return static_cast<unsigned char>(m_data[at]);
    }
    // Reads size bytes, highest first: 01 2C gives 300. One byte past the end makes the whole
    // number nullopt, so callers test once per field.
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
        // Offsets are absolute in the table, not relative to the INDEX.
        std::vector<std::pair<std::size_t, std::size_t>> items;
        // Where the next structure starts; the Top DICT INDEX is found only by the end of the Name
        // INDEX.
        std::size_t end = 0;
    };
    std::optional<Index> index(std::size_t at) const
    {
        const auto count = number(at, 2);
        if (!count) {
            return std::nullopt;
        }
        Index result;
        // An empty INDEX is its two count bytes alone, with no offset size or offsets after them.
        if (*count == 0) {
            result.end = at + 2;
            return result;
        }
        const auto offSize = byte(at + 2);
        if (!offSize || *offSize < 1 || *offSize > 4) {
            return std::nullopt;
        }
        const std::size_t offsets = at + 3;
        // Stored offsets count from the byte before the data, hence the minus one. With the INDEX
        // at 0, two items and one-byte offsets, the offsets sit at 3 to 5, dataStart is 5, and a
        // first offset of 1 leads to byte 6.
        const std::size_t dataStart = offsets + (*count + 1) * *offSize - 1;
        std::optional<std::size_t> previous = number(offsets, *offSize);
        for (std::size_t i = 1; i <= *count; ++i) {
            const auto next = number(offsets + i * *offSize, *offSize);
            // Offsets may not decrease and each item must end inside the table, so topDict and the
            // charstring copying can use a range without checking it again.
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
        // A real number is stored as -1, which the tests for a non-negative offset turn away.
        long value = 0;
        // Position of the operand's first byte, the one that tells its form; the value bytes
        // follow it.
        std::size_t at = 0;
        // Counts that first byte too, so a four-byte integer has size 5.
        std::size_t size = 0;
    };
    struct TopDict {
        bool hasRos = false;
        // Stays 0 when the operator is missing; makeCffCidsGlyphIndices refuses a CID-keyed table
        // in that case.
        std::size_t charset = 0;
        std::size_t charStrings = 0;
        // Each operator's last operand, where it is written and in how many bytes.
        std::map<std::size_t, Operand> lastOperands;
    };
    // Operands come before their operator, so they are collected until an operator byte arrives,
    // then filed under it and cleared. The range must lie inside the table, as index() ensures,
    // because the first byte of each token is read without a test.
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
                    // Two-byte operators get numbers clear of the one-byte 0 to 21: 12 30 (ROS)
                    // becomes 1230, 12 34 (CIDCount) 1234 and 12 37 (FDSelect) 1237.
                    op = 1200 + *b1;
                }
                if (op == 1230) {
                    dict.hasRos = true;
                } else if (op == 15 && !operands.empty() && operands.back().value >= 0) {
                    dict.charset = static_cast<std::size_t>(operands.back().value);
                } else if (op == 17 && !operands.empty() && operands.back().value >= 0) {
                    dict.charStrings = static_cast<std::size_t>(operands.back().value);
                }
                // An operator without operands gets no entry, so a later lookup treats it as
                // absent.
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
                // The signed casts restore the sign: FF FE after a 28 is read as 65534 and stored
                // as -2.
                operands.push_back({size == 2 ? static_cast<std::int16_t>(*value)
                                              : static_cast<std::int32_t>(*value),
                                    at, 1 + size});
                at += 1 + size;
            } else if (b0 == 30) {
                // A real: nibbles up to an end nibble; not an offset, so only skipped.
                const std::size_t realAt = at++;
                // Either half of a byte can hold the end nibble 0xF, so both are tested. For 1E 2A
                // 5F the loop ends on 5F and the operand spans three bytes.
                for (bool done = false; !done; ++at) {
                    const auto b = byte(at);
                    if (!b) {
                        return std::nullopt;
                    }
                    done = (*b & 0x0F) == 0x0F || (*b >> 4) == 0x0F;
                }
                operands.push_back({-1, realAt, at - realAt});
            } else if (b0 >= 32 && b0 <= 246) {
                // One byte covers -107 to 107: byte 139 is 0 and byte 32 is -107.
                operands.push_back({static_cast<long>(b0) - 139, at, 1});
                ++at;
            } else if (b0 >= 247 && b0 <= 254) {
                const auto b1 = byte(at + 1);
                if (!b1) {
                    return std::nullopt;
                }
                // Two bytes carry on where the one-byte form stops: F7 00 is 108, and FE FF is -(3
                // * 256 + 255 + 108) = -1131.
                const long magnitude = (static_cast<long>(b0 >= 251 ? b0 - 251 : b0 - 247) << 8) +
                                       static_cast<long>(*b1) + 108;
                operands.push_back({b0 >= 251 ? -magnitude : magnitude, at, 2});
                at += 2;
            } else {
                // The remaining lead bytes (22 to 27, 31 and 255) have no known length here, so
                // the walk cannot go on past them.
                return std::nullopt;
            }
        }
        return dict;
    }

  private:
    std::string_view m_data;
};

// Does no bounds check of its own: callers make sure that four bytes exist at the offset.
std::uint32_t readUint32(const std::string& data, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = value << 8 | static_cast<unsigned char>(data[at + i]);
    }
    return value;
}

// Appends the value highest byte first, so 300 in two bytes is 01 2C. Bits that do not fit in size
// bytes are dropped, so callers must keep the value in range.
void putNumber(std::string& out, std::size_t value, std::size_t size)
{
    for (std::size_t i = size; i-- > 0;) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Each glyph's charset entry (a name's string id, or a CID). Glyph 0 has no entry: a copy of it
// (the blank glyph drawn for characters no font has) is named .notdef too.
std::optional<std::vector<std::size_t>> charsetEntries(const CffReader& reader, std::size_t charset,
                                                       std::size_t count)
{
    // Glyph 0 gets a placeholder so that a position in entries is a glyph index.
    std::vector<std::size_t> entries(1, 0);
    const auto format = reader.byte(charset);
    std::size_t at = charset + 1;
    if (format == std::optional<std::size_t>(0)) {
        for (; entries.size() < count; at += 2) {
            const auto entry = reader.number(at, 2);
            if (!entry) {
                return std::nullopt;
            }
            entries.push_back(*entry);
        }
    } else if (format == std::optional<std::size_t>(1) || format == std::optional<std::size_t>(2)) {
        // Formats 1 and 2 differ only in how wide the count of further glyphs in a range is.
        const std::size_t leftSize = *format == 1 ? 1 : 2;
        while (entries.size() < count) {
            const auto first = reader.number(at, 2);
            const auto left = reader.number(at + 2, leftSize);
            if (!first || !left) {
                return std::nullopt;
            }
            // A range covers left + 1 glyphs: first 10 with left 2 gives 10, 11, 12. The test
            // against count cuts a last range that runs past the glyphs. As each range adds at
            // least one entry, the outer loop ends.
            for (std::size_t k = 0; k <= *left && entries.size() < count; ++k) {
                entries.push_back(*first + k);
            }
            at += 2 + leftSize;
        }
    } else {
        return std::nullopt;
    }
    return entries;
}

// Each glyph's font dictionary in a CID-keyed table, from its FDSelect (formats 0 and 3).
std::optional<std::vector<std::size_t>> fontDictionaries(const CffReader& reader,
                                                         std::size_t fdSelect, std::size_t count)
{
    std::vector<std::size_t> dictionaries;
    const auto fdFormat = reader.byte(fdSelect);
    if (fdFormat == std::optional<std::size_t>(0)) {
        for (std::size_t glyph = 0; glyph < count; ++glyph) {
            const auto fd = reader.byte(fdSelect + 1 + glyph);
            if (!fd) {
                return std::nullopt;
            }
            dictionaries.push_back(*fd);
        }
    } else if (fdFormat == std::optional<std::size_t>(3)) {
        const auto ranges = reader.number(fdSelect + 1, 2);
        if (!ranges) {
            return std::nullopt;
        }
        for (std::size_t r = 0; r < *ranges; ++r) {
            // A range is three bytes, its first glyph and its dictionary. It ends where the next
            // one begins, and the two bytes after the last range close that one, so reading at
            // range + 3 works for both.
            const std::size_t range = fdSelect + 3 + 3 * r;
            const auto first = reader.number(range, 2);
            const auto fd = reader.byte(range + 2);
            const auto next = reader.number(range + 3, 2);
            // Ranges must join without gap or overlap and stay within count, otherwise the resize
            // below would shrink the list or give glyphs the wrong dictionary. Starts 0 and 5 with
            // end 8 give five glyphs the first dictionary and three the second.
            if (!first || !fd || !next || *first != dictionaries.size() || *next < *first ||
                *next > count) {
                return std::nullopt;
            }
            dictionaries.resize(*next, *fd);
        }
    }
    // Also catches an unknown format, which leaves the list empty, and ranges that stop early.
    // Callers may then index the result by any glyph below count.
    if (dictionaries.size() != count) {
        return std::nullopt;
    }
    return dictionaries;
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
    // Just one Top DICT is accepted, as only the first one's offsets are patched.
    if (!tops || tops->items.size() != 1) {
        return false;
    }
    const auto top = reader.topDict(tops->items.front().first, tops->items.front().second);
    if (!top) {
        return false;
    }
    // Gives the operator's last operand if it is written as byte 29 and four value bytes,
    // otherwise null. That form takes any new offset without changing the DICT's length. The
    // pointer leads into top and lives as long as it does.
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
    // The new INDEX stores its count in two bytes. Each source must be a glyph of the old table,
    // since it indexes the charstrings, charset entries and dictionaries below.
    if (total > 65535 || std::any_of(copiesOf.begin(), copiesOf.end(),
                                     [&](std::uint32_t glyph) { return glyph >= count; })) {
        return false;
    }
    if (top->hasRos) {
        // CIDs stay below CIDCount (8720 when the dictionary leaves it out).
        const auto cidCount = top->lastOperands.find(1234);
        const long most = cidCount == top->lastOperands.end() ? 8720 : cidCount->second.value;
        // The highest new CID is total - 1, so a lower CIDCount has to be raised, which needs an
        // operand that can be patched. A table of 8800 glyphs that leaves CIDCount out is refused:
        // 8720 is too low and there is nothing to rewrite.
        if (most < static_cast<long>(total) &&
            (cidCount == top->lastOperands.end() || fiveByte(1234) == nullptr)) {
            return false;
        }
    }

    const auto entries = charsetEntries(reader, top->charset, count);
    if (!entries) {
        return false;
    }
    std::vector<std::size_t> dictionaries;
    if (top->hasRos) {
        auto selected =
            fontDictionaries(reader, static_cast<std::size_t>(fdSelectOperand->value), count);
        if (!selected) {
            return false;
        }
        dictionaries = std::move(*selected);
    }

    // The new structures are built apart, since the charstring ranges refer to the old bytes and
    // the size check can still refuse. The position of each is the old size plus what has been
    // added before it.
    std::string added;
    const std::size_t charsetAt = cff.size();
    // Charset format 0: an entry of two bytes for each glyph but glyph 0, hence the loop from 1.
    added += '\0';
    for (std::size_t glyph = 1; glyph < total; ++glyph) {
        // With 5 glyphs and copiesOf {2, 2}, glyphs 5 and 6 both resolve to 2, while those below 5
        // stand for themselves.
        const std::size_t original = glyph < count ? glyph : copiesOf[glyph - count];
        putNumber(added, top->hasRos ? glyph : (*entries)[original], 2);
    }
    const std::size_t fdSelectAt = cff.size() + added.size();
    if (top->hasRos) {
        // FDSelect format 0: a dictionary byte for each glyph, this time with glyph 0.
        added += '\0';
        for (std::size_t glyph = 0; glyph < total; ++glyph) {
            const std::size_t original = glyph < count ? glyph : copiesOf[glyph - count];
            added += static_cast<char>(dictionaries[original]);
        }
    }
    const std::size_t charStringsAt = cff.size() + added.size();
    // The INDEX header: the count, then an offset size of 4 bytes, then total + 1 offsets that
    // start from 1.
    putNumber(added, total, 2);
    added += '\4';
    std::size_t offset = 1;
    std::string data;
    // Each offset is written before its charstring's length is added: lengths 10 and 20 give 1 and
    // 11 here, and the closing 31 after the loop.
    for (std::size_t glyph = 0; glyph < total; ++glyph) {
        putNumber(added, offset, 4);
        const auto& [start, end] =
            charStrings->items[glyph < count ? glyph : copiesOf[glyph - count]];
        data.append(cff, start, end - start);
        offset += end - start;
    }
    putNumber(added, offset, 4);
    added += data;
    // Offsets are patched into signed 32-bit operands, so the grown table may not pass the largest
    // such value.
    if (cff.size() + added.size() > 0x7FFFFFFF) {
        return false;
    }

    // Skips the leading 29 and replaces four bytes by four, so the other operands' positions and
    // the offsets worked out above still hold.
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
        // CIDCount is only ever raised; a value that already covers the new glyphs stays.
        if (cidCount != nullptr && cidCount->value < static_cast<long>(total)) {
            patch(*cidCount, total);
        }
    }
    return true;
}

// Like readUint32 it checks nothing: the table sizes are tested before it is called.
std::size_t readUint16(const std::string& data, std::size_t at)
{
    return std::size_t{static_cast<unsigned char>(data[at])} << 8 |
           static_cast<unsigned char>(data[at + 1]);
}

} // namespace

// Searches the file's table directory, records of 16 bytes after a 12-byte header, for the CFF
// table and edits a copy of it, so a refusal leaves the file alone. A file without such a table
// gives false.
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
        // Comparing length with what remains after offset avoids a sum that could wrap.
        if (offset > fontFile.size() || length > fontFile.size() - offset) {
            return false;
        }
        std::string table = fontFile.substr(offset, length);
        if (!makeCffCidsGlyphIndices(table)) {
            return false;
        }
        // The edited table is as long as before, so no other table moves and the record's offset
        // and length stay right.
        fontFile.replace(offset, length, table);
        // The table's checksum: the sum of its big-endian words, zero-padded.
        table.resize((table.size() + 3) / 4 * 4, '\0');
        // The padding went on the local copy after it was written back, so the file does not grow.
        // The sum is meant to wrap at 32 bits.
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

// Splits the file into tables, extends the four that depend on the glyph count and builds a new
// file from these and the untouched rest. The caller's string is assigned only once that has
// succeeded.
bool appendGlyphCopies(std::string& fontFile, const std::vector<std::uint32_t>& copiesOf)
{
    // The blob refers to fontFile's own bytes, so the string may not change while the blob or the
    // face is in use.
    std::unique_ptr<hb_blob_t, decltype(&hb_blob_destroy)> blob(
        hb_blob_create(fontFile.data(), static_cast<unsigned>(fontFile.size()),
                       HB_MEMORY_MODE_READONLY, nullptr, nullptr),
        hb_blob_destroy);
    std::unique_ptr<hb_face_t, decltype(&hb_face_destroy)> face(hb_face_create(blob.get(), 0),
                                                                hb_face_destroy);
    // A missing table comes back as an empty string, which the size checks below and the CFF
    // reader turn into a refusal.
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
    // The glyph count is at byte 4 of maxp and the number of full metrics at byte 34 of hhea, two
    // bytes each.
    if (maxp.size() < 6 || hhea.size() < 36) {
        return false;
    }
    const std::size_t count = readUint16(maxp, 4);
    const std::size_t longMetrics = readUint16(hhea, 34);
    // hmtx holds longMetrics pairs of advance and bearing, then bare bearings: 10 glyphs with 4
    // pairs need 16 + 12 = 28 bytes. Zero pairs are refused because the last pair is read below.
    // The CFF edit stands last, so it runs only when the metrics fit.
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
        // Glyphs past the pairs share the last pair's advance. With 4 pairs, glyph 7 takes its
        // advance from byte 12 and its bearing from byte 16 + 2 * 3 = 22.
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
    // Each glyph now has a full pair, so the number of pairs equals the glyph count.
    hhea.replace(34, 2, number);

    std::unique_ptr<hb_face_t, decltype(&hb_face_destroy)> builder(hb_face_builder_create(),
                                                                   hb_face_destroy);
    // The first call only asks how many tables there are; the second fills the list.
    std::vector<hb_tag_t> tags(hb_face_get_table_tags(face.get(), 0, nullptr, nullptr));
    unsigned tagCount = static_cast<unsigned>(tags.size());
    hb_face_get_table_tags(face.get(), 0, &tagCount, tags.data());
    for (std::size_t i = 0; i < tagCount; ++i) {
        hb_blob_t* bytes = nullptr;
        if (const auto found = replaced.find(tags[i]); found != replaced.end()) {
            // Duplicated, so the blob does not depend on the strings in replaced.
            bytes =
                hb_blob_create(found->second.data(), static_cast<unsigned>(found->second.size()),
                               HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr);
        } else {
            bytes = hb_face_reference_table(face.get(), tags[i]);
        }
        const bool added = hb_face_builder_add_table(builder.get(), tags[i], bytes);
        // The builder holds its own reference, so this one is dropped whether or not the table was
        // added.
        hb_blob_destroy(bytes);
        if (!added) {
            return false;
        }
    }
    hb_blob_t* built = hb_face_reference_blob(builder.get());
    unsigned length = 0;
    const char* data = hb_blob_get_data(built, &length);
    std::string result(data == nullptr ? "" : std::string(data, length));
    hb_blob_destroy(built);
    if (result.empty()) {
        return false;
    }
    // Both still refer to fontFile's bytes, so they go before the string is replaced.
    face.reset();
    blob.reset();
    fontFile = std::move(result);
    return true;
}

// Measures the bytes the present charset takes, writes the sequence 1, 2, 3 and so on in the same
// format, and puts it over the start of the old one. Staying within those bytes means that no
// offset in the table has to change.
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
        // Glyph 0 has no entry; the test keeps an empty table from wrapping below zero.
        end += 2 * (glyphCount > 0 ? glyphCount - 1 : 0);
    } else {
        const std::size_t leftSize = *format == 1 ? 1 : 2;
        // Steps over whole ranges, each covering left + 1 glyphs, until all glyphs are covered;
        // end then lies just past the last range.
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
        // The most glyphs one range can hold. In format 1, 300 glyphs need two: from 1 with 255
        // more, and from 257 with 42 more, seven bytes with the format byte.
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
    // If the new charset is shorter, old bytes remain behind it. They do no harm, as reading a
    // charset stops once every glyph has its entry.
    cff.replace(top->charset, identity.size(), identity);
    return true;
}

} // namespace orvane::pdf::detail
