/*
 * Tests the built-in table of profile fields, its groups and the JSON form of both record types.
 * Fields are looked up by exact id, groups refer to fields by id, and definitions turns a group
 * back into field records in the order of the group. Because the mapper breaks ties by table
 * order, the tests pin positions and aliases as well as contents. Reading JSON is strict: a
 * missing or mistyped member raises Error.
 */
#include "core/semantics/ProfileFieldSchema.h"

#include "core/common/Error.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace orvane {
namespace {

// Reduces definitions to their ids in the same order, so a failed comparison prints short names
// rather than whole records.
std::vector<std::string> idsOf(const std::vector<ProfileFieldDefinition>& definitions)
{
    std::vector<std::string> ids;
    for (const auto& definition : definitions) {
        ids.push_back(definition.id);
    }
    return ids;
}

TEST(ProfileFieldSchema, DefinitionLooksUpIdsExactly)
{
    struct Case {
        std::string_view name;
        std::string id;
        std::optional<std::string> expectedLabel;
    };
    // The lookup neither folds case nor accepts a longer or related name: "bank_routing" is found,
    // "bank_routing_number" is not, and "banking" names a group and not a field.
    const std::vector<Case> cases = {
        {"known id", "bank_routing", "Bank Routing Number"},
        {"last row", "signature", "Signature"},
        {"longer id", "bank_routing_number", std::nullopt},
        {"upper case", "SSN", std::nullopt},
        {"empty", "", std::nullopt},
        {"group id is no field id", "banking", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const auto found = ProfileFieldSchema::definition(c.id);
        ASSERT_EQ(found.has_value(), c.expectedLabel.has_value());
        if (found) {
            EXPECT_EQ(found->id, c.id);
            EXPECT_EQ(found->label, *c.expectedLabel);
        }
    }
}

TEST(ProfileFieldSchema, DefaultFieldsKeepTheirOrderAliasesAndSensitivity)
{
    const auto& fields = ProfileFieldSchema::defaultFields();
    // The count and the fixed positions belong together: a definition added before "date" moves it
    // from 33 to 34 and "signature" from 34 to 35. Being fatal, the check also keeps the indexes
    // below within the list.
    ASSERT_EQ(fields.size(), 35u);
    // The order breaks mapper ties, so the rows that decide common labels are pinned.
    EXPECT_EQ(fields[3].id, "full_name");
    EXPECT_EQ(fields[3].aliases.front(), "name");
    EXPECT_EQ(fields[33].id, "date");
    EXPECT_EQ(fields[34].id, "signature");

    const auto ssn = ProfileFieldSchema::definition("ssn");
    ASSERT_TRUE(ssn);
    EXPECT_EQ(ssn->aliases,
              (std::vector<std::string>{"ssn", "social security", "social security number"}));
    const auto first = ProfileFieldSchema::definition("first_name");
    ASSERT_TRUE(first);
    // The machine name fragment comes last among the aliases of first_name; the mapper tests rely
    // on it to match a field that has no label.
    EXPECT_EQ(first->aliases.back(), "f1_1");

    std::set<std::string> sensitive;
    std::set<std::string> ids;
    for (const auto& field : fields) {
        ids.insert(field.id);
        if (field.isSensitive()) {
            sensitive.insert(field.id);
        }
    }
    // A set drops repeats, so equal sizes prove that no id occurs twice.
    EXPECT_EQ(ids.size(), fields.size());
    // Compared as a whole set, this fails both when a field loses its mark and when another gains
    // one. The mark is what makes the mapper ask for confirmation.
    EXPECT_EQ(sensitive,
              (std::set<std::string>{"date_of_birth", "ssn", "sin", "ein", "itin", "ftin",
                                     "passport_number", "alien_number", "employee_id",
                                     "bank_routing", "bank_account", "signature"}));
}

TEST(ProfileFieldSchema, GroupsHoldEveryFieldOnce)
{
    const auto& groups = ProfileFieldSchema::groups();
    ASSERT_EQ(groups.size(), 8u);
    std::map<std::string, int> seen;
    for (const auto& group : groups) {
        for (const auto& id : group.fieldIDs) {
            ++seen[id];
        }
    }
    // The size is compared before the loop below, because seen[...] inserts a zero for an id it
    // lacks. Equal sizes plus a count of one for each field also rule out group ids that no field
    // has.
    EXPECT_EQ(seen.size(), ProfileFieldSchema::defaultFields().size());
    for (const auto& field : ProfileFieldSchema::defaultFields()) {
        EXPECT_EQ(seen[field.id], 1) << field.id;
    }
}

TEST(ProfileFieldSchema, DefinitionsFollowTheGroupOrderAndSkipUnknownIds)
{
    struct Case {
        std::string_view name;
        ProfileFieldGroup group;
        std::vector<std::string> expected;
    };
    // The first row shows whose order counts: the default table has date before signature, the
    // group has them reversed, and the result follows the group. An id without a definition is
    // left out without an error, so a result can be shorter than its group.
    const std::vector<Case> cases = {
        {"signature group lists signature before date",
         ProfileFieldSchema::groups().back(),
         {"signature", "date"}},
        {"unknown id dropped",
         {"custom", "Custom", {"ssn", "no_such_field", "ein"}},
         {"ssn", "ein"}},
        {"empty group", {"none", "None", {}}, {}},
        {"ids are case-sensitive", {"upper", "Upper", {"SSN", "ein"}}, {"ein"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(idsOf(ProfileFieldSchema::definitions(c.group)), c.expected);
    }
}

TEST(ProfileFieldSchema, DefinitionsRoundTripThroughJsonAndCompareAliasesInOrder)
{
    const auto ssn = *ProfileFieldSchema::definition("ssn");
    const Json json = ssn;
    EXPECT_EQ(json.at("sensitivity"), "sensitive");
    EXPECT_EQ(json.get<ProfileFieldDefinition>(), ssn);

    // Only the first two aliases trade places, which leaves the same set of words. The records
    // must still differ, since equality covers the order of aliases.
    auto reordered = ssn;
    std::swap(reordered.aliases[0], reordered.aliases[1]);
    EXPECT_NE(reordered, ssn);

    const auto group = ProfileFieldSchema::groups().front();
    EXPECT_EQ(Json(group).get<ProfileFieldGroup>(), group);
    EXPECT_TRUE(Json(group).contains("fieldIDs"));
}

TEST(ProfileFieldSchema, RejectsIncompleteOrMistypedRecords)
{
    struct Case {
        std::string_view name;
        std::string json;
    };
    // Each row departs from a valid record in one point. A missing sensitivity is refused rather
    // than read as normal, which would drop the confirmation for a sensitive field, and its
    // spelling is matched with case.
    const std::vector<Case> definitions = {
        {"no sensitivity", R"({"id":"x","label":"X","aliases":[]})"},
        {"unknown sensitivity", R"({"id":"x","label":"X","aliases":[],"sensitivity":"secret"})"},
        {"sensitivity in capitals",
         R"({"id":"x","label":"X","aliases":[],"sensitivity":"Normal"})"},
        {"aliases not a list", R"({"id":"x","label":"X","aliases":"x","sensitivity":"normal"})"},
        {"alias not text", R"({"id":"x","label":"X","aliases":[1],"sensitivity":"normal"})"},
        {"no id", R"({"label":"X","aliases":[],"sensitivity":"normal"})"},
        {"not an object", R"(["x"])"},
    };
    for (const auto& c : definitions) {
        SCOPED_TRACE(std::string(c.name));
        // Parsing happens inside the checked statement, so the texts must stay well-formed JSON
        // for the exception to come from the conversion.
        EXPECT_THROW((void)Json::parse(c.json).get<ProfileFieldDefinition>(), Error);
    }
    EXPECT_THROW((void)Json::parse(R"({"id":"g","title":"G"})").get<ProfileFieldGroup>(), Error);
    EXPECT_THROW(
        (void)Json::parse(R"({"id":"g","title":1,"fieldIDs":[]})").get<ProfileFieldGroup>(), Error);
}

} // namespace
} // namespace orvane
