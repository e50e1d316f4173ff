/*
 * Pins down the checklist that FormAssistantTemplateRules::guidance returns for a form ID. One
 * test compares the item ids and severities of five forms with a fixed table, order included. The
 * other compares a form outside that table with the guidance stored in its USGovernmentFormSupport
 * definition, and expects an empty list for an absent or unmatched ID.
 */
#include "core/assistant/FormAssistantTemplateRules.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/validation/USGovernmentFormSupport.h"

namespace orvane {
namespace {

using Severity = ValidationIssue::Severity;

TEST(FormAssistantTemplateRules, KnownFormsHaveTheirThreeItems)
{
    struct Case {
        std::string formID;
        std::vector<std::string> ids;
        // Runs parallel to ids: the second severity belongs to the second id, so both lists must
        // be edited together.
        std::vector<Severity> severities;
    };
    const Case cases[] = {
        {"w9",
         {"w9-name", "w9-tin", "w9-signature"},
         {Severity::info, Severity::info, Severity::info}},
        {"w4",
         {"w4-identity", "w4-jobs", "w4-signature"},
         {Severity::info, Severity::info, Severity::info}},
        {"i9",
         {"i9-identity", "i9-status", "i9-signature"},
         {Severity::info, Severity::warning, Severity::info}},
        {"w8ben",
         {"w8-country", "w8-ftin", "w8-signature"},
         {Severity::info, Severity::warning, Severity::info}},
        {"td1",
         {"td1-identity", "td1-claim", "td1-signature"},
         {Severity::info, Severity::warning, Severity::info}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formID);
        std::vector<std::string> ids;
        std::vector<Severity> severities;
        for (const auto& item : FormAssistantTemplateRules::guidance(c.formID)) {
            ids.push_back(item.id);
            severities.push_back(item.severity);
            EXPECT_FALSE(item.title.empty());
            EXPECT_EQ(item.detail.back(), '.');
        }
        // Comparing whole vectors also fixes the number and order of the items, so an added or
        // reordered item fails here.
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(severities, c.severities);
    }
    const auto td1 = FormAssistantTemplateRules::guidance("td1");
    EXPECT_EQ(td1[1].title, "Claim amount");
    EXPECT_EQ(td1[1].detail, "Confirm total claim amount and any additional credits.");
}

TEST(FormAssistantTemplateRules, OtherFormsTakeTheSupportTableChecklist)
{
    const auto supported = USGovernmentFormSupport::definition("w8bene");
    // An assertion, not an expectation, so the test stops before an empty optional is
    // dereferenced.
    ASSERT_TRUE(supported);
    EXPECT_EQ(FormAssistantTemplateRules::guidance("w8bene"), supported->guidance);
    // The built-in items win over a support-table row of the same id.
    const auto w9 = USGovernmentFormSupport::definition("w9");
    ASSERT_TRUE(w9);
    EXPECT_NE(FormAssistantTemplateRules::guidance("w9"), w9->guidance);

    EXPECT_TRUE(FormAssistantTemplateRules::guidance(std::nullopt).empty());
    // IDs match by case: w9 has items, W9 has none.
    EXPECT_TRUE(FormAssistantTemplateRules::guidance("W9").empty());
    EXPECT_TRUE(FormAssistantTemplateRules::guidance("not-a-form").empty());
}

} // namespace
} // namespace orvane
