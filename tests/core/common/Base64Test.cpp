/*
 * Checks that Base64 encoding and decoding undo each other for binary data, and that decoding
 * yields no value for text the encoder would not produce.
 */
#include "core/common/Base64.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Base64, RoundTripsAnyBytes)
{
    // The lengths leave remainders of 0, 1 and 2 when divided by three, so each padding form
    // occurs. The explicit 11 keeps the trailing NUL in the string.
    for (const std::string& bytes :
         {std::string(), std::string("A"), std::string("AB"), std::string("ABC"),
          std::string("bookmark\x01\xff\x00", 11), std::string(1000, '\xfe')}) {
        SCOPED_TRACE(bytes.size());
        EXPECT_EQ(Base64::decoded(Base64::encoded(bytes)), bytes);
    }
    EXPECT_EQ(Base64::encoded("A"), "QQ==");
    EXPECT_EQ(Base64::encoded("AB"), "QUI=");
}

TEST(Base64, RefusesEverythingButCanonicalPaddedText)
{
    struct Case {
        std::string_view name;
        std::string_view text;
        std::optional<std::string> expected;
    };
    // QQ== and QR== both carry the byte of A, but R leaves 0001 in the four unused bits, so only
    // the first is canonical.
    const Case cases[] = {
        {"one padding character", "QUI=", "AB"},
        {"two padding characters", "QQ==", "A"},
        {"data after padding", "QU=C", std::nullopt},
        {"padding in an earlier group", "QQ==QUJD", std::nullopt},
        {"padding too early in the group", "Q===", std::nullopt},
        {"length not a multiple of four", "QUJ", std::nullopt},
        {"character outside the alphabet", "QU-D", std::nullopt},
        {"line break", "QUJD\n", std::nullopt},
        {"unused bits before two padding characters", "QR==", std::nullopt},
        {"unused bits before one padding character", "QUJ=", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Base64::decoded(c.text), c.expected);
    }
}

} // namespace
} // namespace orvane
