#include "core/pdf/detail/PdfStoredObjects.h"

#include <algorithm>

namespace orvane::pdf::detail {

namespace {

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

    bool closes()
    {
        for (m_at = 0; m_at < m_bytes.size(); ++m_at) {
            const char c = m_bytes[m_at];
            if (c == '(') {
                skipString();
            } else if (c == '%') {
                skipWhile([](char d) { return d != '\n' && d != '\r'; });
            } else if (c == '/') {
                skipWhile(isRegular);
            } else if (c == '<' && next() == '<') {
                open();
                ++m_at;
            } else if (c == '<') {
                // A hexadecimal string, to its closing '>'.
                skipWhile([](char d) { return d != '>'; });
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
    bool startsKeyword(std::string_view keyword) const
    {
        return (m_at == 0 || !isRegular(m_bytes[m_at - 1])) &&
               m_bytes.substr(m_at, keyword.size()) == keyword;
    }

    char next() const { return m_at + 1 < m_bytes.size() ? m_bytes[m_at + 1] : '\0'; }

    template <typename Predicate> void skipWhile(Predicate keeps)
    {
        while (m_at + 1 < m_bytes.size() && keeps(m_bytes[m_at + 1])) {
            ++m_at;
        }
    }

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

} // namespace

StoredObjects::StoredObjects(QPDF& qpdf, std::string_view file) : m_file(file)
{
    for (const auto& [id, entry] : qpdf.getXRefTable()) {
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
    return m_closes.emplace(id, readCloses(id)).first->second;
}

std::vector<QPDFObjGen> StoredObjects::unclosed() const
{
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
    if (found == m_offsets.end()) {
        return true;
    }
    const std::size_t start = found->second;
    const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), start);
    const std::size_t end = next == m_starts.end() ? m_file.size() : *next;
    return ObjectScan(m_file.substr(start, end - start)).closes();
}

void dropUnclosedObjects(QPDF& qpdf, std::string_view file)
{
    for (const auto id : StoredObjects(qpdf, file).unclosed()) {
        qpdf.replaceObject(id, QPDFObjectHandle::newNull());
    }
}

} // namespace orvane::pdf::detail
