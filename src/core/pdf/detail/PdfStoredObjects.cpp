/*
 * Finds objects in a PDF file whose strings, dictionaries or arrays stay open past their own
 * bytes, and puts null in their place. Cross-reference offsets cut the file into slots, and a byte
 * scanner decides for each slot whether its value closes. Objects stored whole are replaced first,
 * then object streams are decoded under a shared byte budget and their open members overwritten in
 * the data. What was found is returned, so that another reading of the same bytes can be changed
 * without scanning again.
 */
#include "core/pdf/detail/PdfStoredObjects.h"

#include "core/pdf/PdfLimits.h"
#include "core/pdf/detail/PdfStreamData.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <set>

namespace orvane::pdf::detail {

namespace {

// False for PDF white space and delimiters, the bytes that end a name or keyword.
bool isRegular(char c)
{
    switch (c) {
    case ' ':
    case '\n':
    case '\r':
    case '\t':
    case '\f':
    case '\0':
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '%':
        return false;
    default:
        return true;
    }
}

// Reads the bytes of one stored object as qpdf's parser would, for what it leaves open: a literal
// string anywhere in it, or the dictionary or array the object's value opens. The value ends where
// its first container closes: qpdf reads no further container past it.
class ObjectScan {
  public:
    explicit ObjectScan(std::string_view bytes) : m_bytes(bytes) {}

    // Each branch leaves m_at on the last byte it consumed, and the loop steps past it. Only the
    // position is reset here, not the counters, so a scan serves a single call.
    bool closes()
    {
        for (m_at = 0; m_at < m_bytes.size(); ++m_at) {
            const char c = m_bytes[m_at];
            if (c == '(') {
                skipString();
            } else if (c == '%') {
                skipWhile([](char d) { return d != '\n' && d != '\r'; });
            } else if (c == '/') {
                // Consuming the whole name keeps one such as /stream from being taken for the
                // keyword, since '/' also counts as a boundary before it.
                skipWhile(isRegular);
            } else if (c == '<' && next() == '<') {
                open();
                // Steps over the second '<', which would otherwise start a hexadecimal string.
                ++m_at;
            } else if (c == '<') {
                // A hexadecimal string, to its closing '>'.
                skipWhile([](char d) { return d != '>'; });
                // Lands on the string's own '>' so that it is not paired with the next one: in
                // "<</A <41>>>" the first '>' ends the string and the other two close the
                // dictionary.
                ++m_at;
            } else if (c == '>' && next() == '>') {
                close();
                ++m_at;
            } else if (c == '[') {
                open();
            } else if (c == ']') {
                close();
            } else if (startsKeyword("stream")) {
                // Stream data follows, read by its length.
                break;
            } else if (m_containers == 0 && startsKeyword("endobj")) {
                // Whatever follows, an older copy of an object or a stream's data, is not read.
                break;
            }
        }
        return !m_stringOpen && m_containers == 0;
    }

  private:
    // Only the byte before is checked, so "endstream" does not match "stream", while a longer word
    // beginning with the keyword does.
    bool startsKeyword(std::string_view keyword) const
    {
        return (m_at == 0 || !isRegular(m_bytes[m_at - 1])) &&
               m_bytes.substr(m_at, keyword.size()) == keyword;
    }

    // The '\0' given at the end of the bytes matches neither '<' nor '>', so a last lone bracket
    // is not doubled.
    char next() const { return m_at + 1 < m_bytes.size() ? m_bytes[m_at + 1] : '\0'; }

    // Stops on the last byte kept, not on the first one refused, to suit the loop in closes().
    template <typename Predicate> void skipWhile(Predicate keeps)
    {
        while (m_at + 1 < m_bytes.size() && keeps(m_bytes[m_at + 1])) {
            ++m_at;
        }
    }

    // Balanced parentheses nest and a backslash hides the byte after it: "(a\)b(c)d)" ends at its
    // last byte. Running out of bytes marks the string open, whatever the container count.
    void skipString()
    {
        int depth = 1;
        for (++m_at; m_at < m_bytes.size(); ++m_at) {
            const char c = m_bytes[m_at];
            if (c == '\\') {
                ++m_at;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return;
            }
        }
        m_stringOpen = true;
    }

    void open()
    {
        if (!m_valueRead) {
            ++m_containers;
        }
    }

    // One count serves both kinds of container, and a closing bracket with nothing open is
    // ignored. On reaching zero the value is complete, and later brackets no longer count.
    void close()
    {
        if (!m_valueRead && m_containers > 0 && --m_containers == 0) {
            m_valueRead = true;
        }
    }

    std::string_view m_bytes;
    std::size_t m_at = 0;
    int m_containers = 0;
    bool m_valueRead = false;
    bool m_stringOpen = false;
};

// The pairs of object number and offset that head an object stream's data; empty when they do not
// read as such, which qpdf refuses too.
std::vector<std::pair<int, std::size_t>> streamHeader(std::string_view header, std::size_t count)
{
    std::vector<std::pair<int, std::size_t>> pairs;
    std::vector<long long> numbers;
    std::size_t at = 0;
    // Every number takes at least one byte of the header, so a count larger than the text can
    // supply ends in the empty result instead of a long loop.
    while (numbers.size() < 2 * count) {
        at = header.find_first_not_of(" \t\r\n\f", at);
        if (at == std::string_view::npos) {
            return {};
        }
        long long number = 0;
        const auto [end, error] =
            std::from_chars(header.data() + at, header.data() + header.size(), number);
        if (error != std::errc() || number < 0) {
            return {};
        }
        numbers.push_back(number);
        at = static_cast<std::size_t>(end - header.data());
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
        // Clamped so that the cast to int cannot overflow; offsets are kept as read and checked
        // against the data by nullUnclosed.
        pairs.emplace_back(static_cast<int>(std::min<long long>(numbers[i], 1 << 30)),
                           static_cast<std::size_t>(numbers[i + 1]));
    }
    return pairs;
}

// Writes null over each object of the stream's data (`members` are the ones the file says it
// holds) that does not close before the next object starts; true when there was one.
bool nullUnclosed(std::string& data, std::size_t first, const std::set<int>& members,
                  const std::vector<std::pair<int, std::size_t>>& header)
{
    // Offsets of all header entries bound the slots, including entries that are not members, and
    // they need not be in ascending order in the header.
    std::vector<std::size_t> starts;
    for (const auto& [number, offset] : header) {
        starts.push_back(offset);
    }
    std::sort(starts.begin(), starts.end());
    bool changed = false;
    for (const auto& [number, offset] : header) {
        // Offsets count from `first`, which the caller has checked is not past the data, so the
        // subtraction cannot wrap.
        if (!members.contains(number) || offset >= data.size() - first) {
            continue;
        }
        // upper_bound passes over entries sharing this offset, so the slot is not empty. With
        // offsets 0, 8 and 8, the first slot is bytes 0 to 7 and both others run to the end.
        const auto next = std::upper_bound(starts.begin(), starts.end(), offset);
        // A damaged header may place the next object past the data.
        const std::size_t end =
            std::min(next == starts.end() ? data.size() - first : *next, data.size() - first);
        const std::string_view slot(data.data() + first + offset, end - offset);
        if (!ObjectScan(slot).closes()) {
            // The replacement has the slot's exact length, padded with spaces, so the offsets in
            // the header stay valid. A slot under four bytes takes only as much of "null" as fits.
            std::string blank(slot.size(), ' ');
            blank.replace(0, std::min<std::size_t>(4, blank.size()), "null", 0,
                          std::min<std::size_t>(4, blank.size()));
            data.replace(first + offset, blank.size(), blank);
            changed = true;
        }
    }
    return changed;
}

} // namespace

StoredObjects::StoredObjects(QPDF& qpdf, std::string_view file) : m_file(file)
{
    for (const auto& [id, entry] : qpdf.getXRefTable()) {
        // Type 1 entries are objects at a file offset; offsets outside the file are dropped, which
        // keeps the later substr calls in range.
        if (entry.getType() == 1 && entry.getOffset() >= 0 &&
            static_cast<std::size_t>(entry.getOffset()) < file.size()) {
            m_offsets.emplace(id, static_cast<std::size_t>(entry.getOffset()));
            m_starts.push_back(static_cast<std::size_t>(entry.getOffset()));
        }
    }
    std::sort(m_starts.begin(), m_starts.end());
}

bool StoredObjects::closes(QPDFObjGen id) const
{
    const auto known = m_closes.find(id);
    if (known != m_closes.end()) {
        return known->second;
    }
    // Fills the mutable cache even though the method is const.
    return m_closes.emplace(id, readCloses(id)).first->second;
}

std::vector<QPDFObjGen> StoredObjects::unclosed() const
{
    // Walking the map yields ids in ascending order, which the binary search in
    // UnreadObjects::leftUnread depends on.
    std::vector<QPDFObjGen> found;
    for (const auto& [id, offset] : m_offsets) {
        if (!closes(id)) {
            found.push_back(id);
        }
    }
    return found;
}

bool StoredObjects::readCloses(QPDFObjGen id) const
{
    const auto found = m_offsets.find(id);
    // Objects without a usable offset, such as those in object streams, count as closing and are
    // left alone.
    if (found == m_offsets.end()) {
        return true;
    }
    const std::size_t start = found->second;
    // With starts 15, 80 and 200, the object at 80 is scanned over bytes 80 to 199, and the one at
    // 200 up to the end of the file.
    const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), start);
    const std::size_t end = next == m_starts.end() ? m_file.size() : *next;
    return ObjectScan(m_file.substr(start, end - start)).closes();
}

std::size_t objectStreamBudget(std::size_t fileBytes)
{
    constexpr std::size_t floor = objectStreamFloorBytes;
    constexpr std::size_t perFileByte = objectStreamBytesPerFileByte;
    // Tests by division before multiplying, so a huge size gives SIZE_MAX instead of wrapping to a
    // small budget.
    return fileBytes > (SIZE_MAX - floor) / perFileByte ? SIZE_MAX
                                                        : floor + perFileByte * fileBytes;
}

std::optional<UnreadObjects> dropUnclosedObjects(QPDF& qpdf, std::string_view file)
{
    UnreadObjects unread;
    unread.whole = StoredObjects(qpdf, file).unclosed();
    // Done before the streams are visited: an object stream that does not close is null by then
    // and gets skipped there. These replacements remain in `qpdf` even when nullopt is returned.
    for (const auto id : unread.whole) {
        qpdf.replaceObject(id, QPDFObjectHandle::newNull());
    }
    if (!dropUnclosedObjectsInStreams(qpdf, objectStreamBudget(file.size()), unread.streams)) {
        return std::nullopt;
    }
    return unread;
}

void dropUnclosedObjects(QPDF& qpdf, const UnreadObjects& unread)
{
    for (const auto id : unread.whole) {
        qpdf.replaceObject(id, QPDFObjectHandle::newNull());
    }
    for (const auto& [number, data] : unread.streams) {
        // The saved data is already decoded, so the filter and its parameters are set to null.
        qpdf.getObjectByID(number, 0).replaceStreamData(data, QPDFObjectHandle::newNull(),
                                                        QPDFObjectHandle::newNull());
    }
}

bool dropUnclosedObjectsInStreams(QPDF& qpdf, std::size_t budget,
                                  std::vector<std::pair<int, std::string>>& rewritten)
{
    std::map<int, std::set<int>> members;
    for (const auto& [id, entry] : qpdf.getXRefTable()) {
        // Type 2 entries live in an object stream. Grouping them by stream lets each be decoded
        // once, and leaves out header entries that the table places elsewhere.
        if (entry.getType() == 2 && id.getGen() == 0) {
            members[entry.getObjStreamNumber()].insert(id.getObj());
        }
    }
    std::size_t room = budget;
    for (const auto& [number, inStream] : members) {
        auto stream = qpdf.getObjectByID(number, 0);
        if (!stream.isStream()) {
            continue;
        }
        auto count = stream.getDict().getKey("/N");
        auto first = stream.getDict().getKey("/First");
        // Negative values are refused before the casts to size_t, where they would become huge.
        if (!count.isInteger() || count.getIntValue() < 0 || !first.isInteger() ||
            first.getIntValue() < 0) {
            continue;
        }
        std::string data;
        const auto read = appendStreamData(stream, data, room);
        if (!read.isWithinLimit) {
            return false;
        }
        // The budget is shared by all streams, so data that is then passed over as undecoded or
        // incomplete is charged too.
        room -= data.size();
        const auto start = static_cast<std::size_t>(first.getIntValue());
        if (!read.isDecoded || !read.isWhole || start > data.size()) {
            continue;
        }
        const auto header = streamHeader(std::string_view(data).substr(0, start),
                                         static_cast<std::size_t>(count.getIntValue()));
        if (nullUnclosed(data, start, inStream, header)) {
            // qpdf reads the objects from this data, decoded once here.
            stream.replaceStreamData(data, QPDFObjectHandle::newNull(),
                                     QPDFObjectHandle::newNull());
            // Moved only after the call above has used the data.
            rewritten.emplace_back(number, std::move(data));
        }
    }
    return true;
}

} // namespace orvane::pdf::detail
