#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VisualFieldsTestSupport.h"
#include "core/pdf/PdfContentPaths.h"
#include "core/pdf/PdfDocument.h"
#include "core/visualfields/VisualFormEngine.h"
#include "core/visualfields/detail/FieldGeometry.h"
#include "support/PdfFixtureBuilder.h"

namespace orvane {
namespace {

using namespace VisualFormEngine;
using test::letterPage;
using test::observation;
using test::PdfFixtureBuilder;

PdfContentPaths pathsOf(const std::string& operators)
{
    PdfFixtureBuilder builder;
    builder.page().content(operators);
    const auto document = PdfDocument::fromBytes(builder.build());
    return PdfContentPaths::read(document, 0);
}

TEST(VisualFormEngineVectors, LabelledLinesBecomeFields)
{
    const std::vector<VisualTextObservation> nameLabel = {observation("Name:", {72, 700, 38, 12})};
    struct Case {
        std::string_view name;
        std::string operators;
        std::vector<VisualTextObservation> text;
        std::vector<Rect> expected;
    };
    const std::vector<Case> cases = {
        {"a line beside a label", "120 700 m 400 700 l S", nameLabel, {{120, 700, 280, 14}}},
        {"drawn twice",
         "120 700 m 400 700 l S 120 700 m 400 700 l S",
         nameLabel,
         {{120, 700, 280, 14}}},
        {"line and box bottom",
         "120 700 m 400 700 l S 120 700 280 20 re S",
         nameLabel,
         {{120, 720, 280, 14}, {120, 700, 280, 14}}},
        {"23.9 points long", "120 700 m 143.9 700 l S", nameLabel, {}},
        {"24 points long widens to 48", "120 700 m 144 700 l S", nameLabel, {{120, 700, 48, 14}}},
        {"ends 0.8 apart in y", "120 700 m 400 700.8 l S", nameLabel, {{120, 700, 280, 14}}},
        {"ends 0.81 apart in y", "120 700 m 400 700.81 l S", nameLabel, {}},
        {"closed path draws back to its start",
         "400 700 m 120 700 l 120 690 l h S",
         nameLabel,
         {{120, 700, 280, 14}}},
        {"line before any move starts at the origin", "400 700 l S", nameLabel, {}},
        {"three crossing verticals are a table",
         "120 700 m 400 700 l S 150 690 m 150 720 l S 250 690 m 250 720 l S "
         "350 690 m 350 720 l S",
         nameLabel,
         {}},
        {"two crossing verticals are a box",
         "120 700 m 400 700 l S 120 690 m 120 720 l S 400 690 m 400 720 l S",
         nameLabel,
         {{120, 700, 280, 14}}},
        {"label too far to the left", "291 700 m 500 700 l S", nameLabel, {}},
        {"no label", "120 700 m 400 700 l S", {observation("Comments", {72, 700, 38, 12})}, {}},
        {"value already written",
         "120 700 m 400 700 l S",
         {observation("Name:", {72, 700, 38, 12}), observation("John Smith", {130, 702, 70, 12})},
         {}},
        {"check box", "120 700 10 10 re S", nameLabel, {}},
        {"inside the side margin",
         "2 700 m 30 700 l S",
         {observation("Name:", {0, 700, 1.5, 12})},
         {}},
        {"inside the top margin",
         "120 780 m 400 780 l S",
         {observation("Name:", {72, 780, 38, 12})},
         {}},
        {"the matrix in effect moves the line",
         "q 1 0 0 1 50 50 cm 70 650 m 350 650 l S Q",
         nameLabel,
         {{120, 700, 280, 14}}},
        {"scaled line",
         "q 2 0 0 2 0 0 cm 60 350 m 200 350 l S Q",
         nameLabel,
         {{120, 700, 280, 14}}},
        {"y flipped as cairo draws",
         "1 0 0 -1 0 792 cm 120 92 m 400 92 l S",
         nameLabel,
         {{120, 700, 280, 14}}},
        {"moved box",
         "1 0 0 1 100 200 cm 20 500 280 20 re S",
         nameLabel,
         {{120, 720, 280, 14}, {120, 700, 280, 14}}},
        {"box turned a quarter: its sides become the edges to write on",
         "0 1 -1 0 0 0 cm 700 -400 20 280 re S",
         nameLabel,
         {{120, 720, 280, 14}, {120, 700, 280, 14}}},
        {"a line at a slant is none",
         "0.8 0.6 -0.6 0.8 0 0 cm 120 700 m 400 700 l S",
         nameLabel,
         {}},
        {"the matrix restored before the line",
         "q 1 0 0 1 0 -300 cm Q 120 700 m 400 700 l S",
         nameLabel,
         {{120, 700, 280, 14}}},
        {"missing and non-numeric operands are ignored",
         "700 m 120 (x) m 400 700 l S 120 700 m 400 700 l S",
         nameLabel,
         {{120, 700, 280, 14}}},
        // A label just above the line.
        {"label 16 points above the line's left end",
         "120 700 m 400 700 l S",
         {observation("Name", {122, 716, 30, 8})},
         {{120, 700, 280, 14}}},
        {"more room gives a taller field, at most 22",
         "120 700 m 400 700 l S",
         {observation("Name", {122, 730, 30, 8})},
         {{120, 700, 280, 22}}},
        {"no room to write under the label",
         "120 700 m 400 700 l S",
         {observation("Name", {122, 705, 30, 8})},
         {}},
        {"too far above", "120 700 m 400 700 l S", {observation("Name", {122, 740, 30, 8})}, {}},
        {"above the middle of the line, not its start",
         "120 700 m 400 700 l S",
         {observation("Name", {250, 716, 30, 8})},
         {}},
        {"the next row's label under the line is no written value",
         "120 700 m 400 700 l S",
         {observation("Name", {122, 716, 30, 8}), observation("City", {122, 690, 30, 8})},
         {{120, 700, 280, 14}}},
        {"a box under its label: its bottom edge, not the top under the label",
         "120 700 280 20 re S",
         {observation("Name", {122, 724, 30, 8})},
         {{120, 700, 280, 22}}},
        {"text written on the line is a value",
         "120 700 m 400 700 l S",
         {observation("Name", {122, 716, 30, 8}), observation("Jane Doe", {200, 701, 60, 12})},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fields = VisualFormEngine::detail::detectVectorFields(pathsOf(c.operators),
                                                                         letterPage, 0, c.text);
        ASSERT_EQ(fields.size(), c.expected.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            test::expectRectNear(fields[i].bounds, c.expected[i]);
            EXPECT_EQ(fields[i].source, VisualFormFieldSource::pdfText);
            EXPECT_EQ(fields[i].label, "Name");
            EXPECT_EQ(fields[i].confidence, 0);
        }
    }
}

TEST(VisualFormEngineVectors, BrokenContentKeepsTheLinesBeforeIt)
{
    const std::vector<VisualTextObservation> text = {observation("Name:", {72, 700, 38, 12}),
                                                     observation("City:", {72, 500, 30, 12})};
    const auto paths = pathsOf("120 700 m 400 700 l S ) 110 500 m 400 500 l S");
    const auto fields = VisualFormEngine::detail::detectVectorFields(paths, letterPage, 0, text);
    ASSERT_FALSE(fields.empty());
    test::expectRectNear(fields[0].bounds, {120, 700, 280, 14});
}

TEST(VisualFormEngineVectors, LabelWithTheLowestGapAndOffsetWins)
{
    const Rect band{120, 700, 280, 14};
    const std::vector<VisualTextObservation> text = {
        observation("Address:", {20, 700, 50, 12}),
        observation("Name:", {72, 700, 38, 12}),
        observation("Phone:", {72, 740, 38, 12}),
    };
    const auto label = VisualFormEngine::detail::labelForVectorLine(band, text);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->label, "Name");
    EXPECT_EQ(label->observation, &text[1]);
}

} // namespace
} // namespace orvane
