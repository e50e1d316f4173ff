#include "core/exchange/detail/FieldDataReaders.h"

#include "core/common/Text.h"
#include "core/exchange/PDFFieldDataExchangeError.h"

#include <cstdint>

namespace orvane::exchange::detail {

namespace {

// Real field hierarchies are a few levels deep; deeper nesting is treated as a broken entry.
constexpr std::size_t maximumDictionaryDepth = 256;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// A hexadecimal string holding UTF-16BE text after the byte order mark FE FF, the form PDF gives
// text beyond ASCII; any other hexadecimal string is none.
std::optional<std::string> unicodeHexString(std::string_view hex)
{
    std::vector<std::uint8_t> bytes;
    int pending = -1;
    for (const char c : hex) {
        if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
            continue;
        }
        const int digit = hexDigit(c);
        if (digit < 0) {
            return std::nullopt;
        }
        if (pending < 0) {
            pending = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(pending * 16 + digit));
            pending = -1;
        }
    }
    if (pending >= 0 || bytes.size() < 2 || bytes[0] != 0xFE || bytes[1] != 0xFF ||
        bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    std::u32string scalars;
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        const char32_t unit = static_cast<char32_t>(bytes[i] << 8 | bytes[i + 1]);
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 3 >= bytes.size()) {
                return std::nullopt;
            }
            const char32_t low = static_cast<char32_t>(bytes[i + 2] << 8 | bytes[i + 3]);
            if (low < 0xDC00 || low > 0xDFFF) {
                return std::nullopt;
            }
            scalars += 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else {
            scalars += unit;
        }
    }
    return Text::fromScalars(scalars);
}

enum class TokenKind { end, literal, bare, name, dictionaryOpen, dictionaryClose, other, broken };

struct Token {
    TokenKind kind = TokenKind::end;
    std::string text;
};

// Walks the decoded text once, token by token; the index only moves forward.
class FDFScanner {
  public:
    explicit FDFScanner(std::string_view text) : m_text(text) {}

    Token next()
    {
        skipWhitespace();
        if (m_index >= m_text.size()) {
            return {};
        }
        const char c = m_text[m_index];
        if (c == '(') {
            return readLiteralString();
        }
        if (c == '<') {
            if (peek(1) == '<') {
                m_index += 2;
                return {TokenKind::dictionaryOpen, {}};
            }
            const auto close = m_text.find('>', m_index);
            if (close == std::string_view::npos) {
                m_index = m_text.size();
                return {TokenKind::broken, {}};
            }
            const auto hex = m_text.substr(m_index + 1, close - m_index - 1);
            m_index = close + 1;
            if (auto text = unicodeHexString(hex)) {
                return {TokenKind::literal, std::move(*text)};
            }
            return {TokenKind::other, {}};
        }
        if (c == '>') {
            if (peek(1) == '>') {
                m_index += 2;
                return {TokenKind::dictionaryClose, {}};
            }
            ++m_index;
            return {TokenKind::other, {}};
        }
        if (c == '[' || c == ']') {
            ++m_index;
            return {TokenKind::other, {}};
        }
        if (c == '/') {
            const std::size_t start = m_index++;
            while (m_index < m_text.size() && whitespaceLength(m_index) == 0 &&
                   std::string_view("/<>[]()").find(m_text[m_index]) == std::string_view::npos) {
                ++m_index;
            }
            return {TokenKind::name, std::string(m_text.substr(start, m_index - start))};
        }
        const std::size_t start = m_index;
        while (m_index < m_text.size() && whitespaceLength(m_index) == 0 &&
               std::string_view("/><]").find(m_text[m_index]) == std::string_view::npos) {
            ++m_index;
        }
        return {TokenKind::bare, std::string(m_text.substr(start, m_index - start))};
    }

    // A key's operand: a literal string or a bare token; none for anything else.
    std::optional<std::string> readOperand()
    {
        Token token = next();
        if (token.kind == TokenKind::literal || token.kind == TokenKind::bare) {
            return std::move(token.text);
        }
        return std::nullopt;
    }

  private:
    char peek(std::size_t offset) const
    {
        return m_index + offset < m_text.size() ? m_text[m_index + offset] : '\0';
    }

    // Byte length of the white-space character at `at`, 0 when it is none. Only the lead bytes
    // 0xC2, 0xE1, 0xE2 and 0xE3 can start a non-ASCII white-space character.
    std::size_t whitespaceLength(std::size_t at) const
    {
        const auto byte = static_cast<unsigned char>(m_text[at]);
        if (byte < 0x80) {
            return (byte == ' ' || (byte >= 0x09 && byte <= 0x0D)) ? 1 : 0;
        }
        const std::size_t length = byte == 0xC2 ? 2 : (byte >= 0xE1 && byte <= 0xE3 ? 3 : 0);
        if (length == 0 || at + length > m_text.size()) {
            return 0;
        }
        return Text::isWhitespace(m_text.substr(at, length)) ? length : 0;
    }

    void skipWhitespace()
    {
        while (m_index < m_text.size()) {
            const std::size_t length = whitespaceLength(m_index);
            if (length == 0) {
                return;
            }
            m_index += length;
        }
    }

    // Only \n, \r and the escaped character itself are understood: "\t" gives "t", "\101" gives
    // "101", as the files this reads are written.
    Token readLiteralString()
    {
        ++m_index;
        int depth = 1;
        std::string content;
        while (m_index < m_text.size()) {
            const char c = m_text[m_index];
            if (c == '\\' && m_index + 1 < m_text.size()) {
                const char escaped = m_text[m_index + 1];
                content += escaped == 'n' ? '\n' : (escaped == 'r' ? '\r' : escaped);
                m_index += 2;
                continue;
            }
            ++m_index;
            if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return {TokenKind::literal, std::move(content)};
            }
            content += c;
        }
        return {TokenKind::broken, {}};
    }

    std::string_view m_text;
    std::size_t m_index = 0;
};

// The keys of one dictionary seen so far; a pair is complete once both are known.
struct Entry {
    std::optional<std::string> name;
    std::optional<std::string> value;
};

} // namespace

std::vector<FieldDataPair> parseFDF(std::string_view data)
{
    const std::string tooLarge = "FDF must be a UTF-8 document smaller than 50 MB.";
    if (data.size() > maximumFieldDataFileBytes || !Text::isValidUtf8(data)) {
        throw PDFFieldDataExchangeErrors::malformed(tooLarge);
    }
    if (data.find("%FDF-1.2") == std::string_view::npos ||
        data.find("/FDF") == std::string_view::npos) {
        throw PDFFieldDataExchangeErrors::malformed(
            "The selected file is not a valid FDF document.");
    }

    std::vector<FieldDataPair> pairs;
    // The bottom entry stands for text outside any dictionary, where a value must follow its name.
    std::vector<Entry> entries(1);
    const auto emitIfComplete = [&pairs](Entry& entry) {
        if (entry.name && entry.value) {
            pairs.push_back({std::move(*entry.name), std::move(*entry.value)});
            entry = {};
        }
    };

    FDFScanner scanner(data);
    bool scanning = true;
    while (scanning) {
        Token token = scanner.next();
        switch (token.kind) {
        case TokenKind::end:
        case TokenKind::broken:
            scanning = false;
            break;
        case TokenKind::dictionaryOpen:
            if (entries.size() > maximumDictionaryDepth) {
                scanning = false;
            } else {
                entries.emplace_back();
            }
            break;
        case TokenKind::dictionaryClose:
            if (entries.size() > 1) {
                entries.pop_back();
            } else {
                entries.front() = {};
            }
            break;
        case TokenKind::name:
            if (token.text == "/T") {
                auto name = scanner.readOperand();
                if (!name) {
                    scanning = false;
                    break;
                }
                Entry& entry = entries.back();
                if (entry.name) {
                    entry = {};
                }
                entry.name = std::move(name);
                emitIfComplete(entry);
            } else if (token.text == "/V") {
                auto value = scanner.readOperand();
                if (!value) {
                    scanning = false;
                    break;
                }
                Entry& entry = entries.back();
                if (entry.name || entries.size() > 1) {
                    entry.value = std::move(value);
                    emitIfComplete(entry);
                }
            }
            break;
        case TokenKind::literal:
        case TokenKind::bare:
        case TokenKind::other:
            break;
        }
    }

    if (pairs.empty()) {
        throw PDFFieldDataExchangeErrors::malformed("The FDF document contains no field values.");
    }
    return pairs;
}

} // namespace orvane::exchange::detail
