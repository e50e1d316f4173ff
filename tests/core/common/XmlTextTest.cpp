/*
 * Pins down how text is made fit for XML and read back. Escaping replaces the markup characters,
 * writes line breaks and tabs as the chosen white space mode asks, and repairs or drops what XML
 * cannot hold. Unescaping is a single pass over the named entities.
 */
#include "core/common/XmlText.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using XmlText::WhiteSpace;

TEST(XmlText, EscapesEntitiesWhiteSpaceAsAskedAndDropsWhatXmlCannotCarry)
{
    struct Case {
        std::string_view name;
        std::string text;
        WhiteSpace whiteSpace;
        std::string_view expected;
    };
    const std::string breaks = "a\r\nb\tc";
    // U+FFFE and U+FFFF are dropped, while their neighbour U+FFFD (EF BF BD) is kept below. The
    // literals are split because a hex escape takes every hex digit after it: "\x1Fb" would be
    // read as one escape.
    const std::string unusable = std::string("a\x01\x1F", 3) + "b\xEF\xBF\xBE" + "c\xEF\xBF\xBF";
    const Case cases[] = {
        {"entities", "&amp; <b> \"q\" 'a'", WhiteSpace::asIs,
         "&amp;amp; &lt;b&gt; &quot;q&quot; &apos;a&apos;"},
        {"white space as is", breaks, WhiteSpace::asIs, "a\r\nb\tc"},
        {"carriage returns kept in text", breaks, WhiteSpace::exactInText, "a&#13;\nb\tc"},
        {"all three kept in an attribute", breaks, WhiteSpace::exactInAttribute,
         "a&#13;&#10;b&#9;c"},
        {"controls and non-characters left out", unusable, WhiteSpace::asIs, "abc"},
        {"other multibyte text kept", "\xC3\xA9\xEF\xBF\xBD", WhiteSpace::exactInAttribute,
         "\xC3\xA9\xEF\xBF\xBD"},
        {"a Latin-1 byte becomes U+FFFD", "\xDCnsicher", WhiteSpace::asIs, "\xEF\xBF\xBDnsicher"},
        {"a cut sequence becomes U+FFFD", "a\xC3", WhiteSpace::exactInText, "a\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XmlText::escaped(c.text, c.whiteSpace), c.expected);
    }
}

TEST(XmlText, UnescapesThePredefinedEntitiesOnce)
{
    EXPECT_EQ(XmlText::unescaped("&lt;a href=&quot;x&quot;&gt; &apos;&amp;"), "<a href=\"x\"> '&");
    // An escaped entity comes back as the entity's text, not as its character.
    EXPECT_EQ(XmlText::unescaped("&amp;lt; &amp;amp;"), "&lt; &amp;");
    // Numeric references stay as they are, so a carriage return escaped as "&#13;" does not come
    // back through this function.
    EXPECT_EQ(XmlText::unescaped("&#13; &unknown;"), "&#13; &unknown;");
    EXPECT_EQ(XmlText::unescaped(XmlText::escaped("<&\"'>")), "<&\"'>");
}

} // namespace
} // namespace orvane
