#include "core/common/TextEncoding.h"

#include "core/common/Text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace orvane::TextEncoding {

namespace {

unsigned byteAt(std::string_view bytes, std::size_t index)
{
    return static_cast<unsigned char>(bytes[index]);
}

// UTF-16 text without a byte-order mark is mostly ASCII delimiters, letters and line breaks, so
// one byte of at least half its units is zero and the other byte almost never is. NULs inside the
// values of UTF-8 text come in runs that fill both bytes of a unit alike, so they never make the
// pattern, however many there are.
bool looksLikeUtf16WithoutMark(std::string_view bytes)
{
    if (bytes.size() < 2) {
        return false;
    }
    std::size_t zerosFirst = 0;
    std::size_t zerosSecond = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        zerosFirst += byteAt(bytes, i) == 0 ? 1u : 0u;
        zerosSecond += byteAt(bytes, i + 1) == 0 ? 1u : 0u;
    }
    const std::size_t more = std::max(zerosFirst, zerosSecond);
    const std::size_t fewer = std::min(zerosFirst, zerosSecond);
    return more * 2 >= bytes.size() / 2 && fewer * 8 <= more;
}

bool hasUtf8Mark(std::string_view bytes)
{
    return bytes.starts_with("\xEF\xBB\xBF");
}

} // namespace

std::optional<std::string> decodeUtf16(std::string_view bytes)
{
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    bool bigEndian = true;
    std::size_t start = 0;
    if (bytes.size() >= 2 && byteAt(bytes, 0) == 0xFE && byteAt(bytes, 1) == 0xFF) {
        start = 2;
    } else if (bytes.size() >= 2 && byteAt(bytes, 0) == 0xFF && byteAt(bytes, 1) == 0xFE) {
        bigEndian = false;
        start = 2;
    } else {
        std::size_t zerosFirst = 0;
        std::size_t zerosSecond = 0;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            zerosFirst += byteAt(bytes, i) == 0 ? 1u : 0u;
            zerosSecond += byteAt(bytes, i + 1) == 0 ? 1u : 0u;
        }
        // Text files hold ASCII delimiters and line breaks, whose high bytes are zero; bytes
        // without a single such unit are some 8-bit encoding, not UTF-16.
        if (zerosFirst == 0 && zerosSecond == 0) {
            return std::nullopt;
        }
        bigEndian = zerosFirst >= zerosSecond;
    }
    auto unit = [&](std::size_t i) -> char16_t {
        const unsigned a = byteAt(bytes, i);
        const unsigned b = byteAt(bytes, i + 1);
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    std::u32string out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = start; i < bytes.size(); i += 2) {
        const char16_t first = unit(i);
        if (first >= 0xD800 && first <= 0xDBFF) {
            if (i + 3 >= bytes.size()) {
                return std::nullopt;
            }
            const char16_t second = unit(i + 2);
            if (second < 0xDC00 || second > 0xDFFF) {
                return std::nullopt;
            }
            out.push_back(0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) +
                          (static_cast<char32_t>(second) - 0xDC00));
            i += 2;
        } else if (first >= 0xDC00 && first <= 0xDFFF) {
            return std::nullopt;
        } else {
            out.push_back(first);
        }
    }
    return Text::fromScalars(out);
}

std::optional<std::string> decodeUtf8OrUtf16(std::string_view bytes)
{
    if (Text::isValidUtf8(bytes) && (hasUtf8Mark(bytes) || !looksLikeUtf16WithoutMark(bytes))) {
        return std::string(bytes);
    }
    return decodeUtf16(bytes);
}

} // namespace orvane::TextEncoding
