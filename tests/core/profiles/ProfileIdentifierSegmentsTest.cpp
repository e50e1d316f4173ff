/*
 * Checks how a nine-digit SSN or EIN is shared out among the separate boxes of a form. A box's
 * part is found from phrases in its names, from a run of maximum lengths, or from where the boxes
 * lie on the page. All three ways end in a Component, the part's position followed by its digit
 * count, which then decides the digits cut from the stored value. The tests share no state; nearly
 * all walk a table of named cases, and an empty optional stands for a box that gets no part.
 */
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

// The default field name holds no phrase, so in most cases the display name alone decides the
// result.
PDFFormField box(std::string displayName, std::string fieldName = "f1_1[0]")
{
    PDFFormField field;
    // The id is copied before the next line moves the string away; in the other order it would
    // read a moved-from string.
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
    // Phrases match as substrings, whatever their case, in the display name or the field name. So
    // "Line first 30" counts as the first three digits because it contains "first 3". The profile
    // field id picks the set of phrases: "last 4" is a part of an ssn but not of an ein.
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
    // The Arabic-Indic five and the fullwidth seven are dropped too, which leaves one byte per
    // digit, so a position in the result is a digit position.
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
        // Empty means that a split box has no usable digits; a box that is not split gets the
        // value back untouched, spaces included.
        std::optional<std::string> expected;
    };
    // The middle SSN box skips three digits of 123456789 and takes two, "45". Eight or ten digits
    // give nothing rather than a wrong piece.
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
        // One entry per length, at the same index, also for boxes outside the run.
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
    // No field id is passed, so the pair itself must tell the number: {1, 2} occurs only in an SSN
    // and starts after three digits, {1, 7} only in an EIN and starts after two.
    EXPECT_EQ(ProfileIdentifierSegments::partValue("123-45-6789", Component{1, 2}), "45");
    EXPECT_EQ(ProfileIdentifierSegments::partValue("12-3456789", Component{1, 7}), "3456789");
    EXPECT_EQ(ProfileIdentifierSegments::partValue("123-45-678", Component{0, 3}), std::nullopt);
}

// Boxes laid out as published forms lay them out (lower-left x, y, width, height; max length).
TEST(ProfileIdentifierSegments, SplitsAreFoundByTheirBoxesSideBySide)
{
    using ProfileIdentifierSegments::LaidOutBox;
    using ProfileIdentifierSegments::LaidOutSplit;
    const auto at = [](double x, double y, double width, double height,
                       std::optional<std::int64_t> maxLength, std::int64_t page = 0) {
        return LaidOutBox{page, Rect{x, y, width, height}, maxLength};
    };
    struct Case {
        const char* name;
        std::vector<LaidOutBox> boxes;
        // Each split lists box indexes in part order, not in the order of the input.
        std::vector<LaidOutSplit> expected;
    };
    // In the second case the boxes sorted by x are 1, 2, 0, with lengths 3, 2, 4. In the gap case
    // the first box ends at 35 + 52 = 87 and the next starts at 130: 43 is more than twice the
    // height of 16.
    const std::vector<Case> cases = {
        {"older W-9: SSN row, EIN row below",
         {at(418, 396, 43, 24, 3), at(475, 396, 29, 24, 2), at(518, 396, 58, 24, 4),
          at(418, 348, 28, 24, 2), at(461, 348, 101, 24, 7)},
         {{"ssn", {0, 1, 2}}, {"ein", {3, 4}}}},
        {"field order not reading order",
         {at(470, 636, 104, 27, 4), at(323, 636, 76, 27, 3), at(414, 636, 40, 27, 2)},
         {{"ssn", {1, 2, 0}}}},
        {"another box between the parts",
         {at(35, 508, 52, 16, 3), at(90, 508, 6, 16, std::nullopt), at(99, 508, 33, 16, 2),
          at(143, 508, 67, 16, 4)},
         {}},
        {"gap wider than twice the row's height",
         {at(35, 508, 52, 16, 3), at(130, 508, 33, 16, 2), at(175, 508, 67, 16, 4)},
         {}},
        {"parts on different rows",
         {at(35, 508, 52, 16, 3), at(99, 480, 33, 16, 2), at(143, 480, 67, 16, 4)},
         {}},
        {"parts on different pages",
         {at(35, 508, 52, 16, 3), at(99, 508, 33, 16, 2, 1), at(143, 508, 67, 16, 4, 1)},
         {}},
        {"a phone number (3, 3, 4) and a date (2, 2, 4)",
         {at(34, 361, 53, 16, 3), at(101, 361, 53, 16, 3), at(168, 361, 68, 16, 4),
          at(35, 469, 33, 16, 2), at(80, 469, 33, 16, 2), at(125, 469, 67, 16, 4)},
         {}},
        {"boxes without a place", {at(0, 0, 0, 0, 3), at(0, 0, 0, 0, 2), at(0, 0, 0, 0, 4)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProfileIdentifierSegments::splitsByLayout(std::span<const LaidOutBox>(c.boxes)),
                  c.expected);
    }

    // The caller's word on one box takes the whole run.
    const std::vector<LaidOutSplit> splits = {{"ssn", {2, 0, 1}}, {"ein", {3, 4}}};
    // The predicate accepts box 1 alone, yet boxes 2 and 0 get their parts as well, since they
    // belong to the same split. The result is indexed by box: box 2 comes first in the split and
    // so holds {0, 3}.
    EXPECT_EQ(
        ProfileIdentifierSegments::componentsOfSplits(splits, 6, "ssn",
                                                      [](std::size_t i) { return i == 1; }),
        (std::vector<std::optional<Component>>{Component{1, 2}, Component{2, 4}, Component{0, 3},
                                               std::nullopt, std::nullopt, std::nullopt}));
    // Box 1 is not in the ein split, so none of the six boxes gets a part.
    EXPECT_EQ(ProfileIdentifierSegments::componentsOfSplits(splits, 6, "ein",
                                                            [](std::size_t i) { return i == 1; }),
              std::vector<std::optional<Component>>(6));
}

} // namespace
} // namespace orvane
