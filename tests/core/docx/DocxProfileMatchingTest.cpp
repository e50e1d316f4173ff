/*
 * Checks how the label of a Word form field is turned into a profile field id. Each test builds
 * fields in memory and passes them to suggestProfileMappings, whose result is keyed by field id
 * and has no entry for a field without a match. The first test also carries values through
 * filledFields, and the last compares the suggestions with those FieldSemanticMapper gives for the
 * same labels on PDF fields. The tests share no state, so they can run in any order.
 */
#include "core/docx/DocxFormEngine.h"

#include <gtest/gtest.h>

#include <chrono>

#include <tuple>

#include "core/common/Error.h"
#include "core/common/Zip.h"
#include "core/documents/PDFFormField.h"
#include "core/docx/detail/DocxMarkup.h"
#include "core/semantics/FieldSemanticMapper.h"
#include "core/semantics/ProfileFieldSchema.h"
#include "support/DocxFixtureBuilder.h"
#include "support/FieldRecordBuilder.h"
#include "support/TempDir.h"
#include "support/ZipFixtureBuilder.h"

namespace orvane {
namespace {

using Kind = DocxFormFieldKind;

using test::wml::para;
using test::wml::run;
using test::wml::sdt;

TEST(DocxFormEngine, ProfileMatchingPrefersIdThenAliasThenSchemaOrder)
{
    // The colon in "First Name:" must not stop the match, while "---" has no letters or digits to
    // match on and must stay unmapped.
    const std::vector<DocxFormField> fields = {
        {"a", Kind::placeholder, "Email", "", false},
        {"b", Kind::placeholder, "First Name:", "", false},
        {"c", Kind::placeholder, "Name", "", false},
        {"d", Kind::placeholder, "---", "", false},
        {"e", Kind::contentControlText, "Last Name", "kept", false},
        {"f", Kind::placeholder, "Employee First", "", false},
    };
    const auto mappings = DocxFormEngine::suggestProfileMappings(fields);
    EXPECT_EQ(mappings.at("a"), "email");
    EXPECT_EQ(mappings.at("b"), "first_name");
    EXPECT_EQ(mappings.at("c"), "full_name");
    EXPECT_FALSE(mappings.contains("d"));
    EXPECT_EQ(mappings.at("f"), "first_name"); // partial alias match, earliest definition

    // last_name is present but empty here, so field "e", labelled "Last Name", shows that its
    // existing value survives.
    const auto filled = DocxFormEngine::filledFields(
        fields, FormProfileValueSet{
                    {{"email", "ada@example.com"}, {"last_name", ""}, {"full_name", "Ada L"}}});
    // The checks below index by position, so a short result has to end the test here. Fields
    // without a mapping, such as "d", still count towards the size.
    ASSERT_EQ(filled.size(), fields.size());
    EXPECT_EQ(filled[0].value, "ada@example.com");
    EXPECT_EQ(filled[2].value, "Ada L");
    EXPECT_EQ(filled[4].value, "kept"); // an empty profile value never clears a field
}

TEST(DocxFormEngine, PartialMatchesAreWholeWords)
{
    struct Case {
        std::string_view label;
        std::optional<std::string> profileField;
    };
    const std::vector<Case> cases = {
        {"VIN", std::nullopt},          // not inside "province"
        {"CityName", std::nullopt},     // "name" is no word of it
        {"Trust/estate", std::nullopt}, // nor "state" of "estate"
        {"City Name", "city"},          // the word "city" comes before "name"
        {"Applicant's state", "state"}, {"Your zip code", "zip"}, {"Zip", "zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto mappings = DocxFormEngine::suggestProfileMappings(
            {{"f", Kind::placeholder, std::string(c.label), "", false}});
        // A missing entry is an expected outcome, so this uses find: at() would throw for "VIN"
        // instead of yielding the nullopt its row asks for.
        const auto found = mappings.find("f");
        EXPECT_EQ(found == mappings.end() ? std::nullopt : std::optional(found->second),
                  c.profileField);
    }
}

// A label pairs with the same profile field on the Word road and on the PDF road; of the
// fields it names equally well, the more specific match wins.
TEST(DocxFormEngine, LabelsPairWithTheSameProfileFieldAsOnThePdfRoad)
{
    struct Case {
        std::string label;
        std::optional<std::string> profileField;
    };
    // Several labels contain a shorter one with another answer: "Address" alone gives
    // address_line_1, yet "Email address" must give email, and "Name" alone gives full_name, yet
    // "Business name" must give business_name.
    const std::vector<Case> cases = {
        {"Email address", "email"},
        {"E-mail address", "email"},
        {"Email", "email"},
        {"Street address", "address_line_1"},
        {"Address", "address_line_1"},
        {"Home address", "address_line_1"},
        {"City Name", "city"},
        {"City", "city"},
        {"VIN", std::nullopt},
        {"Business name", "business_name"},
        {"Legal business name", "business_name"},
        {"Name", "full_name"},
        {"Last name", "last_name"},
        {"Date of birth", "date_of_birth"},
        {"Foreign country name", "country"},
        {"Social security number", "ssn"},
        {"Bank account type", "bank_account_type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto mappings =
            DocxFormEngine::suggestProfileMappings({{"f", Kind::placeholder, c.label, "", false}});
        const auto found = mappings.find("f");
        EXPECT_EQ(found == mappings.end() ? std::nullopt : std::optional(found->second),
                  c.profileField);

        // The field name "Text1[0]" says nothing about the content, which leaves the display name
        // to decide the match.
        const std::vector<PDFFormField> pdfFields = {
            test::fieldRecord({.id = "f", .fieldName = "Text1[0]", .displayName = c.label})};
        const auto matches =
            FieldSemanticMapper::suggestMappings(pdfFields, ProfileFieldSchema::defaultFields());
        // The PDF side returns a list, so the empty case is tested before front(), which is
        // undefined on an empty vector. Only the first suggestion is compared.
        EXPECT_EQ(matches.empty() ? std::nullopt : std::optional(matches.front().profileFieldID),
                  c.profileField);
    }
}

} // namespace
} // namespace orvane
