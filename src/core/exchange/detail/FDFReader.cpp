#include "core/exchange/detail/FieldDataReaders.h"

#include "core/common/ListSelections.h"
#include "core/common/PdfText.h"
#include "core/common/Text.h"
#include "core/exchange/PDFFieldDataExchangeError.h"

#include <cstdint>
#include <map>
#include <set>

namespace orvane::exchange::detail {

namespace {

// Real field hierarchies are a few levels deep; deeper nesting is a damaged or hostile file.
constexpr std::size_t maximumDepth = 256;
// Strings kept from one value array: a multi-select list's selections.
constexpr std::size_t maximumArrayStrings = 10000;

bool isPdfWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0';
}

bool isPdfDelimiter(char c)
{
    return std::string_view("()<>[]{}/%").find(c) != std::string_view::npos;
}

std::optional<std::string> utf16Text(std::string_view bytes)
{
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    std::u32string scalars;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const auto unit = static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) << 8 |
                                                static_cast<unsigned char>(bytes[i + 1]));
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 3 >= bytes.size()) {
                return std::nullopt;
            }
            const auto low = static_cast<char32_t>(static_cast<unsigned char>(bytes[i + 2]) << 8 |
                                                   static_cast<unsigned char>(bytes[i + 3]));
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

// The bytes of a PDF string as text: UTF-16BE after its byte order mark, UTF-8 after its mark or
// when the bytes are well-formed UTF-8 (files written by tools that do so), else PDFDocEncoding.
// None for UTF-16 that is cut or holds a lone surrogate.
std::optional<std::string> textString(std::string_view bytes)
{
    if (bytes.starts_with("\xFE\xFF")) {
        return utf16Text(bytes.substr(2));
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    if (Text::isValidUtf8(bytes)) {
        return std::string(bytes);
    }
    return PdfText::fromPdfDocEncoding(bytes);
}

// A dictionary's entry. A struct rather than a std::pair: clang (the fuzz build) cannot complete
// std::pair<std::string, FdfObject> inside FdfObject's own vector of them.
struct FdfEntry;

struct FdfObject {
    enum class Type { null, number, string, name, array, dictionary, reference, keyword };

    Type type = Type::null;
    // The raw bytes of a string, a name without its slash, a number, a keyword, or "N G" of a
    // reference.
    std::string text;
    std::vector<FdfObject> items;
    std::vector<FdfEntry> entries;

    const FdfObject* find(std::string_view key) const;
};

struct FdfEntry {
    std::string name;
    FdfObject value;
};

const FdfObject* FdfObject::find(std::string_view key) const
{
    for (const auto& [name, value] : entries) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

[[noreturn]] void damaged(std::size_t offset)
{
    throw PDFFieldDataExchangeErrors::malformed("The FDF document is damaged at byte " +
                                                std::to_string(offset) + ".");
}

// A PDF object parser over the file's bytes: the structure is ASCII, strings are bytes.
class FdfParser {
  public:
    // What the parse keeps (objects, strings, names) is charged to the file's budget.
    FdfParser(std::string_view data, BuiltBytesBudget& budget) : m_data(data), m_budget(budget) {}

    // Every top-level object: indirect objects by number, trailers and loose dictionaries.
    void parseFile()
    {
        while (true) {
            skipWhitespace();
            if (m_index >= m_data.size()) {
                return;
            }
            const std::size_t start = m_index;
            if (auto number = indirectObjectHeader()) {
                FdfObject object = parseObject(0);
                skipStream(object);
                skipWhitespace();
                if (m_data.substr(m_index).starts_with("endobj")) {
                    m_index += 6;
                }
                m_budget.charge(sizeof(FdfObject) + number->size() + 2 * sizeof(std::string));
                objects.try_emplace(*number, std::move(object));
                continue;
            }
            FdfObject object = parseObject(0);
            if (object.type == FdfObject::Type::keyword && object.text == "trailer") {
                FdfObject trailer = parseObject(0);
                if (trailer.type == FdfObject::Type::dictionary) {
                    trailers.push_back(std::move(trailer));
                }
            } else if (object.type == FdfObject::Type::dictionary) {
                looseDictionaries.push_back(std::move(object));
            }
            if (m_index == start) {
                damaged(start);
            }
        }
    }

    std::map<std::string, FdfObject> objects;
    std::vector<FdfObject> trailers;
    std::vector<FdfObject> looseDictionaries;

  private:
    void skipWhitespace()
    {
        while (m_index < m_data.size()) {
            const char c = m_data[m_index];
            if (c == '%') {
                // Comments, among them the binary comment line after the header.
                while (m_index < m_data.size() && m_data[m_index] != '\n' &&
                       m_data[m_index] != '\r') {
                    ++m_index;
                }
            } else if (isPdfWhitespace(c)) {
                ++m_index;
            } else {
                return;
            }
        }
    }

    std::string_view regularRun()
    {
        const std::size_t start = m_index;
        while (m_index < m_data.size() && !isPdfWhitespace(m_data[m_index]) &&
               !isPdfDelimiter(m_data[m_index])) {
            ++m_index;
        }
        return m_data.substr(start, m_index - start);
    }

    static bool isUnsignedInteger(std::string_view text)
    {
        return !text.empty() && text.size() <= 10 &&
               text.find_first_not_of("0123456789") == std::string_view::npos;
    }

    // "N G obj" at the position: the object's key "N G", the position after "obj".
    std::optional<std::string> indirectObjectHeader()
    {
        const std::size_t start = m_index;
        const auto number = regularRun();
        skipWhitespace();
        const auto generation = regularRun();
        skipWhitespace();
        const auto keyword = regularRun();
        if (isUnsignedInteger(number) && isUnsignedInteger(generation) && keyword == "obj") {
            return std::string(number) + " " + std::string(generation);
        }
        m_index = start;
        return std::nullopt;
    }

    // A stream's data is never a field value; it is passed over to its "endstream".
    void skipStream(const FdfObject& dictionary)
    {
        if (dictionary.type != FdfObject::Type::dictionary) {
            return;
        }
        skipWhitespace();
        if (!m_data.substr(m_index).starts_with("stream")) {
            return;
        }
        const auto end = m_data.find("endstream", m_index + 6);
        if (end == std::string_view::npos) {
            damaged(m_index);
        }
        m_index = end + 9;
    }

    FdfObject parseObject(std::size_t depth)
    {
        if (depth > maximumDepth) {
            damaged(m_index);
        }
        skipWhitespace();
        if (m_index >= m_data.size()) {
            damaged(m_index);
        }
        const char c = m_data[m_index];
        if (c == '(') {
            return {FdfObject::Type::string, kept(literalString()), {}, {}};
        }
        if (c == '<' && peek(1) == '<') {
            return dictionary(depth);
        }
        if (c == '<') {
            return {FdfObject::Type::string, kept(hexString()), {}, {}};
        }
        if (c == '[') {
            ++m_index;
            FdfObject array{FdfObject::Type::array, {}, {}, {}};
            while (true) {
                skipWhitespace();
                if (m_index >= m_data.size()) {
                    damaged(m_index);
                }
                if (m_data[m_index] == ']') {
                    ++m_index;
                    return array;
                }
                // The first item and the strings of a value array are read (a multi-select
                // list's selections, up to a number no list reaches); other scalars after it are
                // passed over rather than kept, so a long array costs no memory.
                auto item = parseObject(depth + 1);
                if (array.items.empty() ||
                    (item.type == FdfObject::Type::string &&
                     array.items.size() < maximumArrayStrings) ||
                    item.type == FdfObject::Type::array ||
                    item.type == FdfObject::Type::dictionary ||
                    item.type == FdfObject::Type::reference) {
                    m_budget.charge(sizeof(FdfObject));
                    array.items.push_back(std::move(item));
                }
            }
        }
        if (c == '/') {
            ++m_index;
            return {FdfObject::Type::name, kept(name()), {}, {}};
        }
        if (isPdfDelimiter(c)) {
            damaged(m_index);
        }
        const std::size_t start = m_index;
        const auto token = regularRun();
        if (isUnsignedInteger(token)) {
            // "N G R" is a reference; otherwise the number stands alone.
            const std::size_t afterNumber = m_index;
            skipWhitespace();
            const auto generation = regularRun();
            skipWhitespace();
            const auto keyword = regularRun();
            if (isUnsignedInteger(generation) && keyword == "R") {
                return {FdfObject::Type::reference,
                        std::string(token) + " " + std::string(generation),
                        {},
                        {}};
            }
            m_index = afterNumber;
        }
        const bool isNumber =
            token.find_first_not_of("+-.0123456789") == std::string_view::npos && !token.empty();
        if (token == "null") {
            return {};
        }
        if (token.empty()) {
            damaged(start);
        }
        return {isNumber ? FdfObject::Type::number : FdfObject::Type::keyword,
                std::string(token),
                {},
                {}};
    }

    FdfObject dictionary(std::size_t depth)
    {
        m_index += 2;
        FdfObject dictionary{FdfObject::Type::dictionary, {}, {}, {}};
        while (true) {
            skipWhitespace();
            if (m_index >= m_data.size()) {
                damaged(m_index);
            }
            if (m_data[m_index] == '>' && peek(1) == '>') {
                m_index += 2;
                return dictionary;
            }
            if (m_data[m_index] != '/') {
                damaged(m_index);
            }
            ++m_index;
            auto key = name();
            m_budget.charge(sizeof(FdfEntry));
            dictionary.entries.push_back({std::move(key), parseObject(depth + 1)});
        }
    }

    // A name after its slash, #xx escapes decoded.
    std::string name()
    {
        const auto raw = regularRun();
        std::string decoded;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '#' && i + 2 < raw.size() && Text::hexDigitValue(raw[i + 1]) >= 0 &&
                Text::hexDigitValue(raw[i + 2]) >= 0) {
                decoded += static_cast<char>(Text::hexDigitValue(raw[i + 1]) * 16 +
                                             Text::hexDigitValue(raw[i + 2]));
                i += 2;
            } else {
                decoded += raw[i];
            }
        }
        return decoded;
    }

    std::string hexString()
    {
        const std::size_t start = m_index++;
        std::string bytes;
        int pending = -1;
        while (m_index < m_data.size() && m_data[m_index] != '>') {
            const char c = m_data[m_index++];
            if (isPdfWhitespace(c)) {
                continue;
            }
            const int digit = Text::hexDigitValue(c);
            if (digit < 0) {
                damaged(m_index - 1);
            }
            if (pending < 0) {
                pending = digit;
            } else {
                bytes += static_cast<char>(pending * 16 + digit);
                pending = -1;
            }
        }
        if (m_index >= m_data.size()) {
            damaged(start);
        }
        ++m_index;
        if (pending >= 0) {
            // An odd last digit is followed by an implied 0.
            bytes += static_cast<char>(pending * 16);
        }
        return bytes;
    }

    // Every escape of the PDF syntax: \n \r \t \b \f \( \) \\, one to three octal digits, and a
    // backslash before a line end, which joins the lines. A bare line end reads as a line feed.
    std::string literalString()
    {
        const std::size_t start = m_index++;
        int depth = 1;
        std::string bytes;
        while (m_index < m_data.size()) {
            const char c = m_data[m_index++];
            if (c == '\\') {
                if (m_index >= m_data.size()) {
                    break;
                }
                const char e = m_data[m_index++];
                switch (e) {
                case 'n':
                    bytes += '\n';
                    break;
                case 'r':
                    bytes += '\r';
                    break;
                case 't':
                    bytes += '\t';
                    break;
                case 'b':
                    bytes += '\b';
                    break;
                case 'f':
                    bytes += '\f';
                    break;
                case '\r':
                    if (m_index < m_data.size() && m_data[m_index] == '\n') {
                        ++m_index;
                    }
                    break;
                case '\n':
                    break;
                default:
                    if (e >= '0' && e <= '7') {
                        int code = e - '0';
                        for (int more = 0; more < 2 && m_index < m_data.size() &&
                                           m_data[m_index] >= '0' && m_data[m_index] <= '7';
                             ++more) {
                            code = code * 8 + (m_data[m_index++] - '0');
                        }
                        bytes += static_cast<char>(code & 0xFF);
                    } else {
                        bytes += e;
                    }
                }
                continue;
            }
            if (c == '\r') {
                if (m_index < m_data.size() && m_data[m_index] == '\n') {
                    ++m_index;
                }
                bytes += '\n';
                continue;
            }
            if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return bytes;
            }
            bytes += c;
        }
        damaged(start);
    }

    std::string kept(std::string text)
    {
        m_budget.charge(text.size());
        return text;
    }

    char peek(std::size_t offset) const
    {
        return m_index + offset < m_data.size() ? m_data[m_index + offset] : '\0';
    }

    std::string_view m_data;
    BuiltBytesBudget& m_budget;
    std::size_t m_index = 0;
};

// Walks the /Fields tree, joining partial names down /Kids. One that does not keep charges what it
// meets and keeps nothing (the weighing ahead of the walk that keeps).
class FieldWalker {
  public:
    FieldWalker(const FdfParser& parser, BuiltBytesBudget& budget, bool keeps = true)
        : m_parser(parser), m_budget(budget), m_keeps(keeps)
    {
    }

    const FdfObject* resolved(const FdfObject* object)
    {
        // A chain of references is followed a bounded number of steps, so a loop ends.
        for (std::size_t step = 0; object && object->type == FdfObject::Type::reference; ++step) {
            const auto found = m_parser.objects.find(object->text);
            object =
                step < maximumDepth && found != m_parser.objects.end() ? &found->second : nullptr;
        }
        return object;
    }

    // The FDF dictionary: through the trailer's /Root, else the first dictionary holding /FDF.
    const FdfObject* fdfDictionary()
    {
        for (const auto& trailer : m_parser.trailers) {
            if (const auto* root = resolved(trailer.find("Root"))) {
                if (const auto* fdf = resolved(root->find("FDF"))) {
                    return fdf;
                }
            }
        }
        const auto holdingFDF = [this](const FdfObject& object) -> const FdfObject* {
            return object.type == FdfObject::Type::dictionary ? resolved(object.find("FDF"))
                                                              : nullptr;
        };
        for (const auto& [key, object] : m_parser.objects) {
            if (const auto* fdf = holdingFDF(object)) {
                return fdf;
            }
        }
        for (const auto& object : m_parser.looseDictionaries) {
            if (const auto* fdf = holdingFDF(object)) {
                return fdf;
            }
        }
        return nullptr;
    }

    void walk(const FdfObject* fields, const std::string& prefix, std::size_t depth)
    {
        fields = resolved(fields);
        if (fields == nullptr || fields->type != FdfObject::Type::array) {
            return;
        }
        for (const auto& item : fields->items) {
            const auto* field = resolved(&item);
            if (field == nullptr || field->type != FdfObject::Type::dictionary ||
                !m_visited.insert(field).second) {
                continue;
            }
            std::string name = prefix;
            const auto* partial = resolved(field->find("T"));
            bool nameIsReadable = true;
            if (partial != nullptr) {
                const auto text = partial->type == FdfObject::Type::string
                                      ? textString(partial->text)
                                      : std::nullopt;
                if (text) {
                    m_budget.charge(prefix.size() + 1 + text->size());
                    name = prefix.empty() ? *text : prefix + "." + *text;
                } else {
                    nameIsReadable = false;
                    keepUnreadable(prefix.empty() ? "?" : prefix + ".?");
                }
            }
            if (!nameIsReadable) {
                continue;
            }
            if (const auto* value = field->find("V")) {
                const auto* resolvedValue = resolved(value);
                // The value's bytes are charged before they are copied, so a long value shared by
                // many fields is refused before its copies fill memory.
                const std::size_t rawBytes = rawValueBytes(resolvedValue);
                m_budget.charge(name.size() + rawBytes + sizeof(FieldDataPair));
                if (auto selections = selectionTexts(resolvedValue); selections.size() >= 2) {
                    auto text = ListSelections::joined(selections);
                    m_budget.charge(text.size());
                    keep({name, std::move(text), false, true});
                } else if (auto text = valueText(resolvedValue)) {
                    m_budget.charge(text->size() > rawBytes ? text->size() - rawBytes : 0);
                    keep({name, std::move(*text), isNameObject(resolvedValue)});
                } else {
                    keepUnreadable(name);
                }
            }
            if (const auto* kids = field->find("Kids")) {
                if (depth >= maximumDepth) {
                    keepUnreadable(name);
                } else {
                    walk(kids, name, depth + 1);
                }
            }
        }
    }

    std::vector<FieldDataPair> pairs;
    std::vector<std::string> unreadable;

  private:
    // The names of unreadable entries are kept for the import's report, so they cost as much as
    // any other name: a long parent name over many unreadable kids is refused, not built.
    void keepUnreadable(std::string name)
    {
        m_budget.charge(name.size() + sizeof(std::string));
        if (m_keeps) {
            unreadable.push_back(std::move(name));
        }
    }

    void keep(FieldDataPair pair)
    {
        if (m_keeps) {
            pairs.push_back(std::move(pair));
        }
    }

    std::size_t rawValueBytes(const FdfObject* value)
    {
        if (value != nullptr && value->type == FdfObject::Type::array && !value->items.empty()) {
            value = resolved(&value->items.front());
        }
        return value != nullptr ? value->text.size() : 0;
    }

    bool isNameObject(const FdfObject* value)
    {
        if (value != nullptr && value->type == FdfObject::Type::array && !value->items.empty()) {
            value = resolved(&value->items.front());
        }
        return value != nullptr && value->type == FdfObject::Type::name;
    }

    // The texts of an array's strings, each charged as it is decoded; empty for anything else.
    std::vector<std::string> selectionTexts(const FdfObject* value)
    {
        std::vector<std::string> texts;
        if (value == nullptr || value->type != FdfObject::Type::array) {
            return texts;
        }
        for (const auto& item : value->items) {
            const auto* element = resolved(&item);
            if (element != nullptr && element->type == FdfObject::Type::string) {
                if (auto text = textString(element->text)) {
                    m_budget.charge(text->size());
                    texts.push_back(std::move(*text));
                }
            }
        }
        return texts;
    }

    // A string as text, a name as its text, a number as written, an array as its first element
    // (the field model holds one value). None for anything else.
    std::optional<std::string> valueText(const FdfObject* value)
    {
        if (value == nullptr) {
            return std::nullopt;
        }
        switch (value->type) {
        case FdfObject::Type::string:
            return textString(value->text);
        case FdfObject::Type::name:
            return PdfText::nameText(value->text);
        case FdfObject::Type::number:
            return value->text;
        case FdfObject::Type::array:
            if (value->items.empty()) {
                return std::string();
            }
            return valueText(resolved(&value->items.front()));
        default:
            return std::nullopt;
        }
    }

    const FdfParser& m_parser;
    BuiltBytesBudget& m_budget;
    const bool m_keeps;
    std::set<const FdfObject*> m_visited;
};

} // namespace

std::vector<FieldDataPair> parseFDF(std::string_view data, std::vector<std::string>* unreadable)
{
    if (data.size() > maximumFieldDataFileBytes) {
        throw PDFFieldDataExchangeErrors::malformed("FDF must be smaller than 50 MB.");
    }
    const std::string notFDF = "The selected file is not a valid FDF document.";
    const auto header = data.find("%FDF-");
    if (header == std::string_view::npos || header > 1024) {
        throw PDFFieldDataExchangeErrors::malformed(notFDF);
    }

    // One budget for everything the file makes the reader keep, parse and names alike.
    BuiltBytesBudget budget(data.size(), "The FDF document");
    FdfParser parser(data, budget);
    parser.parseFile();
    FieldWalker walker(parser, budget);
    const auto* fdf = walker.fdfDictionary();
    if (fdf == nullptr || fdf->type != FdfObject::Type::dictionary) {
        throw PDFFieldDataExchangeErrors::malformed(notFDF);
    }
    {
        // Weighed in full before anything is kept: a long value shared by many fields is refused
        // before the copies that would pass the budget are made, not after.
        BuiltBytesBudget weighing = budget;
        FieldWalker weigher(parser, weighing, false);
        weigher.walk(fdf->find("Fields"), "", 0);
    }
    walker.walk(fdf->find("Fields"), "", 0);
    if (walker.pairs.empty() && walker.unreadable.empty()) {
        throw PDFFieldDataExchangeErrors::malformed("The FDF document contains no field values.");
    }
    if (unreadable != nullptr) {
        *unreadable = std::move(walker.unreadable);
    }
    return std::move(walker.pairs);
}

} // namespace orvane::exchange::detail
