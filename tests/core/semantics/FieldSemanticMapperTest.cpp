/*
 * Tests how form fields are matched to profile fields by the words of their labels and machine
 * names. The helper field builds a form record from a few strings, and matchOf sends one record
 * through the mapper with the default schema and returns its match, if there is one. Later tests
 * call the mapper directly for lists of fields, a schema of their own, word splitting, term search
 * and JSON. In the expected values an alias hit scores 0.9 and a hit on the id words alone 0.7.
 */
#include "core/semantics/FieldSemanticMapper.h"

#include "core/documents/PDFFormField.h"
#include "support/FieldRecordBuilder.h"

#include "core/common/Error.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// With the defaults the machine name is empty and the kind unset, so a test that passes only a
// label gets a match that rests on that label.
PDFFormField field(std::string id, std::string displayName, std::string fieldName = {},
                   std::optional<CuratedFormSemanticKind> kind = std::nullopt)
{
    return test::fieldRecord({.id = std::move(id),
                              .fieldName = std::move(fieldName),
                              .displayName = std::move(displayName),
                              .semanticKind = kind});
}

// The mapper takes a list, so the field is wrapped in a list of one; an empty result means that
// the field was not matched.
std::optional<FieldSemanticMatch> matchOf(const PDFFormField& formField)
{
    const std::vector<PDFFormField> fields = {formField};
    const auto matches =
        FieldSemanticMapper::suggestMappings(fields, ProfileFieldSchema::defaultFields());
    // This has to be an EXPECT: the ASSERT macros return without a value and do not compile in a
    // function that returns one. The test then runs on, so the empty case must be handled before
    // front().
    EXPECT_LE(matches.size(), 1u);
    if (matches.empty()) {
        return std::nullopt;
    }
    return matches.front();
}

TEST(FieldSemanticMapper, ScoresLabelsAndMachineNames)
{
    struct Case {
        std::string_view name;
        std::string displayName;
        std::string fieldName;
        std::optional<std::string> expectedID; // none: no match
        double expectedScore = 0;
        bool expectedSensitive = false;
    };
    // Among alias hits the one with more words wins: Business Name holds both "business name" and
    // "name", and two words beat one. With equal counts the hit that starts earlier wins: in DBA
    // Name, "dba" is the first word and "name" the second. Words must be equal as a whole, so the
    // machine name f1_01 gives "f1" and "01", which does not meet the alias f1_1 with its "f1" and
    // "1". Rows that leave out the last members expect score 0 and no confirmation.
    const std::vector<Case> cases = {
        {"the longer alias business name beats name", "Business Name", "", "business_name", 0.9},
        {"as many words, the earlier hit: dba before name", "DBA Name", "", "dba_name", 0.9},
        {"a-number alias", "A-Number", "", "alien_number", 0.9, true},
        {"alien number by its id words", "Alien Number", "", "alien_number", 0.7, true},
        {"zipcode is not the word zip", "Zipcode", "", std::nullopt},
        {"midname is not a word of any alias", "Midname", "", std::nullopt},
        {"last name with its machine name", "Last Name", "f1_2[0]", "last_name", 0.9},
        {"machine fragment alone", "", "topmostSubform[0].Page1[0].f1_1[0]", "first_name", 0.9},
        {"padded machine index is another word", "Text1", "topmostSubform[0].Page1[0].f1_01[0]",
         std::nullopt},
        {"date of birth beats date", "Date of Birth", "", "date_of_birth", 0.9, true},
        {"email before address", "Email Address", "", "email", 0.9},
        {"street and address alike", "Street Address", "", "address_line_1", 0.9},
        {"bank account type by its id words", "Bank Account Type", "", "bank_account_type", 0.9},
        {"account type", "Account Type", "", "bank_account_type", 0.9},
        {"hyphen splits words", "Applicant Social-Security Number", "", "ssn", 0.9, true},
        {"upper case and punctuation", "EMPLOYEE'S FIRST-NAME", "", "first_name", 0.9},
        {"empty label", "", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const auto match = matchOf(field("f", c.displayName, c.fieldName));
        // Equal presence is what makes *c.expectedID valid below, because the if tests only match.
        // A failure here ends the whole test, not just this row.
        ASSERT_EQ(match.has_value(), c.expectedID.has_value());
        if (match) {
            EXPECT_EQ(match->fieldID, "f");
            EXPECT_EQ(match->profileFieldID, *c.expectedID);
            // The doubles are compared exactly. That holds while the mapper returns the same
            // constant; a score added up in steps could differ in its last bit.
            EXPECT_EQ(match->score, c.expectedScore);
            EXPECT_EQ(match->requiresSensitiveConfirmation, c.expectedSensitive);
        }
    }
}

TEST(FieldSemanticMapper, SkipsFieldsBoundToANonProfileKind)
{
    struct Case {
        std::string_view name;
        std::optional<CuratedFormSemanticKind> kind;
        bool expectMatch;
    };
    const std::vector<Case> cases = {
        {"no kind", std::nullopt, true},
        {"profile kind", CuratedFormSemanticKind::profile, true},
        {"amount kind", CuratedFormSemanticKind::amount, false},
        {"date kind", CuratedFormSemanticKind::date, false},
        {"signature kind", CuratedFormSemanticKind::signature, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        // The label is the same in each row, so only the kind can turn the match on or off. A
        // field with another kind gets no match even though its label names a profile field.
        const auto match = matchOf(field("s", "Signature", "", c.kind));
        ASSERT_EQ(match.has_value(), c.expectMatch);
        if (match) {
            EXPECT_EQ(match->profileFieldID, "signature");
        }
    }
}

TEST(FieldSemanticMapper, KeepsFieldOrderAndRepeatedIds)
{
    // Of four fields two remain: "Nothing here" names no profile field and "Total" is bound to an
    // amount. The id "a" occurs twice on purpose, as matches are neither merged nor looked up by
    // id.
    const std::vector<PDFFormField> fields = {
        field("a", "City"), field("b", "Nothing here"), field("a", "Phone"),
        field("c", "Total", "", CuratedFormSemanticKind::amount)};
    const auto matches =
        FieldSemanticMapper::suggestMappings(fields, ProfileFieldSchema::defaultFields());
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0], (FieldSemanticMatch{"a", "city", 0.9, false}));
    EXPECT_EQ(matches[1], (FieldSemanticMatch{"a", "phone", 0.9, false}));

    // Without fields, or without a schema to compare them with, the result is an empty list and
    // not an error.
    EXPECT_TRUE(FieldSemanticMapper::suggestMappings(std::vector<PDFFormField>{},
                                                     ProfileFieldSchema::defaultFields())
                    .empty());
    EXPECT_TRUE(FieldSemanticMapper::suggestMappings(fields, {}).empty());
}

TEST(FieldSemanticMapper, UsesTheGivenSchemaInItsOrder)
{
    // "Dog name" hits an alias of both definitions with one word each; "dog" comes first in the
    // label and in the schema, so pet_name wins. "Pet Name" contains the id words of pet_name,
    // worth 0.7, but also the alias "name" of owner, worth 0.9. The confirmation flag follows the
    // sensitivity of the winning definition.
    const std::vector<ProfileFieldDefinition> schema = {
        {"pet_name", "Pet", {"dog"}, ProfileFieldSensitivity::normal},
        {"owner", "Owner", {"name"}, ProfileFieldSensitivity::sensitive},
    };
    const std::vector<PDFFormField> fields = {field("1", "Dog name"), field("2", "Pet Name")};
    const auto matches = FieldSemanticMapper::suggestMappings(fields, schema);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0], (FieldSemanticMatch{"1", "pet_name", 0.9, false}));
    // An alias hit of a later definition beats the id hit of an earlier one.
    EXPECT_EQ(matches[1], (FieldSemanticMatch{"2", "owner", 0.9, true}));
}

TEST(FieldSemanticMapper, SplitsWordsAtEveryNonLetterNonNumber)
{
    EXPECT_EQ(FieldSemanticMapper::tokens("Employee's First-Name (f1_1[0])"),
              (std::vector<std::string>{"employee", "s", "first", "name", "f1", "1", "0"}));
    // Lower-casing and the test for letters and numbers cover Unicode: É becomes é, ß stays one
    // letter, and a digit outside ASCII is still a word.
    EXPECT_EQ(FieldSemanticMapper::tokens("ÉTAT Straße ٣"),
              (std::vector<std::string>{"état", "straße", "٣"}));
    EXPECT_TRUE(FieldSemanticMapper::tokens(" -_ ").empty());

    struct Case {
        std::string_view name;
        std::string term;
        std::string text;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"run in order", "social security", "your social security number", true},
        {"words apart", "social number", "social security number", false},
        {"reversed", "security social", "social security", false},
        {"part of a word", "zip", "zipcode", false},
        {"term without words", "--", "anything", false},
        {"term longer than text", "first name here", "first name", false},
        {"canonically equivalent", "cafe\xcc\x81", "caf\xc3\xa9 menu", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        // The term comes first here, while LabelWords::containsTerm takes the label first. Both
        // arguments are strings, so a swapped call compiles and only gives wrong answers.
        EXPECT_EQ(FieldSemanticMapper::containsTerm(c.term, c.text), c.expected);
    }
}

TEST(FieldSemanticMapper, MatchesRoundTripThroughJson)
{
    const FieldSemanticMatch match{"f", "ssn", 0.9, true};
    const Json json = match;
    EXPECT_EQ(json.get<FieldSemanticMatch>(), match);
    for (const std::string key :
         {"fieldID", "profileFieldID", "score", "requiresSensitiveConfirmation"}) {
        SCOPED_TRACE(key);
        // Each round starts from a fresh copy, so exactly one key is missing and each of the four
        // is shown to be required.
        Json missing = json;
        missing.erase(key);
        EXPECT_THROW((void)missing.get<FieldSemanticMatch>(), Error);
    }
    Json mistyped = json;
    mistyped["score"] = true;
    EXPECT_THROW((void)mistyped.get<FieldSemanticMatch>(), Error);
}

} // namespace
} // namespace orvane
