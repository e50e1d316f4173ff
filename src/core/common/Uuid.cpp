/*
 * Makes identifiers from OpenSSL's random bytes and checks those that arrive as text. Both
 * directions end in the same upper-case hyphenated form, so once parsed, two spellings of one
 * identifier are equal as plain strings. No state is kept between calls.
 */
#include "core/common/Uuid.h"

#include <array>
#include <cstdint>

#include <openssl/rand.h>

#include "core/common/Error.h"
#include "core/common/Text.h"

namespace orvane::Uuid {
namespace {

constexpr std::size_t textLength = 36;

bool isHyphenPosition(std::size_t i)
{
    return i == 8 || i == 13 || i == 18 || i == 23;
}

} // namespace

std::string generate()
{
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw Error("OrvaneDesk.Uuid", 1,
                    "A new identifier could not be made because no random numbers were "
                    "available.");
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant

    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(textLength);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The hyphens fall where parse asks for them: each byte gives two digits, so before bytes
        // 4, 6, 8 and 10 the text is 8, 13, 18 and 23 characters long.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

std::optional<std::string> parse(std::string_view text)
{
    if (text.size() != textLength) {
        return std::nullopt;
    }
    std::string canonical(text);
    for (std::size_t i = 0; i < canonical.size(); ++i) {
        if (isHyphenPosition(i)) {
            if (canonical[i] != '-') {
                return std::nullopt;
            }
            continue;
        }
        // A hyphen in a digit's place ends here too, as it has no digit value.
        const int value = Text::hexDigitValue(canonical[i]);
        if (value < 0) {
            return std::nullopt;
        }
        canonical[i] = "0123456789ABCDEF"[value];
    }
    return canonical;
}

} // namespace orvane::Uuid
