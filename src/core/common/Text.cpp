/*
 * Decodes, compares, cuts, searches and parses UTF-8 text, with ICU for the Unicode rules. One
 * hand-written decoder underlies validation, trimming and scalar conversion, and it reports a
 * length even for bad bytes, so loops over a string keep moving. Comparison, search, case mapping
 * and cluster splitting first test for pure ASCII and then work on plain bytes; other text goes
 * through ICU, in NFC where two strings are matched. Number parsing checks the grammar itself
 * before the standard library converts the digits. No state is kept between calls, so they need no
 * particular order.
 */
#include "core/common/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

namespace orvane::Text {
namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// The defaults describe one bad byte, which is what an empty initialiser returns from decodeAt.
// The length is at least 1 in every result, and the loops that add it to an index rely on that to
// end.
struct Decoded {
    char32_t scalar = replacementCharacter;
    std::size_t length = 1;
    bool isValid = false;
};

// Decodes the scalar that starts at s[i]. An ill-formed sequence yields U+FFFD for its maximal
// subpart (the longest prefix of a valid sequence, at least one byte), as ICU's converters do.
Decoded decodeAt(std::string_view s, std::size_t i)
{
    // The caller must ensure i < s.size(); only the trailing bytes are checked against the end.
    const auto lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t trailing = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t scalar = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII. They,
    // stray continuation bytes and leads above 0xF4 reach the last branch and count as one bad
    // byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
        scalar = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailing = 2;
        scalar = lead & 0x0Fu;
        // Only the second byte has a narrower range. After 0xE0, anything below 0xA0 would be an
        // overlong form; after 0xED, anything above 0x9F would be a surrogate. So ED A0 80 yields
        // three replacement characters, one for each byte.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailing = 3;
        scalar = lead & 0x07u;
        // After 0xF0 a second byte below 0x90 would be overlong, and after 0xF4 one above 0x8F
        // would pass U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {};
    }
    for (std::size_t k = 1; k <= trailing; ++k) {
        // The text ends inside the sequence. The lead and k - 1 good trailing bytes form the bad
        // part: E2 82 at the end fails at k = 2 and gives length 2.
        if (i + k >= s.size()) {
            return {replacementCharacter, k, false};
        }
        const auto byte = static_cast<unsigned char>(s[i + k]);
        const unsigned char min = k == 1 ? low : 0x80;
        const unsigned char max = k == 1 ? high : 0xBF;
        // The offending byte is not consumed, since it may start a character itself: E2 41 gives
        // U+FFFD with length 1, and the next call reads "A".
        if (byte < min || byte > max) {
            return {replacementCharacter, k, false};
        }
        // Each trailing byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        scalar = (scalar << 6) | (byte & 0x3Fu);
    }
    return {scalar, trailing + 1, true};
}

bool isAscii(std::string_view s)
{
    for (const char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool isWellFormedUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const Decoded decoded = decodeAt(s, i);
        // The flag decides, not the scalar: a real U+FFFD in the text (EF BF BD) decodes as valid.
        if (!decoded.isValid) {
            return false;
        }
        i += decoded.length;
    }
    return true;
}

// The piece borrows the bytes, so it must not outlive the storage behind the view.
icu::StringPiece piece(std::string_view s)
{
    return {s.data(), static_cast<int32_t>(s.size())};
}

// Ill-formed input does not fail here; ICU puts U+FFFD in its place, and nfc depends on that.
icu::UnicodeString toUnicode(std::string_view s)
{
    return icu::UnicodeString::fromUTF8(piece(s));
}

std::string toUtf8(const icu::UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

bool isSpaceOrLineTerminator(char32_t scalar)
{
    // The White_Space property covers Zs, tab, the line terminators (LF, VT, FF, CR, U+0085,
    // U+2028, U+2029) and nothing else.
    return u_isUWhiteSpace(static_cast<UChar32>(scalar)) != 0;
}

bool isLineTerminator(char32_t scalar)
{
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 ||
           scalar == 0x2029;
}

// White space that is no line terminator: exactly the space separators (Zs) and the tab.
bool isSpaceOrTab(char32_t scalar)
{
    return isSpaceOrLineTerminator(scalar) && !isLineTerminator(scalar);
}

// The bytes left after removing, at both ends, whole scalars that `trims` accepts; invalid bytes
// are never removed.
template <typename Trims>
std::pair<std::size_t, std::size_t> trimBounds(std::string_view s, const Trims& trims)
{
    // The result is a half-open range. When everything is trimmed, begin reaches the size, the
    // second loop does not run and both values are equal, which isBlank tests.
    std::size_t begin = 0;
    while (begin < s.size()) {
        const Decoded decoded = decodeAt(s, begin);
        if (!decoded.isValid || !trims(decoded.scalar)) {
            break;
        }
        begin += decoded.length;
    }
    std::size_t end = s.size();
    while (end > begin) {
        // Steps back over at most three continuation bytes to find where the last character may
        // start, without entering the part already trimmed at the front.
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 &&
               (static_cast<unsigned char>(s[start]) & 0xC0u) == 0x80u) {
            --start;
        }
        const Decoded decoded = decodeAt(s, start);
        // The decoded character must end exactly at `end`. With the bytes 20 80 the step back
        // lands on the space, which decodes with length 1 while two bytes remain, so the stray 80
        // stops the trimming.
        if (!decoded.isValid || start + decoded.length != end || !trims(decoded.scalar)) {
            break;
        }
        end = start;
    }
    return {begin, end};
}

// Byte offsets of the extended grapheme cluster boundaries, starting with 0 and ending with the
// size. Invalid bytes count as U+FFFD, so they form clusters of their own. With maxClusters, the
// walk stops after that many clusters: the last offset is then where the last one listed ends.
std::vector<std::size_t>
graphemeBoundaries(std::string_view s,
                   std::size_t maxClusters = std::numeric_limits<std::size_t>::max())
{
    // The list holds one entry more than the clusters found, which is why `full` compares with >
    // and callers subtract 1. Empty text, or a limit of 0, gives only the offset 0.
    std::vector<std::size_t> boundaries{0};
    const auto full = [&] { return boundaries.size() > maxClusters; };
    if (s.empty()) {
        return boundaries;
    }
    if (isAscii(s)) {
        // In ASCII only CR LF forms a cluster of more than one character.
        for (std::size_t i = 1; i < s.size() && !full(); ++i) {
            // "a\r\nb" gives 0, 1, 3, 4: offset 2 is skipped because it lies between CR and LF.
            if (!(s[i] == '\n' && s[i - 1] == '\r')) {
                boundaries.push_back(i);
            }
        }
        if (!full()) {
            boundaries.push_back(s.size());
        }
        return boundaries;
    }

    UErrorCode status = U_ZERO_ERROR;
    // The iterator reads the bytes of s through this UText, so the offsets it returns are byte
    // offsets. The text is declared first so that it is destroyed after the iterator.
    std::unique_ptr<UText, decltype(&utext_close)> text(
        utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status), utext_close);
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // One status runs through all the ICU calls. After a failure the iterator may be null, so it
    // is used only while the status is good.
    if (U_SUCCESS(status)) {
        iterator->setText(text.get(), status);
    }
    if (U_FAILURE(status)) {
        // Without ICU's break data each scalar stands alone.
        for (std::size_t i = decodeAt(s, 0).length; i < s.size() && !full();
             i += decodeAt(s, i).length) {
            boundaries.push_back(i);
        }
    } else {
        // The first boundary is 0, which is already in the list, so the loop starts with the one
        // after it.
        iterator->first();
        for (int32_t next = iterator->next(); next != icu::BreakIterator::DONE && !full();
             next = iterator->next()) {
            boundaries.push_back(static_cast<std::size_t>(next));
        }
    }
    // The loop for missing break data stops short of the end, which is added here. The comparison
    // keeps it from being listed twice after ICU's walk, and it is left out when the limit was
    // reached first.
    if (!full() && boundaries.back() != s.size()) {
        boundaries.push_back(s.size());
    }
    return boundaries;
}

// Text that starts with a bad byte gives U+FFFD, which is neither letter, number, mark nor white
// space, so the tests built on this answer false.
std::optional<char32_t> firstScalar(std::string_view s)
{
    if (s.empty()) {
        return std::nullopt;
    }
    return decodeAt(s, 0).scalar;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The decimal exponent of the first significant digit of a number already known to match the
// grammar, used only to tell overflow from underflow; saturates far beyond double's range.
long long decimalMagnitude(std::string_view number)
{
    // A result m means that a non-zero value lies from 10^(m-1) up to, but not including, 10^m.
    // "123.4e5" gives 3 + 5 = 8, and "0.00012e3" gives -3 + 3 = 0, as 0.12 is below 1.
    std::size_t i = 0;
    long long integerDigits = 0;
    bool seenSignificant = false;
    while (i < number.size() && isDigit(number[i])) {
        if (number[i] != '0' || seenSignificant) {
            seenSignificant = true;
            ++integerDigits;
        }
        ++i;
    }
    long long magnitude = integerDigits;
    if (i < number.size() && number[i] == '.') {
        ++i;
        long long leadingZeros = 0;
        while (i < number.size() && isDigit(number[i])) {
            if (!seenSignificant && number[i] == '0') {
                ++leadingZeros;
            } else {
                seenSignificant = true;
            }
            ++i;
        }
        // Zeros after the point shift the magnitude only when no significant digit stands before
        // it: "0.001" gives -2, while "12.003" stays at 2.
        if (integerDigits == 0) {
            magnitude = -leadingZeros;
        }
    }
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) {
            negative = number[i] == '-';
            ++i;
        }
        long long exponent = 0;
        while (i < number.size() && isDigit(number[i])) {
            // The cap is applied at every digit, so a very long exponent cannot overflow the long
            // long.
            exponent = std::min(exponent * 10 + (number[i] - '0'), 1'000'000'000LL);
            ++i;
        }
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude;
}

// Checks the whole-string grammar: digits with an optional fraction, or a fraction alone, then an
// optional exponent. std::from_chars alone would accept "inf", "nan" and leave garbage unread.
bool isDecimalNumber(std::string_view s)
{
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
    // "e5" fail. A sign is not accepted here; parseDouble takes off one, and "+-5" therefore
    // fails.
    std::size_t i = 0;
    std::size_t mantissaDigits = 0;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        ++mantissaDigits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) {
        return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        std::size_t exponentDigits = 0;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++exponentDigits;
        }
        // An exponent mark needs digits after it: "1e" and "1e+" are refused as a whole, not read
        // as 1.
        if (exponentDigits == 0) {
            return false;
        }
    }
    return i == s.size();
}

// The instance is shared and belongs to ICU, so it must not be deleted. Null means that it could
// not be obtained, and nfc then returns its input unchanged.
const icu::Normalizer2* nfcNormalizer()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? normalizer : nullptr;
}

} // namespace

void appendUtf8(std::string& out, char32_t scalar)
{
    // The replacement comes before the length is chosen, so a surrogate is written as the three
    // bytes of U+FFFD.
    if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) {
        scalar = replacementCharacter;
    }
    if (scalar < 0x80) {
        out += static_cast<char>(scalar);
    } else if (scalar < 0x800) {
        // U+00E9 has 3 above its low six bits and 0x29 in them, which gives C3 A9. The longer
        // forms split the value in the same way.
        out += static_cast<char>(0xC0 | (scalar >> 6));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else if (scalar < 0x10000) {
        out += static_cast<char>(0xE0 | (scalar >> 12));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (scalar >> 18));
        out += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    }
}

std::string nfc(std::string_view s)
{
    // ASCII text is already in NFC, so ICU is not needed.
    if (isAscii(s)) {
        return std::string(s);
    }
    const icu::Normalizer2* normalizer = nfcNormalizer();
    if (normalizer == nullptr) {
        return std::string(s);
    }
    UErrorCode status = U_ZERO_ERROR;
    if (!isWellFormedUtf8(s)) {
        // ICU's UTF-8 normaliser would copy ill-formed bytes; go through UTF-16 so they become
        // U+FFFD like everywhere else.
        const icu::UnicodeString normalized = normalizer->normalize(toUnicode(s), status);
        return U_SUCCESS(status) ? toUtf8(normalized) : std::string(s);
    }
    if (normalizer->isNormalizedUTF8(piece(s), status) && U_SUCCESS(status)) {
        return std::string(s);
    }
    // ICU functions do nothing when handed a failed status, so an error from the check above must
    // be cleared before normalising.
    status = U_ZERO_ERROR;
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    normalizer->normalizeUTF8(0, piece(s), sink, nullptr, status);
    // On failure the input comes back unnormalised, so comparisons and searches then work on the
    // original bytes.
    return U_SUCCESS(status) ? out : std::string(s);
}

bool equal(std::string_view a, std::string_view b)
{
    if (a == b) {
        return true;
    }
    // Two different ASCII strings cannot be equivalent, as both are in NFC already. The shortcut
    // needs both sides: the Kelvin sign U+212A normalises to the ASCII letter "K".
    if (isAscii(a) && isAscii(b)) {
        return false;
    }
    return nfc(a) == nfc(b);
}

int compare(std::string_view a, std::string_view b)
{
    // UTF-8 byte order is scalar-value order, and std::string compares bytes as unsigned.
    const int order = (isAscii(a) && isAscii(b)) ? a.compare(b) : nfc(a).compare(nfc(b));
    return (order > 0) - (order < 0);
}

// Canonically equivalent spellings are neither less nor greater than each other, so a container
// ordered by this treats them as one key.
bool less(std::string_view a, std::string_view b)
{
    return compare(a, b) < 0;
}

std::string lowercased(std::string_view s)
{
    if (isAscii(s)) {
        std::string out(s);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return out;
    }
    icu::UnicodeString text = toUnicode(s);
    // The root locale maps "I" to "i" whatever the user's language. The ASCII loop above does the
    // same; under Turkish rules the two paths would disagree.
    return toUtf8(text.toLower(icu::Locale::getRoot()));
}

std::string uppercased(std::string_view s)
{
    if (isAscii(s)) {
        std::string out(s);
        for (char& c : out) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return out;
    }
    icu::UnicodeString text = toUnicode(s);
    // The result may have more characters than the input, as "ß" becomes "SS"; offsets into the
    // input do not carry over.
    return toUtf8(text.toUpper(icu::Locale::getRoot()));
}

std::string trimmedOfWhiteSpaceAndLineBreaks(std::string_view s)
{
    const auto [begin, end] = trimBounds(s, isSpaceOrLineTerminator);
    return std::string(s.substr(begin, end - begin));
}

std::string trimmedOfSpacesAndTabs(std::string_view s)
{
    const auto [begin, end] = trimBounds(s, isSpaceOrTab);
    return std::string(s.substr(begin, end - begin));
}

std::string trimmedOfDotsSpacesAndHyphens(std::string_view s)
{
    // Only the ASCII space and hyphen are matched here, so a no-break space or an en dash stays.
    const auto [begin, end] = trimBounds(
        s, [](char32_t scalar) { return scalar == '.' || scalar == ' ' || scalar == '-'; });
    return std::string(s.substr(begin, end - begin));
}

// Empty text is blank. Text holding an invalid byte is not, because trimming stops there.
bool isBlank(std::string_view s)
{
    const auto [begin, end] = trimBounds(s, isSpaceOrLineTerminator);
    return begin == end;
}

std::size_t graphemeCount(std::string_view s)
{
    return graphemeBoundaries(s).size() - 1;
}

std::vector<std::string> graphemes(std::string_view s)
{
    const std::vector<std::size_t> boundaries = graphemeBoundaries(s);
    std::vector<std::string> out;
    out.reserve(boundaries.size() - 1);
    for (std::size_t i = 1; i < boundaries.size(); ++i) {
        out.emplace_back(s.substr(boundaries[i - 1], boundaries[i] - boundaries[i - 1]));
    }
    return out;
}

std::string prefixGraphemes(std::string_view s, std::size_t count)
{
    // Walks only as far as the cut: a page's text is cut to its start at every scan. Between two
    // ASCII characters there is always a boundary except inside CR LF, and no rule looks back
    // past an ASCII character; ICU decides only where a cluster starts with or runs into a
    // character beyond ASCII.
    const auto isAsciiAt = [&s](std::size_t i) {
        // A position past the end counts as ASCII, so a final ASCII character needs no look at
        // ICU.
        return i >= s.size() || static_cast<unsigned char>(s[i]) < 0x80;
    };
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, decltype(&utext_close)> text(nullptr, utext_close);
    std::unique_ptr<icu::BreakIterator> iterator;
    std::size_t at = 0;
    // At the top of each pass `at` is a cluster boundary with `clusters` clusters before it. A
    // count of 0 returns empty text at once; if the text runs out first, all of it is returned.
    for (std::size_t clusters = 0; at < s.size(); ++clusters) {
        if (clusters == count) {
            return std::string(s.substr(0, at));
        }
        // For "a", "e", U+0301, "b" the first step is plain ASCII and goes to 1. There "e" runs
        // into a byte beyond ASCII, so ICU finds the boundary at 4, and "b" is again a plain step.
        if (isAsciiAt(at) && isAsciiAt(at + 1)) {
            at += (s[at] == '\r' && at + 1 < s.size() && s[at + 1] == '\n') ? 2U : 1U;
            continue;
        }
        // Created at the first place that needs it and kept for later passes, so purely ASCII text
        // never opens ICU's break data.
        if (!iterator) {
            if (s.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
                return std::string(s.substr(0, graphemeBoundaries(s, count).back()));
            }
            text.reset(utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status));
            iterator.reset(
                icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            if (U_SUCCESS(status)) {
                iterator->setText(text.get(), status);
            }
            if (U_FAILURE(status)) {
                // The recount starts at byte 0 with the full count, so clusters already passed are
                // not counted twice.
                return std::string(s.substr(0, graphemeBoundaries(s, count).back()));
            }
        }
        // This is the first boundary after `at`, so every pass moves forward.
        const int32_t next = iterator->following(static_cast<int32_t>(at));
        at = next == icu::BreakIterator::DONE ? s.size() : static_cast<std::size_t>(next);
    }
    return std::string(s);
}

std::string suffixGraphemes(std::string_view s, std::size_t count)
{
    const std::vector<std::size_t> boundaries = graphemeBoundaries(s);
    const std::size_t total = boundaries.size() - 1;
    // This also keeps total - count below from wrapping round.
    if (count >= total) {
        return std::string(s);
    }
    // For "abcd" and a count of 2 the total is 4, and boundaries[2] starts "cd". A count of 0
    // picks the last boundary, the size, and gives empty text.
    return std::string(s.substr(boundaries[total - count]));
}

namespace {

// Wider than a digit test: "½" and "Ⅷ" count as numbers too, so a true result does not mean that
// parseInteger can read the text.
bool isNumberScalar(char32_t scalar)
{
    const auto type = u_charType(static_cast<UChar32>(scalar));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

} // namespace

bool isLetter(std::string_view grapheme)
{
    const auto scalar = firstScalar(grapheme);
    return scalar && u_isalpha(static_cast<UChar32>(*scalar)) != 0;
}

bool isNumber(std::string_view grapheme)
{
    const auto scalar = firstScalar(grapheme);
    if (!scalar) {
        return false;
    }
    return isNumberScalar(*scalar);
}

bool isLetterOrNumber(char32_t scalar)
{
    return u_isalpha(static_cast<UChar32>(scalar)) != 0 || isNumberScalar(scalar);
}

bool isMark(std::string_view grapheme)
{
    const auto scalar = firstScalar(grapheme);
    if (!scalar) {
        return false;
    }
    const auto type = u_charType(static_cast<UChar32>(*scalar));
    return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK ||
           type == U_ENCLOSING_MARK;
}

bool isWhitespace(std::string_view grapheme)
{
    const auto scalar = firstScalar(grapheme);
    return scalar && isSpaceOrLineTerminator(*scalar);
}

std::u32string scalars(std::string_view s)
{
    std::u32string out;
    // A string never has more scalars than bytes, so this reserve is enough.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const Decoded decoded = decodeAt(s, i);
        out += decoded.scalar;
        i += decoded.length;
    }
    return out;
}

std::string wellFormedUtf8(std::string_view s)
{
    // Going through scalars turns each bad part into three bytes, so 61 FF 62 becomes 61 EF BF BD
    // 62 and the text may grow.
    return isValidUtf8(s) ? std::string(s) : fromScalars(scalars(s));
}

std::string fromScalars(std::u32string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (const char32_t scalar : s) {
        appendUtf8(out, scalar);
    }
    return out;
}

std::optional<double> parseDouble(std::string_view s)
{
    std::string_view number = s;
    bool negative = false;
    // The sign is taken off by hand because std::from_chars does not accept a leading "+".
    if (!number.empty() && (number.front() == '+' || number.front() == '-')) {
        negative = number.front() == '-';
        number.remove_prefix(1);
    }
    if (!isDecimalNumber(number)) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                              std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // from_chars reports underflow the same way as overflow; a tiny number is zero.
        if (decimalMagnitude(number) > 0) {
            return std::nullopt;
        }
        value = 0;
    } else if (error != std::errc() || end != number.data() + number.size()) {
        return std::nullopt;
    }
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<long long> parseInteger(std::string_view s)
{
    std::string_view number = s;
    bool negative = false;
    if (!number.empty() && (number.front() == '+' || number.front() == '-')) {
        negative = number.front() == '-';
        number.remove_prefix(1);
    }
    // Catches empty text and a sign with no digits. Leading zeros are accepted, so "007" is 7.
    if (number.empty()) {
        return std::nullopt;
    }
    for (const char c : number) {
        if (!isDigit(c)) {
            return std::nullopt;
        }
    }
    // Parsed as unsigned so that the most negative value, whose magnitude is one more than the
    // largest positive value, is still accepted.
    unsigned long long magnitude = 0;
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), magnitude);
    if (error != std::errc() || end != number.data() + number.size()) {
        return std::nullopt;
    }
    constexpr auto largest = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    if (!negative) {
        if (magnitude > largest) {
            return std::nullopt;
        }
        return static_cast<long long>(magnitude);
    }
    if (magnitude > largest + 1) {
        return std::nullopt;
    }
    // The magnitude 9223372036854775808 does not fit in a long long, so it cannot be cast and then
    // negated like the others.
    if (magnitude == largest + 1) {
        return std::numeric_limits<long long>::min();
    }
    return -static_cast<long long>(magnitude);
}

std::string formatDouble(double value, int precision)
{
    if (precision < 0) {
        precision = 6; // printf's meaning of a negative precision
    }
    if (!std::isfinite(value)) {
        if (std::isnan(value)) {
            return std::signbit(value) ? "-nan" : "nan";
        }
        return value < 0 ? "-inf" : "inf";
    }
    // std::to_chars never consults the locale and rounds the exact binary value like glibc's
    // printf (exact halves to even, "-0" kept).
    std::string out(static_cast<std::size_t>(precision) + 330, '\0');
    const auto [end, error] = std::to_chars(out.data(), out.data() + out.size(), value,
                                            std::chars_format::fixed, precision);
    if (error != std::errc()) {
        return {};
    }
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

std::string format(std::string_view pattern, const std::vector<std::string>& arguments)
{
    std::string out;
    out.reserve(pattern.size());
    std::size_t nextArgument = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // The arguments are copied without being scanned, so a "%@" inside one stays as text.
        // "%%@" gives "%@" and uses up no argument. A "%" at the end, or before another character,
        // is copied as it is, and surplus arguments are ignored.
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (pattern[i + 1] == '@') {
                if (nextArgument < arguments.size()) {
                    out += arguments[nextArgument++];
                } else {
                    out += "%@";
                }
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

bool contains(std::string_view haystack, std::string_view needle)
{
    if (needle.empty()) {
        return true;
    }
    if (isAscii(haystack) && isAscii(needle)) {
        return haystack.find(needle) != std::string_view::npos;
    }
    // A byte search is enough, since in well-formed UTF-8 a match cannot begin in the middle of a
    // character.
    return nfc(haystack).find(nfc(needle)) != std::string::npos;
}

bool startsWith(std::string_view s, std::string_view prefix)
{
    if (isAscii(s) && isAscii(prefix)) {
        return s.starts_with(prefix);
    }
    // The view refers to a temporary string, which lives until the end of this full expression; it
    // must not be stored in a variable.
    return std::string_view(nfc(s)).starts_with(nfc(prefix));
}

bool endsWith(std::string_view s, std::string_view suffix)
{
    if (isAscii(s) && isAscii(suffix)) {
        return s.ends_with(suffix);
    }
    return std::string_view(nfc(s)).ends_with(nfc(suffix));
}

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to)
{
    // An empty target would be found at every position without moving forward, and the loop below
    // would not end.
    if (from.empty()) {
        return std::string(s);
    }
    std::string subject;
    std::string target;
    if (isAscii(s) && isAscii(from)) {
        subject = s;
        target = from;
    } else {
        subject = nfc(s);
        target = nfc(from);
    }
    std::string out;
    out.reserve(subject.size());
    std::size_t position = 0;
    for (std::size_t found = subject.find(target); found != std::string::npos;
         found = subject.find(target, position)) {
        out.append(subject, position, found - position);
        // The replacement goes in as given, without NFC, and is not searched again. Matches do not
        // overlap: replacing "aa" by "b" in "aaa" gives "ba".
        out.append(to);
        position = found + target.size();
    }
    out.append(subject, position);
    return out;
}

// The separator is a single byte. An ASCII one cannot match inside a multi-byte character, as all
// bytes of those are 0x80 or above.
std::vector<std::string> split(std::string_view s, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t found = s.find(separator); found != std::string_view::npos;
         found = s.find(separator, start)) {
        parts.emplace_back(s.substr(start, found - start));
        start = found + 1;
    }
    // The rest after the last separator is always added, even when empty: "a," gives "a" and an
    // empty part.
    parts.emplace_back(s.substr(start));
    return parts;
}

// Undoes split when given the same separator. An empty list and a list of one empty part both give
// empty text, so the two cannot be told apart afterwards.
std::string join(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out += parts[i];
    }
    return out;
}

bool isValidUtf8(std::string_view bytes)
{
    return isWellFormedUtf8(bytes);
}

// Callers must test for -1 before they combine digits, as a negative value would spoil the number
// being built.
int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace orvane::Text
