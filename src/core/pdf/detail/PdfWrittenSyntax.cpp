/*
 * Finds where PDF values begin and end in raw bytes, without building objects.
 * storedDictionaryText cuts a dictionary out of a file, dictionaryEntries splits such text by
 * stepping with afterObject, entryValue picks one value and referencedObject turns a written
 * reference into object numbers. Text results are views into the caller's buffer, which must
 * outlive them. Input that a function cannot follow gives npos or nullopt, not a partial answer.
 */
#include "core/pdf/detail/PdfWrittenSyntax.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>

namespace orvane::pdf::detail {
namespace {

// Deeper than any real value nests; hostile files nest deeper to exhaust the stack.
constexpr int maxNesting = 64;

} // namespace

// `open` must be at the opening parenthesis, so that depth is 1 before a closing one is met. For
// "(a(b)c)" depth runs 1, 2, 1, 0 and the result is 7.
std::size_t afterLiteralString(std::string_view text, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '\\') {
            // Steps over the escaped character too, so the parenthesis in "\)" does not change the
            // depth.
            ++i;
        } else if (text[i] == '(') {
            ++depth;
        } else if (text[i] == ')' && --depth == 0) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

std::optional<std::string_view> storedDictionaryText(std::string_view file, std::size_t offset,
                                                     QPDFObjGen object)
{
    std::size_t i = offset;
    const auto skipWhitespace = [&] {
        while (i < file.size() && isContentWhitespace(file[i])) {
            ++i;
        }
    };
    // The character after the word must end it: object 1 does not match "12 0 obj", while "obj<<"
    // passes. A word that runs to the end of the file fails.
    const auto readWord = [&](std::string_view expected) {
        skipWhitespace();
        // substr throws when i is past the end, so `offset` may be at most the file's size.
        if (file.substr(i, expected.size()) != expected) {
            return false;
        }
        i += expected.size();
        return i < file.size() && (isContentWhitespace(file[i]) || isContentDelimiter(file[i]));
    };
    if (!readWord(std::to_string(object.getObj())) || !readWord(std::to_string(object.getGen())) ||
        !readWord("obj")) {
        return std::nullopt;
    }
    const std::size_t start = i;
    // Strings and comments are jumped whole, since they may hold "endobj" or "stream" as plain
    // data.
    while (i < file.size()) {
        const char c = file[i];
        if (c == '(') {
            i = afterLiteralString(file, i);
            if (i == std::string_view::npos) {
                return std::nullopt;
            }
        } else if (c == '%') {
            while (i < file.size() && file[i] != '\n' && file[i] != '\r') {
                ++i;
            }
        } else if (c == '<' && i + 1 < file.size() && file[i + 1] == '<') {
            i += 2;
        } else if (c == '<') {
            // A hexadecimal string.
            i = file.find('>', i);
            if (i == std::string_view::npos) {
                return std::nullopt;
            }
            ++i;
        } else if ((c == 'e' || c == 's') && !isContentWhitespace(file[i - 1]) &&
                   !isContentDelimiter(file[i - 1])) {
            // Inside a longer word, such as the first 's' in /Resources, no keyword can start.
            // Looking back one character is valid because "obj" was read before this loop.
            ++i;
        } else if (c == 's' && file.substr(i, 6) == "stream") {
            return std::nullopt;
        } else if (c == 'e' && file.substr(i, 6) == "endobj") {
            std::string_view text = file.substr(start, i - start);
            while (!text.empty() && isContentWhitespace(text.front())) {
                text.remove_prefix(1);
            }
            while (!text.empty() && isContentWhitespace(text.back())) {
                text.remove_suffix(1);
            }
            // Checks the two ends only: "<< >> << >>" passes here, and dictionaryEntries refuses
            // it for the text left after the first ">>".
            if (!text.starts_with("<<") || !text.ends_with(">>")) {
                return std::nullopt;
            }
            return text;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

namespace {

// Where the white space and comments from `at` end.
std::size_t afterSpace(std::string_view text, std::size_t at)
{
    while (at < text.size() && (isContentWhitespace(text[at]) || text[at] == '%')) {
        if (text[at] == '%') {
            while (at < text.size() && text[at] != '\n' && text[at] != '\r') {
                ++at;
            }
        } else {
            ++at;
        }
    }
    return at;
}

// afterObject, `depth` levels down.
std::size_t afterNestedObject(std::string_view text, std::size_t i, int depth)
{
    constexpr std::size_t none = std::string_view::npos;
    const auto afterToken = [&text](std::size_t at) {
        while (at < text.size() && !isContentWhitespace(text[at]) &&
               !isContentDelimiter(text[at])) {
            ++at;
        }
        return at;
    };
    const auto isUnsigned = [](std::string_view token) {
        return !token.empty() &&
               std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // The outermost object is at depth 0, so 65 levels are read and the next one fails, which
    // bounds the recursion.
    if (i >= text.size() || depth > maxNesting) {
        return none;
    }
    const char c = text[i];
    if (c == '(') {
        return afterLiteralString(text, i);
    }
    if (c == '/') {
        return afterToken(i + 1);
    }
    const bool isDictionary = text.substr(i, 2) == "<<";
    if (c == '<' && !isDictionary) {
        const std::size_t close = text.find('>', i);
        return close == none ? none : close + 1;
    }
    if (isDictionary || c == '[') {
        const std::string_view close = isDictionary ? ">>" : "]";
        std::size_t at = i + (isDictionary ? 2 : 1);
        // Each pass moves on by at least one character: afterSpace leaves `at` on something other
        // than white space, and a delimiter that opens nothing gives none.
        while (true) {
            at = afterSpace(text, at);
            if (at >= text.size()) {
                return none;
            }
            if (text.substr(at, close.size()) == close) {
                return at + close.size();
            }
            at = afterNestedObject(text, at, depth + 1);
            if (at == none) {
                return none;
            }
        }
    }
    if (isContentDelimiter(c)) {
        return none;
    }
    const std::size_t end = afterToken(i);
    // Only a token of digits can begin a reference, so true, -1 and 1.5 end here.
    if (!isUnsigned(text.substr(i, end - i))) {
        return end;
    }
    // Perhaps the first number of a reference.
    const std::size_t second = afterSpace(text, end);
    const std::size_t secondEnd = afterToken(second);
    const std::size_t r = afterSpace(text, secondEnd);
    // "12 0 R" gives 6. In "[1 2 3]" the third token is '3', so 1 ends by itself and 2 is read as
    // the next element. afterToken(r) == r + 1 also proves that r is inside the text before
    // text[r] is read.
    if (isUnsigned(text.substr(second, secondEnd - second)) && afterToken(r) == r + 1 &&
        text[r] == 'R') {
        return r + 1;
    }
    return end;
}

} // namespace

std::size_t afterObject(std::string_view text, std::size_t at)
{
    return afterNestedObject(text, at, 0);
}

std::optional<DictionaryEntries> dictionaryEntries(std::string_view text)
{
    if (!text.starts_with("<<")) {
        return std::nullopt;
    }
    DictionaryEntries entries;
    std::size_t at = 2;
    while (true) {
        at = afterSpace(text, at);
        if (at >= text.size()) {
            return std::nullopt;
        }
        if (text.substr(at, 2) == ">>") {
            return at + 2 == text.size() ? std::optional(std::move(entries)) : std::nullopt;
        }
        const std::size_t keyEnd = afterObject(text, at);
        if (text[at] != '/' || keyEnd == std::string_view::npos) {
            return std::nullopt;
        }
        const std::size_t value = afterSpace(text, keyEnd);
        // A key without a value fails here: in "<< /A >>" the '>' begins no object.
        const std::size_t valueEnd = afterObject(text, value);
        if (valueEnd == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view key = text.substr(at, keyEnd - at);
        // Keys are compared as written, so /A and its escaped form /#41 count as different keys.
        if (std::any_of(entries.begin(), entries.end(),
                        [&key](const auto& entry) { return entry.first == key; })) {
            return std::nullopt;
        }
        entries.emplace_back(key, text.substr(value, valueEnd - value));
        at = valueEnd;
    }
}

std::optional<std::string_view> entryValue(const DictionaryEntries& entries, std::string_view key)
{
    // Names keep their slash, so `key` has to be given as "/Length", not "Length".
    for (const auto& [name, value] : entries) {
        if (name == key) {
            return value;
        }
    }
    return std::nullopt;
}

// Stricter than afterObject: only white space may separate the parts, not comments, and nothing
// may surround them. "12 0 R" gives object 12, generation 0.
std::optional<QPDFObjGen> referencedObject(std::string_view value)
{
    int object = 0;
    int generation = 0;
    const char* end = value.data() + value.size();
    auto read = std::from_chars(value.data(), end, object);
    if (read.ec != std::errc() || read.ptr == end || !isContentWhitespace(*read.ptr)) {
        return std::nullopt;
    }
    const char* at = read.ptr;
    while (at < end && isContentWhitespace(*at)) {
        ++at;
    }
    read = std::from_chars(at, end, generation);
    // from_chars takes a minus sign and reports overflow as an error, hence both tests. PDF
    // reserves object 0 for the free list.
    if (read.ec != std::errc() || object <= 0 || generation < 0) {
        return std::nullopt;
    }
    at = read.ptr;
    while (at < end && isContentWhitespace(*at)) {
        ++at;
    }
    if (end - at != 1 || *at != 'R') {
        return std::nullopt;
    }
    return QPDFObjGen(object, generation);
}

} // namespace orvane::pdf::detail
