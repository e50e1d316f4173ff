#pragma once

// Internal to the PDF layer: PDF objects read as they are written, in a file or a content
// stream, without parsing them into objects. For passes that only need to find where values
// begin and end, or to copy them as written.

#include <qpdf/QPDFObjGen.hh>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::pdf::detail {

// What each byte is to the content tokenizer, looked up rather than compared: the tokenizer
// reads every byte of a page's content.
enum CharacterClass : std::uint8_t {
    whitespace = 1,
    delimiter = 2,
    // A path operator of one letter (see drawsNoText).
    pathOperator = 4,
    // How a number starts.
    numberStart = 8,
};

inline constexpr std::array<std::uint8_t, 256> characterClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    const auto mark = [&classes](std::string_view characters, CharacterClass kind) {
        for (const char c : characters) {
            classes[static_cast<unsigned char>(c)] |= kind;
        }
    };
    mark(std::string_view(" \n\r\t\f\0", 6), whitespace);
    mark("()<>[]{}/%", delimiter);
    mark("mlcvyhSsfFBbnWwJjMdi", pathOperator);
    mark("0123456789+-.", numberStart);
    return classes;
}();

inline bool hasClass(char c, CharacterClass kind)
{
    return (characterClasses[static_cast<unsigned char>(c)] & kind) != 0;
}

inline bool isContentWhitespace(char c)
{
    return hasClass(c, whitespace);
}

inline bool isContentDelimiter(char c)
{
    return hasClass(c, delimiter);
}

// Where the literal string opening at `open` ends: just after its closing parenthesis, nested
// parentheses balanced and backslash escapes skipped. npos when it does not end.
std::size_t afterLiteralString(std::string_view text, std::size_t open);

// Where the object written at `at` in `text` ends; npos when it does not end there or nests
// deeper than a real file's values do. A reference "a b R" counts as one object.
std::size_t afterObject(std::string_view text, std::size_t at);

// The text of an object stored whole in the file (not in an object stream), as its definition at
// `offset` writes it: from after "obj" to before "endobj". Nothing unless it is a dictionary
// without a stream, or anything there is not as expected.
std::optional<std::string_view> storedDictionaryText(std::string_view file, std::size_t offset,
                                                     QPDFObjGen object);

using DictionaryEntries = std::vector<std::pair<std::string_view, std::string_view>>;

// The entries of a dictionary written out in `text`, each key and value as written; nothing
// unless the text is one dictionary whose keys are all names, each written once.
std::optional<DictionaryEntries> dictionaryEntries(std::string_view text);

// The value written for a key, when the entries have it.
std::optional<std::string_view> entryValue(const DictionaryEntries& entries, std::string_view key);

// The object a reference written as "a b R" names.
std::optional<QPDFObjGen> referencedObject(std::string_view value);

} // namespace orvane::pdf::detail
