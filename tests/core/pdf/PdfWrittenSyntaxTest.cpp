/*
 * Checks a reader that splits the text of one PDF dictionary into keys and values, keeping each
 * value exactly as written. Lookups then work on the split entries, and a value of the form "12 0
 * R" can be turned into an object id. Text that breaks the syntax gives nullopt and no partial
 * result.
 */
#include "core/pdf/detail/PdfWrittenSyntax.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::pdf::detail {
namespace {

TEST(PdfWrittenSyntax, ReadsDictionaryEntriesAsWritten)
{
    // The string holds an escaped bracket, ">>", "[" and "/Key", and the comment holds ">>"; none
    // of these may end a value or start a key.
    const auto entries = dictionaryEntries(
        "<< /Type /Font /Widths [ 250 [ 1 2 ] 3 0 R ] /Name (a \\) >> [ \\( /Key) /Hex <41 42>\n"
        "/Descriptor 12 0 R % a comment >>\n /Inner << /A << /B true >> >> /Number -1.5 >>");
    ASSERT_TRUE(entries);
    const DictionaryEntries expected = {
        {"/Type", "/Font"},
        {"/Widths", "[ 250 [ 1 2 ] 3 0 R ]"},
        {"/Name", "(a \\) >> [ \\( /Key)"},
        {"/Hex", "<41 42>"},
        {"/Descriptor", "12 0 R"},
        {"/Inner", "<< /A << /B true >> >>"},
        {"/Number", "-1.5"},
    };
    EXPECT_EQ(*entries, expected);
    EXPECT_EQ(referencedObject(*entryValue(*entries, "/Descriptor")), QPDFObjGen(12, 0));
    EXPECT_EQ(entryValue(*entries, "/Missing"), std::nullopt);
}

TEST(PdfWrittenSyntax, RefusesWhatIsNotOneWellFormedDictionary)
{
    // 200 arrays opened and never closed: deep nesting has to end in a refusal.
    std::string deep;
    for (int level = 0; level < 200; ++level) {
        deep += "[";
    }
    // Includes a repeated key, a key that is not a name, and text after the closing brackets.
    const std::vector<std::string> texts = {
        "",          "<< /A 1",    "<< /A (unclosed >>",  "<< /A <4142 >>", "<< /A 1 /A 2 >>",
        "<< 1 2 >>", "<< /A ] >>", "<< /A 1 >> trailing", "[ /A 1 ]",       "<< /A " + deep + " >>",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(dictionaryEntries(text), std::nullopt);
    }
}

TEST(PdfWrittenSyntax, ReadsReferencesOnly)
{
    EXPECT_EQ(referencedObject("7 2 R"), QPDFObjGen(7, 2));
    EXPECT_EQ(referencedObject("7\n0\rR"), QPDFObjGen(7, 0));
    // Object number 0 is never a usable object, and the twenty-digit number exceeds 64 bits, so it
    // must be refused and not wrapped.
    for (const char* text : {"7 0", "7 0 R R", "-7 0 R", "0 0 R", "7 -1 R", "/Name",
                             "99999999999999999999 0 R", "7 0 obj"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(referencedObject(text), std::nullopt);
    }
}

} // namespace
} // namespace orvane::pdf::detail
