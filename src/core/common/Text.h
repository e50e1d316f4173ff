#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Unicode text handling shared by every subsystem. All strings are UTF-8; invalid sequences are
// treated as U+FFFD. Every function is safe on any thread.
namespace orvane::Text {

// Well-formed UTF-8: no overlong forms, surrogates, values past U+10FFFF or cut sequences.
bool isValidUtf8(std::string_view s);
// The text with every ill-formed sequence as U+FFFD; well-formed text comes back as it is. Writers
// of text files call it so that no byte from outside breaks the file.
std::string wellFormedUtf8(std::string_view s);
// Appends one scalar as UTF-8; a surrogate or a value past U+10FFFF appends U+FFFD.
void appendUtf8(std::string& out, char32_t scalar);

// Canonical-equivalence equality: both sides are compared after NFC.
bool equal(std::string_view a, std::string_view b);
std::string nfc(std::string_view s);
// Orders by Unicode scalar values after NFC; negative, zero or positive like strcmp.
int compare(std::string_view a, std::string_view b);
bool less(std::string_view a, std::string_view b);

// Full Unicode lower-case mapping with no locale ("İ" becomes "i̇", final sigma handled).
std::string lowercased(std::string_view s);
std::string uppercased(std::string_view s);

// Removes Unicode white space and line terminators (U+2028, U+2029, U+0085 included) at both ends.
std::string trimmedOfWhiteSpaceAndLineBreaks(std::string_view s);
// Removes spaces (every Unicode space separator, U+00A0 and U+3000 included) and tabs at both
// ends, never a line break.
std::string trimmedOfSpacesAndTabs(std::string_view s);
// Removes ".", " " and "-" at both ends: what a file name the program makes never starts or ends
// with.
std::string trimmedOfDotsSpacesAndHyphens(std::string_view s);
// Nothing is left once trimmed of white space and line breaks.
bool isBlank(std::string_view s);
// The value of one ASCII hexadecimal digit (either case), or -1 for any other byte.
int hexDigitValue(char c);

// Extended grapheme clusters.
std::size_t graphemeCount(std::string_view s);
std::vector<std::string> graphemes(std::string_view s);
std::string prefixGraphemes(std::string_view s, std::size_t count);
std::string suffixGraphemes(std::string_view s, std::size_t count);
// Tests on the first scalar of a grapheme (or of the string); false for empty input.
bool isLetter(std::string_view grapheme);
bool isNumber(std::string_view grapheme);
// One scalar that is a letter (alphabetic) or a number (decimal digit, letter or other number).
bool isLetterOrNumber(char32_t scalar);
bool isWhitespace(std::string_view grapheme);
// Combining, spacing and enclosing marks (general categories Mn, Mc, Me).
bool isMark(std::string_view grapheme);
// Unicode scalar values of the string.
std::u32string scalars(std::string_view s);
std::string fromScalars(std::u32string_view s);

// Strict whole-string decimal parsing in the C locale: optional sign, digits with an optional
// fraction and exponent; no surrounding white space, no hex, no inf/nan. Non-finite results fail.
std::optional<double> parseDouble(std::string_view s);
std::optional<long long> parseInteger(std::string_view s);

// printf-style formatting of one double in the C locale ("%.0f" rounds exact halves to even and
// prints "-0" for negative values that round to zero).
std::string formatDouble(double value, int precision);

// Replaces each "%@" in order by the next argument and each "%%" by "%". Missing arguments
// leave "%@" in place.
std::string format(std::string_view pattern, const std::vector<std::string>& arguments);

// Searches under canonical equivalence (both sides in NFC), so "Pre\u0301nom" contains "Pré" and
// "é" does not contain "e". An empty needle is found everywhere. replaceAll returns the NFC form of
// a text that was not already in NFC.
bool contains(std::string_view haystack, std::string_view needle);
bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);
// Keeps empty parts: "a,,b" gives three parts and "" gives one empty part.
std::vector<std::string> split(std::string_view s, char separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);

} // namespace orvane::Text
