#include "core/profiles/ProfileIdentifierSegments.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/documents/PDFFormField.h"

namespace orvane {
namespace {

using ProfileIdentifierSegments::Component;

PDFFormField box(std::string displayName, std::string fieldName = "f1_1[0]")
{
    PDFFormField field;
    field.id = fieldName;
    field.fieldName = std::move(fieldName);
    field.displayName = std::move(displayName);
    return field;
}

TEST(ProfileIdentifierSegments, ComponentFollowsThePhraseRowsInOrder)
{
    struct Case {
        const char* name;
        PDFFormField field;
        const char* profileFieldID;
        std::optional<Component> expected;
    };
    const Case cases[] = {
        {"ssn first", box("SSN First 3"), "ssn", Component{0, 3}},
        {"ssn first in words", box("Social security (first three)"), "ssn", Component{0, 3}},
        {"ssn middle", box("SSN", "ssn.middle 2[0]"), "ssn", Component{1, 2}},
        {"ssn last", box("SSN final four"), "ssn", Component{2, 4}},
        {"both phrases: first row wins", box("SSN first 3 … last 4"), "ssn", Component{0, 3}},
        {"plain substring", box("Line first 30"), "ssn", Component{0, 3}},
        {"ein first", box("EIN first 2"), "ein", Component{0, 2}},
        {"ein last", box("EIN LAST SEVEN"), "ein", Component{1, 7}},
        {"ein does not take ssn phrases", box("EIN last 4"), "ein", std::nullopt},
        {"unsplit", box("Social security number"), "ssn", std::nullopt},
        {"other profile field", box("Phone last 4"), "phone", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProfileIdentifierSegments::component(c.field, c.profileFieldID), c.expected);
    }
}

TEST(ProfileIdentifierSegments, DigitsKeepOnlyAsciiDigits)
{
    EXPECT_EQ(ProfileIdentifierSegments::digits("12-3 4a\u0665\uff17 9\n"), "12349");
    EXPECT_EQ(ProfileIdentifierSegments::digits(""), "");
}

TEST(ProfileIdentifierSegments, FieldValueSplitsNineDigitsAndLeavesOtherBoxesAlone)
{
    struct Case {
        const char* name;
        const char* value;
        PDFFormField field;
        const char* profileFieldID;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"ssn first", "123-45-6789", box("SSN first 3"), "ssn", "123"},
        {"ssn middle", "123 45 6789", box("SSN middle two"), "ssn", "45"},
        {"ssn last", "123-45-6789", box("SSN last 4"), "ssn", "6789"},
        {"ein first", "12-3456789", box("EIN first 2"), "ein", "12"},
        {"ein last", "12-3456789", box("EIN last 7"), "ein", "3456789"},
        {"eight digits", "123-45-678", box("SSN last 4"), "ssn", std::nullopt},
        {"ten digits", "123-45-67890", box("SSN first 3"), "ssn", std::nullopt},
        {"unsplit keeps the text", "123-45-6789", box("Social security number"), "ssn",
         "123-45-6789"},
        {"other field keeps the text", " 555-0100 ", box("Phone last 4"), "phone", " 555-0100 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProfileIdentifierSegments::fieldValue(c.value, c.field, c.profileFieldID),
                  c.expected);
    }
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

TEST(ProfileIdentifierSegments, BoxesByMaximumLengthNeedTheWholeRunInOrder)
{
    using Lengths = std::vector<std::optional<std::int64_t>>;
    struct Case {
        std::string_view name;
        std::string_view id;
        Lengths lengths;
        std::vector<std::optional<Component>> expected;
    };
    const Case cases[] = {
        {"ssn boxes", "ssn", {3, 2, 4}, {Component{0, 3}, Component{1, 2}, Component{2, 4}}},
        {"ein boxes after another field",
         "ein",
         {9, 2, 7},
         {std::nullopt, Component{0, 2}, Component{1, 7}}},
        {"wrong order", "ssn", {2, 3, 4}, {std::nullopt, std::nullopt, std::nullopt}},
        {"one length missing",
         "ssn",
         {3, std::nullopt, 4},
         {std::nullopt, std::nullopt, std::nullopt}},
        {"incomplete run", "ssn", {3, 2}, {std::nullopt, std::nullopt}},
        {"not an identifier", "phone", {3, 2, 4}, {std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProfileIdentifierSegments::componentsByMaxLength(c.lengths, c.id), c.expected);
    }
    EXPECT_EQ(ProfileIdentifierSegments::partValue("123-45-6789", Component{1, 2}), "45");
    EXPECT_EQ(ProfileIdentifierSegments::partValue("12-3456789", Component{1, 7}), "3456789");
    EXPECT_EQ(ProfileIdentifierSegments::partValue("123-45-678", Component{0, 3}), std::nullopt);
}

} // namespace
} // namespace orvane
