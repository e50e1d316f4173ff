/*
 * Fixes the behaviour of the small text helpers that form rules use to recognise a field by its
 * label and to read its value. Labels are lowercased and searched for keywords, amounts are
 * stripped of currency marks and parsed strictly, and selection depends on an exact value. The
 * helpers are called directly, without a rule or an engine.
 */
#include "core/validation/ValidationRuleOperations.h"

#include <gtest/gtest.h>

#include <array>

namespace orvane {
namespace {

namespace ops = ValidationRuleOperations;

// A letter on either side disqualifies "ein", while brackets, digits and underscores do not. In
// "being ein" the match at index 1 sits between b and g and is rejected, so the search must go on
// to index 6. The bytes of a non-ASCII letter count as a letter too.
TEST(ValidationRuleOperations, EinKeywordMustStandAloneOtherKeywordsAreSubstrings)
{
    constexpr std::array<std::string_view, 1> ein = {"ein"};
    constexpr std::array<std::string_view, 2> others = {"zip", "tel"};
    struct Case {
        std::string_view name;
        std::string text;
        bool einExpected;
    };
    const std::vector<Case> cases = {
        {"indexed", "ein[0]", true},
        {"in parentheses", "number (ein)", true},
        {"with colon", "ein: ", true},
        {"after digits and underscore", "f1_ein2", true},
        {"alone", "ein", true},
        {"second occurrence stands alone", "being ein", true},
        {"inside being", "tax year being amended", false},
        {"end of protein", "protein", false},
        {"inside weinberg", "weinberg", false},
        {"before a non-ASCII letter", "ein\xc3\xa9", false},
        {"absent", "employer", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(ops::containsAny(c.text, ein), c.einExpected);
    }
    EXPECT_TRUE(ops::containsAny("zipcode", others));
    EXPECT_TRUE(ops::containsAny("hotel", others));
    EXPECT_FALSE(ops::containsAny("hot", others));
    const std::vector<std::string> owned = {"payer", "ein"};
    EXPECT_TRUE(ops::containsAny("taxpayer", owned));
    // The subspan drops "payer" and leaves "ein", so the stand-alone rule is seen to hold for
    // owned strings as well as for views.
    EXPECT_FALSE(ops::containsAny("protein", std::span<const std::string>(owned).subspan(1)));
}

// Dollar signs and commas are removed, and spaces and tabs are trimmed around what is left: " \t$
// 12 " gives 12. "$," leaves nothing and has no value. The C library's number parser would accept
// nan, inf and 0x10, so those rows keep them out. The expected doubles are exactly representable,
// which makes plain equality valid.
TEST(ValidationRuleOperations, ParsesAmounts)
{
    struct Case {
        std::string_view name;
        std::string text;
        std::optional<double> expected;
    };
    const std::vector<Case> cases = {
        {"dollars and commas", "$1,250.00", 1250.0},
        {"spaces around", " \t$ 12 ", 12.0},
        {"exponent", "1e3", 1000.0},
        {"sign", "-4.5", -4.5},
        {"inner space", "12 500", std::nullopt},
        {"two points", "1.2.3", std::nullopt},
        {"empty after removal", "$,", std::nullopt},
        {"letters", "abc", std::nullopt},
        {"not a number", "nan", std::nullopt},
        {"infinity", "inf", std::nullopt},
        {"hexadecimal", "0x10", std::nullopt},
        {"line break is not trimmed", "12\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(ops::parseAmount(c.text), c.expected);
    }
}

TEST(ValidationRuleOperations, LabelsKindsAndCharacters)
{
    PDFFormField field;
    field.displayName = "Straße ÉTAT";
    field.fieldName = "Page1[0].EIN";
    // Display name first, then a space, then the field name, all in lower case, including the
    // accented É.
    EXPECT_EQ(ops::combinedLabel(field), "straße état page1[0].ein");

    field.kind = PDFFormField::Kind::radio("group");
    EXPECT_TRUE(ops::isCheckOrRadio(field));
    EXPECT_FALSE(ops::isText(field));
    field.value = "yes";
    EXPECT_FALSE(ops::isSelected(field));
    field.value = "Yes";
    EXPECT_TRUE(ops::isSelected(field));

    // Each element is a string because one character can take several UTF-8 bytes. Digits of other
    // scripts and fractions are kept as they are, not converted.
    EXPECT_EQ(ops::numericCharacters("+1 (555) ٠١-x½"),
              (std::vector<std::string>{"1", "5", "5", "5", "٠", "١", "½"}));
    // The pattern is searched for within the text, so a rule that means the whole value must
    // anchor both ends.
    EXPECT_TRUE(ops::regexMatches(Regex(R"(\d{3}$)"), "abc123"));
    EXPECT_FALSE(ops::regexMatches(Regex(R"(^\d{3}$)"), "abc123"));
}

} // namespace
} // namespace orvane
