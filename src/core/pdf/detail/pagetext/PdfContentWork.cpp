/*
 * Scans PDF content streams and CMaps token by token, without drawing, to find what they ask of a
 * reader. One forward-only tokenizer feeds three loops: one reports operators to a callback and
 * returns where to cut, one rebuilds the content without its path statements, and one counts the
 * codes a CMap maps. In content the operands come before their operator, so the first two loops
 * remember where a statement began and settle it at the operator. Both hand the same tokenizer to
 * the inline image reader at BI, which moves it past the image. Tokens are views into the caller's
 * buffer, which must outlive them.
 */
#include "core/pdf/detail/pagetext/PdfContentWork.h"

#include "core/pdf/PdfLimits.h"
#include "core/pdf/detail/costs/PdfImageCodestreams.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane::pdf::detail {
namespace {

bool isWhitespace(char c)
{
    // The six white-space characters of PDF. NUL is one of them, which std::isspace would not
    // accept.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0';
}

bool isDelimiter(char c)
{
    // A delimiter ends a run of regular characters without any space, so "/F1(text)" is read as a
    // name and a string.
    return std::string_view("()<>[]{}/%").find(c) != std::string_view::npos;
}

// A lenient reader of content tokens: it never fails, and what it cannot read it passes over.
class Tokens {
  public:
    explicit Tokens(std::string_view data) : m_data(data) {}

    // A word is an operator or keyword. Numbers, strings, brackets, true, false and null are all
    // "other", which the loops below take as operands, as they do names.
    enum class Type { end, name, word, other };
    struct Token {
        Type type = Type::end;
        // Offset of the token's first byte. For a name that is its slash, which `text` leaves out,
        // so a name's end is not start plus text.size().
        std::size_t start = 0;
        std::string_view text;
    };

    // Every branch moves at least one byte forward, which is what ends the loops that call this.
    // Once the data is used up, each further call returns `end` again.
    Token next()
    {
        skipSpace();
        if (m_index >= m_data.size()) {
            return {Type::end, m_data.size(), {}};
        }
        const std::size_t start = m_index;
        const char c = m_data[m_index];
        if (c == '(') {
            skipLiteralString();
        } else if (c == '<' && peek(1) == '<') {
            // Tested before the single '<', or the opening of a dictionary would be taken for a
            // hexadecimal string and swallow everything up to the next '>'.
            m_index += 2;
        } else if (c == '>' && peek(1) == '>') {
            m_index += 2;
        } else if (c == '<') {
            // A hexadecimal string without its '>' takes the rest of the data.
            const auto close = m_data.find('>', m_index);
            m_index = close == std::string_view::npos ? m_data.size() : close + 1;
        } else if (c == '/') {
            ++m_index;
            const auto run = regularRun();
            return {Type::name, start, run};
        } else if (isDelimiter(c)) {
            ++m_index;
        } else {
            const auto run = regularRun();
            // The run holds at least one character, as c is neither white space nor a delimiter
            // here; front() depends on that.
            const char first = run.front();
            // The first character alone decides that a run is a number, so malformed ones such as
            // "1.2.3" still count as operands and do not end a statement. The operators ' and "
            // are regular characters and come out as words.
            const bool isOperand = (first >= '0' && first <= '9') || first == '+' || first == '-' ||
                                   first == '.' || run == "true" || run == "false" || run == "null";
            return {isOperand ? Type::other : Type::word, start, run};
        }
        return {Type::other, start, m_data.substr(start, m_index - start)};
    }

    // Passes over an inline image's data after its ID, to the EI that stands alone, and returns it.
    std::string_view skipImageData()
    {
        // One white-space byte parts ID from the data and does not belong to the image.
        if (m_index < m_data.size()) {
            ++m_index;
        }
        const std::size_t start = m_index;
        while (m_index < m_data.size()) {
            const auto found = m_data.find("EI", m_index);
            if (found == std::string_view::npos) {
                break;
            }
            // The letters EI may occur within the image's own bytes. In "ID xEIy EI Q" the first
            // pair follows an x and is passed over; the second stands between spaces, so the data
            // returned is "xEIy " and reading goes on at " Q".
            const bool before = found == 0 || isWhitespace(m_data[found - 1]);
            const bool after = found + 2 >= m_data.size() || isWhitespace(m_data[found + 2]) ||
                               isDelimiter(m_data[found + 2]);
            m_index = found + 2;
            if (before && after) {
                return m_data.substr(start, found - start);
            }
        }
        // Without a closing EI the image takes all that is left, and the next token is `end`.
        m_index = m_data.size();
        return m_data.substr(std::min(start, m_data.size()));
    }

  private:
    char peek(std::size_t ahead) const
    {
        // NUL stands for "past the end"; it equals neither angle bracket the callers look for.
        return m_index + ahead < m_data.size() ? m_data[m_index + ahead] : '\0';
    }

    void skipSpace()
    {
        while (m_index < m_data.size()) {
            // A comment counts as white space up to its line end. A '%' within a string does not
            // get here, since strings are passed over whole.
            if (m_data[m_index] == '%') {
                while (m_index < m_data.size() && m_data[m_index] != '\n' &&
                       m_data[m_index] != '\r') {
                    ++m_index;
                }
            } else if (isWhitespace(m_data[m_index])) {
                ++m_index;
            } else {
                return;
            }
        }
    }

    void skipLiteralString()
    {
        // The loop reads the opening parenthesis itself, which takes the depth to 1. For "(a(b)c)"
        // the depth goes 1, 2, 1, 0, and the string ends at the last one.
        int depth = 0;
        while (m_index < m_data.size()) {
            const char c = m_data[m_index++];
            if (c == '\\') {
                // The escaped byte is passed over unseen, so "\)" does not close the string.
                ++m_index;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return;
            }
        }
        // A backslash as the very last byte moves the index one past the end; this brings it back.
        m_index = std::min(m_index, m_data.size());
    }

    std::string_view regularRun()
    {
        const std::size_t start = m_index;
        while (m_index < m_data.size() && !isWhitespace(m_data[m_index]) &&
               !isDelimiter(m_data[m_index])) {
            ++m_index;
        }
        return m_data.substr(start, m_index - start);
    }

    std::string_view m_data;
    std::size_t m_index = 0;
};

double numberIn(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text that does not parse and values of zero or less all become 0, so no size worked out from
    // them is negative.
    return error == std::errc() && value > 0 ? value : 0;
}

// Data through an ASCIIHex or ASCII85 filter, as far as it goes; nothing for another filter.
std::optional<std::string> textDecoded(std::string_view data, std::string_view filter)
{
    std::string out;
    if (filter == "AHx" || filter == "ASCIIHexDecode") {
        // The first digit of a pair, waiting for its second; -1 when none waits.
        int high = -1;
        for (const char c : data) {
            // Setting bit 0x20 folds capitals into small letters: 'B' is 0x42, becomes 0x62, and
            // gives 11.
            const int digit = std::isxdigit(static_cast<unsigned char>(c)) == 0 ? -1
                              : c <= '9'                                        ? c - '0'
                                         : (c | 0x20) - 'a' + 10;
            if (c == '>') {
                break;
            }
            if (digit < 0) {
                continue;
            }
            if (high < 0) {
                high = digit;
            } else {
                out += static_cast<char>(high * 16 + digit);
                high = -1;
            }
        }
        return out;
    }
    if (filter == "A85" || filter == "ASCII85Decode") {
        // Five base-85 digits can reach 4,437,053,124, more than 32 bits hold, so the group is
        // kept in 64.
        std::uint64_t group = 0;
        int count = 0;
        // Writes one byte fewer than the digits given, highest byte first, filling a short group
        // up with the top digit, 84. "5s" has the digits 20 and 82; with three 84s added the group
        // is 1,094,984,874, whose top byte is 65, so "A" is written.
        const auto flush = [&](int digits) {
            for (int i = digits; i < 5; ++i) {
                group = group * 85 + 84;
            }
            for (int i = 0; i < digits - 1; ++i) {
                out += static_cast<char>((group >> (24 - 8 * i)) & 0xFF);
            }
            group = 0;
            count = 0;
        };
        for (std::size_t i = 0; i < data.size(); ++i) {
            const char c = data[i];
            if (c == '~') {
                break;
            }
            // 'z' is short for four zero bytes at the start of a group. Elsewhere it lies above
            // 'u' and is passed over, like white space.
            if (c == 'z' && count == 0) {
                out.append(4, '\0');
            } else if (c >= '!' && c <= 'u') {
                group = group * 85 + static_cast<std::uint64_t>(c - '!');
                if (++count == 5) {
                    flush(5);
                }
            }
        }
        // Input cut short may end within a group. A single digit left over does not make up a
        // byte.
        if (count > 1) {
            flush(count);
        }
        return out;
    }
    return std::nullopt;
}

// Reads an inline image's dictionary up to its ID and says what data it declares: its samples,
// or what a decoder of the whole image declares in the data, whichever is more. JPEG 2000 and
// JBIG2 are not for inline images, and poppler would read the rest of the content as their data.
std::size_t declaredImageBytes(Tokens& tokens)
{
    // Converting a double too large for size_t is undefined, so the result is held to this. It
    // also serves as the size of an image whose real size cannot be told.
    constexpr auto most = static_cast<double>(std::numeric_limits<std::size_t>::max() / 2);
    double width = 0;
    double height = 0;
    double bits = 8;
    double components = 4; // a named or unknown colour space is taken at its largest
    bool isMask = false;
    std::vector<std::string_view> filters;
    std::string_view data;
    // Empty while a key is awaited, else the key whose value comes next.
    std::string_view key;
    while (true) {
        const auto token = tokens.next();
        if (token.type == Tokens::Type::end) {
            break;
        }
        if (token.type == Tokens::Type::word && token.text == "ID") {
            data = tokens.skipImageData();
            break;
        }
        // A name is a key or a value by its place: in "/CS /RGB" the first sets `key`, and the
        // second, finding it set, is the value.
        if (token.type == Tokens::Type::name && key.empty()) {
            key = token.text;
            continue;
        }
        if (key == "W" || key == "Width") {
            width = numberIn(token.text);
        } else if (key == "H" || key == "Height") {
            height = numberIn(token.text);
        } else if (key == "BPC" || key == "BitsPerComponent") {
            bits = numberIn(token.text);
        } else if (key == "IM" || key == "ImageMask") {
            isMask = token.text == "true";
        } else if (key == "CS" || key == "ColorSpace") {
            const auto space = token.text;
            if (space == "G" || space == "DeviceGray" || space == "I" || space == "Indexed") {
                components = 1;
            } else if (space == "RGB" || space == "DeviceRGB") {
                components = 3;
            }
        } else if (key == "F" || key == "Filter") {
            if (token.type == Tokens::Type::name) {
                filters.push_back(token.text);
            } else if (token.text == "[") {
                // Keeps the filters in the order listed, which is the order they are undone in
                // below. The token that ends the loop, normally the closing bracket, is used up
                // with it.
                for (auto item = tokens.next(); item.type == Tokens::Type::name;
                     item = tokens.next()) {
                    filters.push_back(item.text);
                }
            }
        }
        // Numbers left over from an array value, as in "/D [1 0]", then meet an empty key and
        // change nothing.
        key = {};
    }
    // Done after the loop, so that a mask has one bit per sample whatever the other entries say
    // and wherever they stand.
    if (isMask) {
        bits = 1;
        components = 1;
    }
    // Each row is rounded up to whole bytes: 10 samples of one bit take 2 bytes, so 4 rows take 8.
    // Doubles let huge dimensions grow large where integers would wrap round to something small.
    double bytes = std::ceil(width * components * bits / 8) * height;
    // The JPEG as far as its frame, through the text encodings writers put around it; under
    // another filter the frame is not at hand, and the image is taken at its largest.
    const bool isCut = data.size() > codedHeadBytes;
    // Only the head is copied, which bounds the work of decoding it however long the image is.
    std::optional<std::string> coded = std::string(data.substr(0, codedHeadBytes));
    for (const auto filter : filters) {
        if (filter == "JPXDecode" || filter == "JBIG2Decode") {
            bytes = most;
        } else if (filter == "DCT" || filter == "DCTDecode") {
            const auto decoding =
                coded ? declaredDecoding(ImageCodec::jpeg, *coded, !isCut) : std::nullopt;
            bytes = std::max(bytes, decoding ? decoding->bytes : most);
            // Past this filter the data would be samples, which are not worked out here, so a
            // second DCT filter finds nothing to read and counts as `most`.
            coded.reset();
        } else if (coded) {
            // For [/A85 /DCT] this yields the JPEG's first bytes for the next turn; for [/Fl /DCT]
            // it yields nothing, and the image counts as `most`.
            coded = textDecoded(*coded, filter);
        }
    }
    return bytes >= most ? static_cast<std::size_t>(most) : static_cast<std::size_t>(bytes);
}

} // namespace

std::size_t readContentWork(std::string_view content, std::size_t maximumNesting,
                            const std::function<bool(const ContentEvent&)>& onEvent)
{
    Tokens tokens(content);
    std::size_t saves = 0;
    std::size_t markedContent = 0;
    // Where the first operand since the last operator starts, empty between statements. In "q /X
    // Do" the Do is reported at offset 2, so a cut there leaves "q ".
    std::optional<std::size_t> statement;
    // Kept apart from the latest token because a name need not stand next to its operator: in "/F1
    // 12 Tf" the size comes between.
    std::string_view lastName;
    while (true) {
        const auto token = tokens.next();
        if (token.type == Tokens::Type::end) {
            return content.size();
        }
        // Worked out before `statement` is reset; an operator without operands starts at itself.
        const std::size_t start = statement.value_or(token.start);
        if (token.type != Tokens::Type::word) {
            statement = start;
            if (token.type == Tokens::Type::name) {
                lastName = token.text;
            }
            continue;
        }
        statement.reset();
        const auto word = token.text;
        if (word == "q") {
            // Exactly `maximumNesting` saves may be open; the next one is cut off.
            if (++saves > maximumNesting) {
                return start;
            }
        } else if (word == "Q") {
            // A Q without its q is ignored, as the unsigned count would wrap below zero.
            saves -= saves > 0 ? 1 : 0;
        } else if (word == "BMC" || word == "BDC") {
            if (++markedContent > maximumNesting) {
                return start;
            }
        } else if (word == "EMC") {
            markedContent -= markedContent > 0 ? 1 : 0;
        } else if (word == "Do") {
            // The name is a view into `content`, so a callback that keeps it depends on that
            // buffer staying as it is.
            if (!onEvent({ContentEvent::Kind::draw, start, lastName})) {
                return start;
            }
        } else if (word == "BI") {
            // Leaves the tokenizer after EI, so the image's bytes are not read as operators.
            // `start` was fixed before, so a refusal cuts the whole image off.
            const std::size_t bytes = declaredImageBytes(tokens);
            if (!onEvent({ContentEvent::Kind::inlineImage, start, {}, bytes})) {
                return start;
            }
        } else if (word == "Tj" || word == "TJ" || word == "'" || word == "\"") {
            if (!onEvent({ContentEvent::Kind::showText, start, {}})) {
                return start;
            }
        } else if (word == "Tf") {
            if (!onEvent({ContentEvent::Kind::selectFont, start, lastName})) {
                return start;
            }
        }
    }
}

// Copies the content in spans, leaving a gap for each path statement, and gives up at the first
// statement that rules this out. For "q 1 2 m Q" it keeps "q " and then " Q".
std::optional<std::string> withoutPaths(std::string_view content)
{
    // Each path operator with the numbers it takes. A reader stops reading content at an
    // operator given too few, so such a statement stays, and so do the paths.
    static constexpr std::pair<std::string_view, std::size_t> pathOperators[] = {
        {"m", 2}, {"l", 2},  {"c", 6}, {"v", 4}, {"y", 4},  {"h", 0}, {"re", 4},
        {"S", 0}, {"s", 0},  {"f", 0}, {"F", 0}, {"f*", 0}, {"B", 0}, {"B*", 0},
        {"b", 0}, {"b*", 0}, {"n", 0}, {"W", 0}, {"W*", 0}};
    static constexpr std::string_view showOperators[] = {"Tj", "TJ", "'", "\""};
    std::string kept;
    // The result cannot outgrow the content: a space is added only where at least an operator's
    // byte was taken out.
    kept.reserve(content.size());
    Tokens tokens(content);
    // What is kept runs from `copied` up to the statement being read.
    std::size_t copied = 0;
    std::optional<std::size_t> statement;
    // The statement's operands, when all of them are numbers.
    std::optional<std::size_t> numbers = 0;
    bool inText = false;
    while (true) {
        const auto token = tokens.next();
        if (token.type == Tokens::Type::end) {
            kept.append(content.substr(copied));
            return kept;
        }
        if (token.type != Tokens::Type::word) {
            statement = statement.value_or(token.start);
            const bool isNumber = token.type == Tokens::Type::other && !token.text.empty() &&
                                  std::string_view("0123456789+-.").find(token.text.front()) !=
                                      std::string_view::npos;
            // One operand that is not a number voids the count until the next operator, which
            // starts again at 0.
            numbers = isNumber && numbers ? std::optional(*numbers + 1) : std::nullopt;
            continue;
        }
        const std::size_t start = statement.value_or(token.start);
        // Taken before the reset below, which readies the count for the next statement.
        const auto operands = numbers;
        statement.reset();
        numbers = 0;
        const auto word = token.text;
        const auto path = std::find_if(std::begin(pathOperators), std::end(pathOperators),
                                       [&](const auto& entry) { return entry.first == word; });
        if (word == "BT") {
            inText = true;
        } else if (word == "ET") {
            inText = false;
        } else if (word == "BI") {
            // Called only to move past the image; its size is not needed, and its bytes stay in
            // the span being kept.
            declaredImageBytes(tokens);
        } else if (inText ? word == "Do"
                          : std::find(std::begin(showOperators), std::end(showOperators), word) !=
                                std::end(showOperators)) {
            return std::nullopt;
        } else if (path != std::end(pathOperators) && !inText) {
            // "5 m" has one of the two numbers it needs. More than needed is accepted, and the
            // extra ones go out with the statement.
            if (!operands || *operands < path->second) {
                return std::nullopt;
            }
            kept.append(content.substr(copied, start - copied));
            // Keeps the tokens on either side of the statement apart.
            if (!kept.empty() && !isWhitespace(kept.back())) {
                kept += ' ';
            }
            // The next span starts right after the operator, so the white space that follows it is
            // kept.
            copied = token.start + word.size();
        }
    }
}

std::size_t mappedCodes(std::string_view map)
{
    Tokens tokens(map);
    std::size_t codes = 0;
    // Codes outside these sections, such as those of a codespace range, are not gathered or
    // counted.
    enum class Section { none, chars, ranges } section = Section::none;
    // Within bfrange: the entry's first and last codes, then its destination.
    std::vector<std::string_view> entry;
    int arrayDepth = 0;
    while (true) {
        const auto token = tokens.next();
        if (token.type == Tokens::Type::end) {
            return codes;
        }
        if (token.type == Tokens::Type::word) {
            const auto word = token.text;
            if (word == "beginbfchar" || word == "begincidchar" || word == "beginnotdefchar") {
                section = Section::chars;
            } else if (word == "beginbfrange" || word == "begincidrange" ||
                       word == "beginnotdefrange") {
                section = Section::ranges;
            } else if (word.starts_with("end")) {
                // Any word beginning with "end" closes the section, whichever kind it was.
                section = Section::none;
            }
            // A word also drops a half-read entry, so it cannot pair up with tokens of the next
            // section.
            entry.clear();
            continue;
        }
        if (token.text == "[") {
            ++arrayDepth;
            continue;
        }
        if (token.text == "]") {
            arrayDepth -= arrayDepth > 0 ? 1 : 0;
            if (arrayDepth == 0 && section == Section::ranges && entry.size() == 2) {
                // The closing bracket stands for the whole array as the entry's destination. In
                // "<00> <02> [<0041> <0042> <0043>]" the three items are passed over at depth 1,
                // and the bracket completes an entry of 3 codes.
                entry.push_back(token.text);
            }
        } else if (arrayDepth == 0 && section != Section::none) {
            entry.push_back(token.text);
        }
        if (section == Section::chars && entry.size() == 2) {
            ++codes;
            entry.clear();
        } else if (section == Section::ranges && entry.size() == 3) {
            const auto value = [](std::string_view hex) {
                std::size_t code = 0;
                for (const char c : hex) {
                    const int digit = c >= '0' && c <= '9'   ? c - '0'
                                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                             : -1;
                    // Angle brackets and spaces give no digit. Digits stop counting once the code
                    // reaches 2^40, which leaves four-byte codes whole and keeps longer ones from
                    // overflowing.
                    if (digit >= 0 && code < (std::size_t{1} << 40)) {
                        code = code * 16 + static_cast<std::size_t>(digit);
                    }
                }
                return code;
            };
            const auto first = value(entry[0]);
            const auto last = value(entry[1]);
            // Both ends count: <0041> to <005A> is 65 to 90, so 26 codes. A range that runs
            // backwards adds nothing, where the unsigned difference would wrap to a huge count.
            codes += last >= first ? last - first + 1 : 0;
            entry.clear();
        }
    }
}

} // namespace orvane::pdf::detail
