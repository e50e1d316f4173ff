/*
 * Checks the value type that carries one form field: how it compares, how its copying helpers
 * change it and how it travels to and from JSON. sampleField supplies a text field, which tests
 * alter directly or as JSON so that a result can be traced to a known change. Because field
 * equality looks at the id alone, changed or re-read fields are checked member by member. Reading
 * is strict about kinds, types and required keys and reports failures as Error, but takes missing
 * or null optionals as absent.
 */
#include "core/documents/PDFFormField.h"

#include "core/common/Error.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace orvane {
namespace {

// Leaves maxLength and the semantic members absent and the verified flag false. The JSON tests
// rely on these defaults.
PDFFormField sampleField()
{
    PDFFormField field;
    field.id = "0_name_72_700";
    field.fieldName = "name";
    field.kind = PDFFormField::Kind::text();
    field.pageIndex = 0;
    field.bounds = Rect{10, 20, 30, 40};
    field.displayName = "Name";
    field.value = "Ada";
    return field;
}

TEST(PDFFormField, EqualityAndHashingUseTheIdAlone)
{
    PDFFormField a = sampleField();
    PDFFormField b = sampleField();
    b.value = "Grace";
    b.fieldName = "other";
    b.kind = PDFFormField::Kind::checkbox();
    // The two differ in value, name and kind but share an id. Being equal, they must also hash
    // alike, or hashed containers would keep both.
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<PDFFormField>{}(a), std::hash<PDFFormField>{}(b));

    PDFFormField c = sampleField();
    c.id = "1_name_72_700";
    EXPECT_NE(a, c);

    // Repeated ids are tolerated by hashed containers: the first one stays.
    std::unordered_set<PDFFormField> set{a, b, c};
    EXPECT_EQ(set.size(), 2u);
}

// The payload counts as well as the case: the group name for radio, the full option list for
// choice. Hashes are compared only for equal kinds, since unequal ones may collide.
TEST(PDFFormField, KindEqualityComparesCaseAndPayload)
{
    using Kind = PDFFormField::Kind;
    EXPECT_EQ(Kind::radio("g"), Kind::radio("g"));
    EXPECT_NE(Kind::radio("g"), Kind::radio("h"));
    EXPECT_EQ(Kind::choice({"a", "b"}), Kind::choice({"a", "b"}));
    EXPECT_NE(Kind::choice({"a", "b"}), Kind::choice({"a"}));
    EXPECT_NE(Kind::text(), Kind::button());
    EXPECT_EQ(std::hash<Kind>{}(Kind::choice({"a"})), std::hash<Kind>{}(Kind::choice({"a"})));
}

TEST(PDFFormField, SemanticHelpersChangeOnlyTheirMembers)
{
    PDFFormField field = sampleField().withSemanticKind(CuratedFormSemanticKind::amount);
    field.hasVerifiedCuratedSemantics = true;

    // Setting a profile ID also sets the kind to profile, replacing the amount chosen above. The
    // helper returns a changed copy, so withID can be the starting point of both later steps.
    const auto withID = field.withSemanticProfileFieldID("person.lastName");
    EXPECT_EQ(withID.semanticKind, CuratedFormSemanticKind::profile);
    EXPECT_EQ(withID.semanticProfileFieldID, "person.lastName");
    EXPECT_TRUE(withID.hasVerifiedCuratedSemantics);

    // Clearing the ID clears the kind too, and the earlier amount doesn't come back. The verified
    // flag is left alone.
    const auto cleared = withID.withSemanticProfileFieldID(std::nullopt);
    EXPECT_EQ(cleared.semanticKind, std::nullopt);
    EXPECT_EQ(cleared.semanticProfileFieldID, std::nullopt);
    EXPECT_TRUE(cleared.hasVerifiedCuratedSemantics);

    const auto renamed = withID.withDisplayName("Last name");
    EXPECT_EQ(renamed.displayName, "Last name");
    EXPECT_EQ(renamed.semanticProfileFieldID, "person.lastName");
    EXPECT_EQ(renamed.value, "Ada");
}

// Absent arguments are treated differently. Without a display name the field keeps its own,
// "Name"; without a profile ID the old one is removed. A missing kind becomes profile if there is
// an ID and is otherwise cleared, while a given kind wins even beside an ID. The verified flag is
// set in each case, even when nothing else was supplied.
TEST(PDFFormField, CuratedBindingFillsKindFromProfileID)
{
    struct Case {
        std::string_view name;
        std::optional<std::string> displayName;
        std::optional<std::string> profileID;
        std::optional<CuratedFormSemanticKind> kind;
        std::string expectedDisplayName;
        std::optional<CuratedFormSemanticKind> expectedKind;
    };
    const std::vector<Case> cases = {
        {"id without kind", "Surname", "person.lastName", std::nullopt, "Surname",
         CuratedFormSemanticKind::profile},
        {"neither", std::nullopt, std::nullopt, std::nullopt, "Name", std::nullopt},
        {"explicit kind wins", "Total", "tax.total", CuratedFormSemanticKind::amount, "Total",
         CuratedFormSemanticKind::amount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        // Starting with the ID "old", which also sets a kind, lets the "neither" case show that
        // both are cleared rather than kept.
        const auto bound =
            sampleField().withSemanticProfileFieldID("old").withDisplayNameAndSemanticBinding(
                c.displayName, c.profileID, c.kind);
        EXPECT_EQ(bound.displayName, c.expectedDisplayName);
        EXPECT_EQ(bound.semanticProfileFieldID, c.profileID);
        EXPECT_EQ(bound.semanticKind, c.expectedKind);
        EXPECT_TRUE(bound.hasVerifiedCuratedSemantics);
    }
}

TEST(PDFFormField, WritesBoundsAsPairsAndOmitsAbsentOptionals)
{
    const Json json = sampleField();
    // The first pair is x and y, the second width and height, not an opposite corner.
    EXPECT_EQ(json.at("bounds"), Json::parse("[[10,20],[30,40]]"));
    EXPECT_FALSE(json.contains("maxLength"));
    EXPECT_FALSE(json.contains("semanticProfileFieldID"));
    EXPECT_FALSE(json.contains("semanticKind"));
    EXPECT_EQ(json.at("hasVerifiedCuratedSemantics"), false);
    EXPECT_EQ(json.at("kind"), Json::parse(R"({"text":{}})"));
}

TEST(PDFFormField, RoundTripsEveryKindThroughJson)
{
    using Kind = PDFFormField::Kind;
    for (const Kind& kind :
         {Kind::text(), Kind::checkbox(), Kind::radio("group"), Kind::choice({"Red", "Blue"}),
          Kind::button(), Kind::signature(), Kind::unknown()}) {
        SCOPED_TRACE(std::string(kindCaseName(kind.type)));
        PDFFormField field = sampleField();
        field.kind = kind;
        // The limit is set for kinds other than text too, and must survive there: reading doesn't
        // tie it to the kind.
        field.maxLength = 9;
        field.semanticKind = CuratedFormSemanticKind::lineItem;
        field.semanticProfileFieldID = "x";
        const auto back = Json(field).get<PDFFormField>();
        EXPECT_EQ(back.kind, kind);
        EXPECT_EQ(back.maxLength, 9);
        EXPECT_EQ(back.semanticKind, CuratedFormSemanticKind::lineItem);
        EXPECT_EQ(back.bounds, field.bounds);
    }
}

TEST(PDFFormField, ReadsMissingAndNullOptionalsAsAbsent)
{
    Json json = sampleField();
    json.erase("hasVerifiedCuratedSemantics");
    const auto withoutFlag = json.get<PDFFormField>();
    EXPECT_FALSE(withoutFlag.hasVerifiedCuratedSemantics);
    EXPECT_EQ(withoutFlag.maxLength, std::nullopt);
    EXPECT_EQ(withoutFlag.semanticProfileFieldID, std::nullopt);
    EXPECT_EQ(withoutFlag.semanticKind, std::nullopt);

    // An explicit null must read like a missing key, also for the flag, which isn't an optional
    // and falls back to false.
    json["hasVerifiedCuratedSemantics"] = nullptr;
    json["maxLength"] = nullptr;
    EXPECT_FALSE(json.get<PDFFormField>().hasVerifiedCuratedSemantics);
}

TEST(PDFFormField, RejectsMalformedKindsAndFields)
{
    struct Case {
        std::string_view name;
        std::string kindJson;
        // Absent where only the type of the failure matters and not its wording.
        std::optional<std::string> expectedSentence;
    };
    const std::vector<Case> failing = {
        {"no key", "{}", "Invalid number of keys found, expected one."},
        {"two cases", R"({"text":{},"button":{}})", "Invalid number of keys found, expected one."},
        {"radio without group name", R"({"radio":{}})", std::nullopt},
        {"payload not an object", R"({"text":true})", std::nullopt},
        {"choice options not strings", R"({"choice":{"options":[1]}})", std::nullopt},
    };
    for (const auto& c : failing) {
        SCOPED_TRACE(std::string(c.name));
        // The message has to be inspected, which EXPECT_THROW can't do. An exception of a type
        // other than Error isn't caught here and fails the test.
        try {
            (void)Json::parse(c.kindJson).get<PDFFormField::Kind>();
            ADD_FAILURE() << "expected a failure";
        } catch (const Error& error) {
            if (c.expectedSentence) {
                EXPECT_EQ(std::string(error.what()), *c.expectedSentence);
            }
        }
    }

    // Only known case names count towards the one key expected, so an unknown key beside "text" is
    // ignored rather than rejected as a second case.
    const auto extraKey = Json::parse(R"({"text":{},"extra":1})").get<PDFFormField::Kind>();
    EXPECT_EQ(extraKey, PDFFormField::Kind::text());

    Json badKind = sampleField();
    // The capitalised spelling is refused, not matched to the profile kind or read as absent.
    badKind["semanticKind"] = "Profile";
    EXPECT_THROW((void)badKind.get<PDFFormField>(), Error);
    Json missing = sampleField();
    // Unlike the optionals, value has no default, so a missing key is an error.
    missing.erase("value");
    EXPECT_THROW((void)missing.get<PDFFormField>(), Error);
    // Integers are read without conversion: 1.5 isn't cut to 1, and true isn't taken as 1. The
    // sample has no maxLength, so the assignment adds that key, which shows that an optional is
    // still checked once present.
    for (const char* key : {"pageIndex", "maxLength"}) {
        SCOPED_TRACE(key);
        Json fraction = sampleField();
        fraction[key] = 1.5;
        EXPECT_THROW((void)fraction.get<PDFFormField>(), Error);
        Json boolean = sampleField();
        boolean[key] = true;
        EXPECT_THROW((void)boolean.get<PDFFormField>(), Error);
    }
    Json badBounds = sampleField();
    // Each part of the bounds must be a pair; the third number causes a failure instead of being
    // dropped.
    badBounds["bounds"] = Json::parse("[[1,2,3],[4,5]]");
    EXPECT_THROW((void)badBounds.get<PDFFormField>(), Error);
}

} // namespace
} // namespace orvane
