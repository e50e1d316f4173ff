/*
 * Pins which form ids have rules and how many, using the registration list and the shared engine's
 * table. A rule added to or removed from a form has to be matched by a new count here.
 */
#include "core/validation/FormRuleRegistry.h"

#include "core/validation/FormValidationEngine.h"

#include <gtest/gtest.h>

#include <map>

namespace orvane {
namespace {

TEST(FormRuleRegistry, RuleCountsPerForm)
{
    const std::map<std::string, std::size_t> expected = {
        {"w4", 6},     {"w9", 7},        {"w8ben", 7},    {"1040x", 6},    {"1040", 8},
        {"i9", 7},     {"1099", 5},      {"1099nec", 5},  {"1099misc", 5}, {"1099int", 5},
        {"w8bene", 6}, {"4506t", 5},     {"ss4", 6},      {"941", 6},      {"scheduleC", 4},
        {"8822", 5},   {"2848", 5},      {"9465", 5},     {"i130", 5},     {"i485", 5},
        {"i765", 5},   {"i864", 5},      {"n400", 5},     {"i90", 5},      {"i751", 5},
        {"i539", 5},   {"va21526ez", 4}, {"va1010ez", 4}, {"ds11", 5},     {"ds82", 5},
        {"ds5504", 5}, {"ds64", 5},
    };
    // Registrations and table entries both number 32, so no id is registered twice and lost in the
    // table.
    EXPECT_EQ(FormRuleRegistry::registrations().size(), 32u);
    const auto& table = FormValidationEngine::shared().formRules();
    // With equal sizes, finding each expected id below also rules out extra entries.
    ASSERT_EQ(table.size(), expected.size());
    for (const auto& [formID, count] : expected) {
        SCOPED_TRACE(formID);
        ASSERT_TRUE(table.contains(formID));
        EXPECT_EQ(table.at(formID).size(), count);
    }
    EXPECT_EQ(FormValidationEngine::shared().genericRules().size(), 9u);
}

TEST(FormRuleRegistry, FormsWithoutAnEntry)
{
    const auto& table = FormValidationEngine::shared().formRules();
    // "W9" is absent although "w9" is present: ids are case-sensitive.
    for (const auto* formID : {"W9", "schedule1", "scheduleA", "scheduleD", "2290", "td1", ""}) {
        SCOPED_TRACE(formID);
        EXPECT_FALSE(table.contains(formID));
    }
}

TEST(FormRuleRegistry, EachEntryOwnsItsList)
{
    // Addresses are compared, so forms with equal rules must still hold separate rule objects.
    const auto& table = FormValidationEngine::shared().formRules();
    EXPECT_NE(table.at("1099").front().get(), table.at("1099nec").front().get());
    EXPECT_NE(table.at("i130").front().get(), table.at("i485").front().get());
}

} // namespace
} // namespace orvane
