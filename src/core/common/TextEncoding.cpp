#include "core/common/TextEncoding.h"

#include <cstddef>
#include <cstdint>

namespace orvane::TextEncoding {

namespace {

unsigned byteAt(std::string_view bytes, std::size_t index)
{
    return static_cast<unsigned char>(bytes[index]);
}

void appendUtf8(std::string& out, char32_t scalar)
{
    if (scalar < 0x80) {
        out.push_back(static_cast<char>(scalar));
    } else if (scalar < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else if (scalar < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    }
}

} // namespace

bool isValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const unsigned lead = byteAt(bytes, i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned low = 0x80;
        unsigned high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
            high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
        } else {
            return false;
        }
        if (n - i < length) {
            return false;
        }
        const unsigned second = byteAt(bytes, i + 1);
        if (second < low || second > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            const unsigned next = byteAt(bytes, i + k);
            if (next < 0x80 || next > 0xBF) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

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
            zerosFirst += byteAt(bytes, i) == 0 ? 1 : 0;
            zerosSecond += byteAt(bytes, i + 1) == 0 ? 1 : 0;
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
    std::string out;
    out.reserve(bytes.size());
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
            appendUtf8(out, 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) +
                                (static_cast<char32_t>(second) - 0xDC00));
            i += 2;
        } else if (first >= 0xDC00 && first <= 0xDFFF) {
            return std::nullopt;
        } else {
            appendUtf8(out, first);
        }
    }
    return out;
}

std::optional<std::string> decodeUtf8OrUtf16(std::string_view bytes)
{
    if (bytes.find('\0') == std::string_view::npos && isValidUtf8(bytes)) {
        return std::string(bytes);
    }
    return decodeUtf16(bytes);
}

} // namespace orvane::TextEncoding
