/*
 * Checks how candidate fields are scored, filtered and merged, using hand-made rectangles and text
 * observations instead of a PDF. The first tests pin the report for one field: a score out of 100,
 * the share of the field on its page, the share covered by text, and a blank flag. Later tests
 * feed lists through the quality gate, which relies on those same scores, and through the merge
 * that drops overlapping duplicates. Expected values sit right at the limits, so moving a
 * threshold or changing a comparison shows up here.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VisualFieldsTestSupport.h"
#include "core/visualfields/VisualFormEngine.h"
#include "core/visualfields/detail/FieldGeometry.h"

namespace orvane {
namespace {

using namespace VisualFormEngine;
using test::candidate;
using test::letterPage;
using test::observation;

TEST(VisualFormEngineQuality, ScoresReflectPlacementTextAndSize)
{
    struct Case {
        std::string_view name;
        Rect field;
        std::vector<VisualTextObservation> text;
        bool pageKnown;
        std::int64_t score;
        double containment;
        double overlap;
        bool looksBlank;
    };
    // Overlap is measured against the field's own area: a ticked box spanning x 50 to 150 covers
    // 50 of the field's 200 points, giving 0.25. Two texts of 60 points over a field 100 wide sum
    // to 1.2 and are capped at 1, although they overlap each other. A page missing from the map is
    // measured as 612 wide, so a field from 600 to 700 has 12 of 100 points inside, 0.12. The size
    // limits belong to the passing side: 40 wide scores 100, 39.9 scores 80.
    const std::vector<Case> cases = {
        {"blank and on the page", {100, 100, 200, 22}, {}, true, 100, 1, 0, true},
        {"too narrow", {100, 100, 30, 22}, {}, true, 80, 1, 0, true},
        {"wider than most of the page", {50, 100, 500, 22}, {}, true, 88, 1, 0, true},
        {"half off the page", {512, 100, 200, 22}, {}, true, 67, 0.5, 0, false},
        {"page missing from the map", {600, 100, 100, 22}, {}, false, 50, 0.12, 0, false},
        {"zero size", {100, 100, 0, 0}, {}, true, 25, 0, 0, false},
        {"exactly 40 by 10", {100, 100, 40, 10}, {}, true, 100, 1, 0, true},
        {"39.9 wide", {100, 100, 39.9, 10}, {}, true, 80, 1, 0, true},
        {"exactly 0.72 of the page width", {50, 100, 0.72 * 612, 22}, {}, true, 100, 1, 0, true},
        {"underscores left of the field are not text",
         {100, 100, 200, 22},
         {observation("Name ________", {20, 100, 200, 22})},
         true,
         100,
         1,
         0,
         true},
        {"underscores right of the field count",
         {100, 100, 200, 22},
         {observation("Name ________", {200, 100, 200, 22})},
         true,
         67,
         1,
         0.5,
         false},
        {"an open box is a blank marker",
         {100, 100, 200, 22},
         {observation("[ ] Yes", {50, 100, 100, 22})},
         true,
         100,
         1,
         0,
         true},
        {"a ticked box is text",
         {100, 100, 200, 22},
         {observation("[x] Yes", {50, 100, 100, 22})},
         true,
         78,
         1,
         0.25,
         false},
        {"covered text is summed and capped",
         {100, 100, 100, 20},
         {observation("one", {100, 100, 60, 20}), observation("two", {140, 100, 60, 20})},
         true,
         45,
         1,
         1,
         false},
        {"text of another page does not count",
         {100, 100, 200, 22},
         {observation("other", {100, 100, 200, 22}, 1)},
         true,
         100,
         1,
         0,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<VisualFormField> fields = {candidate("Field", c.field)};
        const PageBoundsByIndex pages =
            c.pageKnown ? PageBoundsByIndex{{0, letterPage}} : PageBoundsByIndex{};
        const auto reports = qualityReports(fields, c.text, pages);
        // Stops this test when the count is wrong, because the checks below index the first
        // report.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].fieldID, "Field-0");
        EXPECT_EQ(reports[0].score, c.score);
        EXPECT_NEAR(reports[0].pageContainmentRatio, c.containment, 1e-9);
        EXPECT_NEAR(reports[0].textOverlapRatio, c.overlap, 1e-9);
        EXPECT_EQ(reports[0].looksBlank, c.looksBlank);
    }
}

TEST(VisualFormEngineQuality, ReportsKeepFieldOrderWithRepeatedIds)
{
    // Both candidates share label and page, so only their width tells them apart. The narrow one
    // is second, so a lookup by id would hand it the first one's 100 and let it through the gate.
    auto a = candidate("Same", {100, 100, 200, 22});
    auto b = candidate("Same", {100, 100, 30, 22});
    const std::vector<VisualFormField> fields = {a, b};
    const auto reports = qualityReports(fields, {}, {{0, letterPage}});
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].score, 100);
    EXPECT_EQ(reports[1].score, 80);

    // The gate pairs each candidate with its own report, not with the first of its id.
    const auto kept = detail::autoDetectedFieldsPassingQuality(fields, {}, {{0, letterPage}});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].bounds, a.bounds);
}

TEST(VisualFormEngineQuality, GateDropsLowScoresAndSetsConfidence)
{
    // The passing limit lies above 80 and no higher than 88. A kept field's confidence is its
    // score divided by 100, so 88 becomes 0.88.
    const std::vector<VisualFormField> fields = {
        candidate("Wide", {50, 300, 500, 22}),   // 88
        candidate("Narrow", {100, 200, 30, 22}), // 80
        candidate("Good", {100, 100, 200, 22}),  // 100
    };
    const auto kept = detail::autoDetectedFieldsPassingQuality(fields, {}, {{0, letterPage}});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].label, "Wide");
    EXPECT_DOUBLE_EQ(kept[0].confidence, 0.88);
    EXPECT_EQ(kept[1].label, "Good");
    EXPECT_DOUBLE_EQ(kept[1].confidence, 1.0);
    EXPECT_TRUE(detail::autoDetectedFieldsPassingQuality({}, {}, {}).empty());
}

TEST(VisualFormEngineQuality, MergeKeepsTheEarlierOfOverlappingFields)
{
    struct Case {
        std::string_view name;
        std::vector<VisualFormField> input;
        std::vector<std::string> keptLabels;
    };
    // Overlap is compared with the smaller field: inner covers only a sixth of outer's area but
    // lies wholly inside it, so it goes. Fields are put in reading order first, with y growing
    // upwards, so outer (top at 140) precedes inner (top at 125) despite coming second in the
    // input. Fields a and b share 72 of 100 points, exactly 0.72, and a merge needs more than
    // that.
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"identical bounds on one page",
         {candidate("first", {100, 100, 200, 20}), candidate("second", {100, 100, 200, 20})},
         {"first"}},
        {"identical bounds on two pages",
         {candidate("first", {100, 100, 200, 20}, 0), candidate("second", {100, 100, 200, 20}, 1)},
         {"first", "second"}},
        {"small inside large, later in reading order goes",
         {candidate("inner", {110, 105, 100, 20}), candidate("outer", {100, 100, 300, 40})},
         {"outer"}},
        {"exactly 0.72 keeps both",
         {candidate("a", {100, 100, 100, 10}), candidate("b", {128, 100, 100, 10})},
         {"a", "b"}},
        {"zero height never merges",
         {candidate("flat", {100, 100, 200, 0}), candidate("full", {100, 100, 200, 20})},
         {"full", "flat"}},
        {"pages come out in order",
         {candidate("two", {100, 100, 200, 20}, 2), candidate("zero", {100, 100, 200, 20}, 0),
          candidate("one", {100, 100, 200, 20}, 1)},
         {"zero", "one", "two"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto kept = detail::mergeVisualFields(c.input);
        std::vector<std::string> labels;
        for (const auto& field : kept) {
            labels.push_back(field.label);
        }
        // Comparing whole label lists checks the output order as well as which fields survive.
        EXPECT_EQ(labels, c.keptLabels);
    }
}

} // namespace
} // namespace orvane
