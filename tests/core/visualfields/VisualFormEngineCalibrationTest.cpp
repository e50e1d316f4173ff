/*
 * Checks how placed form fields are matched to recognised text and moved to where the blank should
 * be. Label scoring is tested first, because calibration picks a line by that score. Calibration
 * then takes fields, text lines and a map of page bounds, and returns the fields in their given
 * order, moved or untouched. Rectangles are in page space, with y growing upwards.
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
using test::letterPage;
using test::observation;

TEST(VisualFormEngineCalibration, LabelsAreMatchedByNormalisedWords)
{
    // Case is dropped, and each run of punctuation and spaces becomes one space, with none left at
    // the ends.
    EXPECT_EQ(detail::normalizeForMatching("Date of Birth (MM/DD/YYYY):"),
              "date of birth mm dd yyyy");
    struct Case {
        std::string_view a;
        std::string_view b;
        double similarity;
    };
    // Equal labels score 1, and one contained in the other scores 0.78, even inside a word as in
    // "update". Otherwise the score is shared words over distinct words: "first name" and "last
    // name" share 1 of 3.
    const std::vector<Case> cases = {
        {"", "name", 0},
        {"date of birth", "date of birth", 1.0},
        {"name", "employee name", 0.78},
        {"date", "update", 0.78},
        {"first name", "last name", 1.0 / 3.0},
        {"social security number", "security number ssn", 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        EXPECT_NEAR(detail::labelSimilarity(c.a, c.b), c.similarity, 1e-12);
    }
}

TEST(VisualFormEngineCalibration, FieldsMoveBesideTheirBestLabel)
{
    auto confirmed = VisualFormEngine::manualField("Name", 0, {300, 300, 100, 20});
    confirmed.value = "Jane";
    auto unmatched = VisualFormEngine::manualField("Comments", 0, {300, 200, 100, 20});
    // A label with no letters or digits has nothing to match, so the field must stay put.
    auto empty = VisualFormEngine::manualField("-:-", 0, {300, 100, 100, 20});
    auto otherPage = VisualFormEngine::manualField("Name", 1, {300, 100, 100, 20});
    const std::vector<VisualFormField> fields = {confirmed, unmatched, empty, otherPage};
    const std::vector<VisualTextObservation> lines = {
        observation("Last name:", {72, 720, 60, 12}),
        observation("Name:", {72, 700, 38, 12}),
        observation("Date of birth ____", {72, 600, 200, 12}),
    };
    const auto calibrated = calibrateFields(fields, lines, {{0, letterPage}});
    ASSERT_EQ(calibrated.size(), 4u);

    // "Name:" matches exactly and beats "Last name:", which only contains the word. The field
    // starts 10 points after the label's end, 72 + 38 + 10 = 120.
    test::expectRectNear(calibrated[0].bounds, {120, 698, 260, 20});
    // Moving a field clears its confirmation but keeps its id and value.
    EXPECT_FALSE(calibrated[0].isConfirmed);
    EXPECT_EQ(calibrated[0].id, confirmed.id);
    EXPECT_EQ(calibrated[0].value, "Jane");
    EXPECT_EQ(calibrated[1], unmatched);
    EXPECT_EQ(calibrated[2], empty);
    EXPECT_EQ(calibrated[3], otherPage);
    EXPECT_TRUE(calibrateFields({}, lines, {}).empty());
    EXPECT_EQ(calibrateFields(fields, {}, {}), fields);
}

TEST(VisualFormEngineCalibration, TiesGoToTheNearerLineAndBlanksAreReused)
{
    auto date = VisualFormEngine::manualField("Date of Birth", 0, {300, 590, 100, 20});
    const std::vector<VisualTextObservation> lines = {
        observation("Date of birth:", {72, 300, 80, 12}),
        observation("Date:", {72, 580, 30, 12}),
        observation("Date of birth ____", {72, 600, 200, 12}),
    };
    // Both "date of birth" lines match exactly; the one nearer the field wins over the earlier
    // one, and its drawn blank gives the rectangle.
    const std::vector<VisualFormField> fields = {date};
    const auto calibrated = calibrateFields(fields, lines, {{0, letterPage}});
    // The right end, 176 + 96 = 272, is that of the text line, 72 + 200.
    test::expectRectNear(calibrated[0].bounds, {176, 598, 96, 20});
}

TEST(VisualFormEngineCalibration, PageMissingFromTheMapIsEstimatedFromItsText)
{
    auto field = VisualFormEngine::manualField("Phone", 0, {0, 0, 100, 20});
    const std::vector<VisualTextObservation> lines = {observation("Phone:", {100, 300, 40, 12})};
    const std::vector<VisualFormField> fields = {field};
    // The estimate widens the text's bounds by 260 points on each side and 120 above and below, so
    // the right edge is 140 + 260 = 400 and the width 400 - 36 - 150 = 214.
    const auto calibrated = calibrateFields(fields, lines, {});
    // The page is taken as (-160, 180, 560, 252); the field reaches to 36 points before its edge.
    test::expectRectNear(calibrated[0].bounds, {150, 298, 214, 20});
}

} // namespace
} // namespace orvane
