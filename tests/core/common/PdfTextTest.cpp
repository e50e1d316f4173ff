#include "core/common/PdfText.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Names are bytes: UTF-8 ones read as they are, the others as PDFDocEncoding, and the token
// written back reads as the same bytes.
TEST(PdfText, ReadsNameBytesAsTextAndEscapesThemBack)
{
    struct Case {
        std::string_view name;
        std::string bytes;
        std::string text;
        std::string token;
    };
    const Case cases[] = {
        {"ASCII", "Married", "Married", "Married"},
        {"Latin-1 as reportlab writes it", "\xDCnsicher", "\xC3\x9Cnsicher", "#DCnsicher"},
        {"UTF-8", "m\xC3\xA4nnlich", "m\xC3\xA4nnlich", "m#C3#A4nnlich"},
        {"PDFDocEncoding beyond Latin-1", "\x80\x8C\xA0", "\xE2\x80\xA2\xE2\x80\x9E\xE2\x82\xAC",
         "#80#8C#A0"},
        {"number sign and delimiters", "a#b (c)/d%", "a#b (c)/d%", "a#23b#20#28c#29#2Fd#25"},
        {"controls", std::string("a\0b\x1F", 4), std::string("a\0b\x1F", 4), "a#00b#1F"},
        {"empty", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PdfText::nameText(c.bytes), c.text);
        EXPECT_EQ(PdfText::escapedName(c.bytes), c.token);
    }
}

} // namespace
} // namespace orvane
