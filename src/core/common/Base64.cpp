/*
 * Turns bytes into padded Base64 text and back, one 24-bit group at a time. Both directions share
 * one alphabet, in which a character's index is its six-bit value. Decoding gives up at the first
 * fault, so a text it accepts is exactly what encoding the result would give. Empty input gives an
 * empty result both ways.
 */
#include "core/common/Base64.h"

#include <algorithm>
#include <cstdint>

namespace orvane::Base64 {

namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

std::string encoded(std::string_view bytes)
{
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            // The shift also runs for a missing byte, so the bytes present stay at the top of the
            // group: "A" becomes 0x410000.
            group <<= 8;
            if (j < count) {
                group |= static_cast<unsigned char>(bytes[i + j]);
            }
        }
        for (std::size_t j = 0; j < 4; ++j) {
            // A group of count bytes needs count + 1 characters: for "A" both are index 16, giving
            // "QQ==".
            text += j <= count ? alphabet[(group >> (18 - 6 * j)) & 63] : '=';
        }
    }
    return text;
}

std::optional<std::string> decoded(std::string_view text)
{
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t group = 0;
        int padding = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            group <<= 6;
            if (c == '=') {
                // One character carries six bits, too few for a byte, so the first two places can
                // never be padding.
                if (i + 4 != text.size() || j < 2) {
                    return std::nullopt;
                }
                ++padding;
                continue;
            }
            // Nothing but padding may follow padding: "QU=C" is not "A".
            if (padding > 0) {
                return std::nullopt;
            }
            const auto position = alphabet.find(c);
            if (position == std::string_view::npos) {
                return std::nullopt;
            }
            group |= static_cast<std::uint32_t>(position);
        }
        // Bits past the last whole byte must be zero, or two texts would decode alike ("QR==").
        const std::uint32_t unused = padding == 2   ? (group >> 8) & 0xFF
                                     : padding == 1 ? group & 0xFF
                                                    : 0;
        if (unused != 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>((group >> 16) & 0xFF);
        if (padding < 2) {
            bytes += static_cast<char>((group >> 8) & 0xFF);
        }
        if (padding < 1) {
            bytes += static_cast<char>(group & 0xFF);
        }
    }
    return bytes;
}

} // namespace orvane::Base64
