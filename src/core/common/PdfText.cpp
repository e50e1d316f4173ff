/*
 * Turns the raw bytes of PDF strings and names into UTF-8 text, and writes name bytes back as an
 * escaped token. A string is judged first by its byte order mark; without one it takes the same
 * route as a name, which tries UTF-8 before PDFDocEncoding. That order matters: the single-byte
 * reading accepts every byte sequence, so it can only come last.
 */
#include "core/common/PdfText.h"

#include "core/common/Text.h"

#include <algorithm>
#include <array>

namespace orvane::PdfText {

namespace {

// PDFDocEncoding where it differs from Latin-1: 0x18-0x1F and 0x80-0xA0. The bytes it leaves
// undefined elsewhere read as Latin-1, as other readers take them.
constexpr std::array<char32_t, 8> pdfDocLow = {0x02D8, 0x02C7, 0x02C6, 0x02D9,
                                               0x02DD, 0x02DB, 0x02DA, 0x02DC};
// Indexed by the byte less 0x80: 0x8D takes entry 13, U+201C. The entry for 0x9F is U+FFFD, and
// 0xA0 is the euro sign, not Latin-1's no-break space.
constexpr std::array<char32_t, 33> pdfDocHigh = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD, 0x20AC};

} // namespace

std::string fromPdfDocEncoding(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 up would be negative and miss the table ranges.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x18 && byte <= 0x1F) {
            Text::appendUtf8(text, pdfDocLow[byte - 0x18]);
        } else if (byte >= 0x80 && byte <= 0xA0) {
            Text::appendUtf8(text, pdfDocHigh[byte - 0x80]);
        } else {
            Text::appendUtf8(text, byte);
        }
    }
    return text;
}

std::string textString(std::string_view bytes)
{
    if (bytes.starts_with("\xFE\xFF")) {
        bytes.remove_prefix(2);
        std::u32string scalars;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto unit = static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) << 8 |
                                                    static_cast<unsigned char>(bytes[i + 1]));
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
                const auto low =
                    static_cast<char32_t>(static_cast<unsigned char>(bytes[i + 2]) << 8 |
                                          static_cast<unsigned char>(bytes[i + 3]));
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
                    // step of 2 then skips the low half, which would otherwise be read again as a
                    // lone surrogate.
                    scalars += 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                    continue;
                }
            }
            scalars += unit >= 0xD800 && unit <= 0xDFFF ? char32_t{0xFFFD} : unit;
        }
        // The loop takes whole units only, so an odd last byte is still unread here. D8 3D DE
        // gives two U+FFFD: one for the lone surrogate, one for this byte.
        if (bytes.size() % 2 != 0) {
            scalars += 0xFFFD;
        }
        return Text::fromScalars(scalars);
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        return Text::wellFormedUtf8(bytes.substr(3));
    }
    return nameText(bytes);
}

bool isMisreadAsPdfDocEncoding(std::string_view pdfDocBytes)
{
    return Text::isValidUtf8(pdfDocBytes) &&
           std::any_of(pdfDocBytes.begin(), pdfDocBytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::string nameText(std::string_view bytes)
{
    return Text::isValidUtf8(bytes) ? std::string(bytes) : fromPdfDocEncoding(bytes);
}

std::string escapedName(std::string_view bytes)
{
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::string name;
    name.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F ||
            std::string_view("#()<>[]{}/%").find(c) != std::string_view::npos) {
            // 0xDC becomes "#DC". "#" itself becomes "#23", or a reader would take the characters
            // after it as hex digits.
            name += '#';
            name += digits[byte >> 4];
            name += digits[byte & 0xFu];
        } else {
            name += c;
        }
    }
    return name;
}

} // namespace orvane::PdfText
