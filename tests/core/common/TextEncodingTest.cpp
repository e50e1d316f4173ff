/*
 * Checks how bytes become UTF-8 text when their encoding is not declared. Valid UTF-8 is kept
 * unless the bytes look like UTF-16, which is recognised by a byte order mark or by its pattern of
 * NUL bytes. A UTF-16 mark is dropped in the result, a UTF-8 one stays. Bytes that fit neither
 * give nullopt.
 */
#include "core/common/TextEncoding.h"

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::string_literals;

TEST(TextEncoding, DecodesUtf8FirstThenUtf16)
{
    struct Case {
        std::string_view name;
        std::string bytes;
        std::optional<std::string> text;
    };
    // 82 bytes in all, 65 of them NUL. The length is even, so it cannot be what rules out UTF-16
    // here.
    const std::string nulRun = "name,notes\nAda," + std::string(65, '\0') + "x\n";
    // The s suffix keeps the NUL bytes, at which a plain literal would be cut off. In the
    // big-endian case the units D83D DE00 are a surrogate pair and become the one character
    // U+1F600, four bytes in UTF-8.
    const Case cases[] = {
        {"utf-8 with bom", "\xEF\xBB\xBFname,\xC3\xA9", "\xEF\xBB\xBFname,\xC3\xA9"},
        {"utf-16le bom",
         "\xFF\xFE"
         "a\0,\0\xE9\0"s,
         "a,\xC3\xA9"},
        {"utf-16be bom",
         "\xFE\xFF"
         "\0a\0,\xD8\x3D\xDE\x00"s,
         "a,\xF0\x9F\x98\x80"},
        {"utf-16le without bom", "a\0,\0b\0"s, "a,b"},
        {"utf-16be without bom", "\0a\0,\0b"s, "a,b"},
        {"odd length", "a\0,"s, std::nullopt},
        {"unpaired surrogate",
         "\xFF\xFE\x00\xD8"
         "a\0"s,
         std::nullopt},
        {"latin-1 odd length", "caf\xE9!", std::nullopt},
        {"latin-1 even length", "name\ncaf\xE9!", std::nullopt},
        // A NUL alone does not make UTF-16: the text stays the UTF-8 it is.
        {"utf-8 with one nul", "name,city\nAda,Par\0is\n"s, "name,city\nAda,Par\0is\n"s},
        // Nor does a run of them inside one value, whatever the file's length.
        {"utf-8 with many nuls in a value", nulRun, nulRun},
        {"utf-8 bom before units that look like utf-16",
         "\xEF\xBB\xBF"
         "a\0,\0b\0c"s,
         "\xEF\xBB\xBF"
         "a\0,\0b\0c"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextEncoding::decodeUtf8OrUtf16(c.bytes), c.text);
    }
}

} // namespace
} // namespace orvane
