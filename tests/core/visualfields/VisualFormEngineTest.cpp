/*
 * Pins the ids and defaults of fields made without detection. An id joins the page index, a slug
 * of the label and the rounded origin, so its exact text matters wherever ids are compared. The
 * manual field test then checks that such a field gets its id by the same scheme.
 */
#include "core/visualfields/VisualFormEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

TEST(VisualFormEngine, StableIDSlugsTheLabelAndRoundsTheOrigin)
{
    struct Case {
        std::string_view name;
        std::string label;
        std::int64_t pageIndex;
        Rect bounds;
        std::string expected;
    };
    // A run of characters outside a-z and 0-9 becomes one underscore, trimmed at the ends, and a
    // slug left empty becomes "field". Halves round to the even number, so 2.5 gives 2 and 3.5
    // gives 4. With a negative size the origin is the lowest corner: 100 - 20 = 80 and 50 - 10 =
    // 40.
    const std::vector<Case> cases = {
        {"plain label",
         "Date of Birth:",
         0,
         {72.4, 500.6, 180, 22},
         "visual_0_date_of_birth_72_501"},
        {"punctuation only", " ?! \n", 2, {100, 80, 10, 10}, "visual_2_field_100_80"},
        {"empty label", "", 1, {0, 0, 1, 1}, "visual_1_field_0_0"},
        {"letters outside a-z", "Né le", 0, {1, 2, 3, 4}, "visual_0_n_le_1_2"},
        {"negative origin", "Name", 0, {-3.2, 10, 5, 5}, "visual_0_name_-3_10"},
        {"small negative prints -0", "Name", 0, {-0.4, 0.5, 5, 5}, "visual_0_name_-0_0"},
        {"halves go to even", "A", 3, {2.5, 3.5, 1, 1}, "visual_3_a_2_4"},
        {"negative size uses the smallest corner", "A", 0, {100, 50, -20, -10}, "visual_0_a_80_40"},
        {"upper case and digits", "Line 12B", 0, {1, 1, 1, 1}, "visual_0_line_12b_1_1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(VisualFormEngine::stableID(c.label, c.pageIndex, c.bounds), c.expected);
    }
}

TEST(VisualFormEngine, EqualLabelsAtRoundedOriginsShareAnID)
{
    // Size takes no part in the id and case is folded: 10.2 and 9.8 both round to 10, 20.1 and
    // 19.9 to 20.
    EXPECT_EQ(VisualFormEngine::stableID("Name", 0, {10.2, 20.1, 5, 5}),
              VisualFormEngine::stableID("name", 0, {9.8, 19.9, 50, 7}));
}

TEST(VisualFormEngine, ManualFieldIsConfirmedAndKeepsItsLabel)
{
    struct Case {
        std::string_view name;
        std::string label;
        std::string expectedLabel;
        std::string expectedID;
    };
    // The id does not come from the replacement label, which would slug to "visual_field"; a blank
    // label gives "field".
    const std::vector<Case> cases = {
        {"untrimmed label kept", "  Name ", "  Name ", "visual_0_name_72_500"},
        {"empty label", "", "Visual Field", "visual_0_field_72_500"},
        {"blank label", " \t\n", "Visual Field", "visual_0_field_72_500"},
    };
    const Rect bounds{72, 500, 180, 22};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const auto field = VisualFormEngine::manualField(c.label, 0, bounds);
        EXPECT_EQ(field.label, c.expectedLabel);
        EXPECT_EQ(field.id, c.expectedID);
        EXPECT_EQ(field.bounds, bounds);
        EXPECT_EQ(field.value, "");
        EXPECT_EQ(field.source, VisualFormFieldSource::manual);
        EXPECT_EQ(field.confidence, 1.0);
        EXPECT_TRUE(field.isConfirmed);
    }
}

} // namespace
} // namespace orvane
