/*
 * Builds one-page PDFs in memory from short content streams, reads their path operators back and
 * compares them with expected lists. The first two tests are tables whose rows go through pathsOf,
 * which builds and parses a new document each time. Operations are compared whole: operator,
 * operands and the matrix in force must agree. The other tests build documents directly, for
 * several streams, a missing page or a password.
 */
#include "core/pdf/PdfContentPaths.h"

#include "core/pdf/PdfDocument.h"
#include "support/PdfFixtureBuilder.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using B = test::PdfFixtureBuilder;
using Op = PdfPathOperator;
using Operands = std::vector<std::optional<double>>;

// The document is a temporary that is gone once this returns, so the result has to hold its
// operations itself.
PdfContentPaths pathsOf(const std::string& content)
{
    B b;
    b.page();
    b.content(content);
    return PdfContentPaths::read(PdfDocument::fromBytes(b.build()), 0);
}

TEST(PdfContentPaths, ReportsPathOperatorsWithTheirOperands)
{
    struct Case {
        std::string_view name;
        std::string content;
        std::vector<PdfPathOperation> operations;
        bool isComplete;
    };
    // Stands for an operand that is not a number and keeps its place among the others: before 3 l,
    // the name, the array and the dictionary count as one operand each, giving none, none, none,
    // 3.
    const auto none = std::nullopt;
    // The matrix that 1 0 0 1 50 50 cm leaves in force. Operands stay as written, 10 20 and not 60
    // 70; Q then drops the shift, so the rectangle after it expects the default matrix.
    const PdfMatrix shifted{1, 0, 0, 1, 50, 50};
    const std::vector<Case> cases = {
        {"line",
         "120 700 m 400 700 l S",
         {{Op::moveTo, {120, 700}}, {Op::lineTo, {400, 700}}, {Op::stroke, {}}},
         true},
        {"rectangle",
         "72 600 200 20 re f",
         {{Op::rectangle, {72, 600, 200, 20}}, {Op::fill, {}}},
         true},
        {"every operator",
         "1 2 m 3 4 l 1 2 3 4 5 6 c 1 2 3 4 v 1 2 3 4 y h S s f F f* B B* b b* n",
         {{Op::moveTo, {1, 2}},
          {Op::lineTo, {3, 4}},
          {Op::curveTo, {1, 2, 3, 4, 5, 6}},
          {Op::curveToReplicateStart, {1, 2, 3, 4}},
          {Op::curveToReplicateEnd, {1, 2, 3, 4}},
          {Op::closePath, {}},
          {Op::stroke, {}},
          {Op::closeAndStroke, {}},
          {Op::fill, {}},
          {Op::fillObsolete, {}},
          {Op::fillEvenOdd, {}},
          {Op::fillAndStroke, {}},
          {Op::fillAndStrokeEvenOdd, {}},
          {Op::closeFillAndStroke, {}},
          {Op::closeFillAndStrokeEvenOdd, {}},
          {Op::endPath, {}}},
         true},
        {"real numbers", "-.5 +3 4. 1.25 re", {{Op::rectangle, {-0.5, 3, 4, 1.25}}}, true},
        {"operands that are not numbers",
         "(x) 1 m /Name [1 2] << /A 1 >> 3 l",
         {{Op::moveTo, {none, 1}}, {Op::lineTo, {none, none, none, 3}}},
         true},
        {"too few and too many operands",
         "5 m 1 2 3 l",
         {{Op::moveTo, {5}}, {Op::lineTo, {1, 2, 3}}},
         true},
        {"other operators consume their operands; the matrix goes with each operator",
         "q 1 0 0 1 50 50 cm 10 20 m 0 0 1 rg 1 w 30 20 l S Q 0 0 10 10 re W n",
         {{Op::moveTo, {10, 20}, shifted},
          {Op::lineTo, {30, 20}, shifted},
          {Op::stroke, {}, shifted},
          {Op::rectangle, {0, 0, 10, 10}},
          {Op::endPath, {}}},
         true},
        {"text, strings, comments and marked content",
         "BT /F1 12 Tf 72 700 Td (10 10 m) Tj ET % 9 9 m\n/P << /MCID 0 >> BDC 1 1 m EMC",
         {{Op::moveTo, {1, 1}}},
         true},
        {"inline image",
         "BI /W 2 /H 1 /CS /G /BPC 8 ID \x01\xfe EI 5 5 m",
         {{Op::moveTo, {5, 5}}},
         true},
        {"unbalanced ) keeps earlier paths",
         "10 10 m 20 20 l S ) 30 30 m 40 40 l S",
         {{Op::moveTo, {10, 10}}, {Op::lineTo, {20, 20}}, {Op::stroke, {}}},
         false},
        {"unbalanced ] keeps earlier paths",
         "0 0 5 5 re f ] 1 1 m",
         {{Op::rectangle, {0, 0, 5, 5}}, {Op::fill, {}}},
         false},
        {"empty", "", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto paths = pathsOf(c.content);
        EXPECT_EQ(paths.operations, c.operations);
        // An unbalanced delimiter ends the reading without an exception: what came before is kept
        // and isComplete turns false. In the ) case three operations survive and 30 30 m is not
        // reported.
        EXPECT_EQ(paths.isComplete, c.isComplete);
    }
}

TEST(PdfContentPaths, TracksTheTransformationMatrixThroughSavesAndRestores)
{
    struct Case {
        std::string_view name;
        std::string content;
        PdfMatrix expected; // of the one "m"
    };
    // A new cm applies before the matrix already in force. In the second case the point 1 1 is
    // scaled to 2 2, then moved to 12 22; the other order would give a shift of 20 40 instead of
    // 10 20.
    const std::vector<Case> cases = {
        {"none", "1 1 m", {}},
        {"scale then move: the later cm applies first",
         "1 0 0 1 10 20 cm 2 0 0 2 0 0 cm 1 1 m",
         {2, 0, 0, 2, 10, 20}},
        {"y flipped as cairo pages start", "1 0 0 -1 0 792 cm 1 1 m", {1, 0, 0, -1, 0, 792}},
        {"restored by Q", "q 2 0 0 2 0 0 cm Q 1 1 m", {}},
        {"nested", "q 1 0 0 1 5 5 cm q 2 0 0 2 0 0 cm Q 1 1 m Q", {1, 0, 0, 1, 5, 5}},
        {"a Q without q changes nothing", "1 0 0 1 5 5 cm Q Q 1 1 m", {1, 0, 0, 1, 5, 5}},
        {"a cm without six numbers is ignored", "1 0 0 1 5 cm 1 0 0 (x) 1 1 cm 1 1 m", {}},
        {"saves deeper than the limit still pair with their restores",
         [] {
             std::string s;
             for (int i = 0; i < 300; ++i) {
                 s += "q ";
             }
             s += "1 0 0 1 7 7 cm ";
             for (int i = 0; i < 300; ++i) {
                 s += "Q ";
             }
             return s + "1 1 m";
         }(),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto paths = pathsOf(c.content);
        ASSERT_EQ(paths.operations.size(), 1u);
        EXPECT_EQ(paths.operations[0].matrix, c.expected);
    }
}

// The first stream ends after two operands and the second begins with their operator, so operands
// must survive the boundary between streams.
TEST(PdfContentPaths, JoinsContentStreamsInOrder)
{
    B b;
    b.page();
    b.content("10 10");
    b.nextContentStream();
    b.content("m 20 20 l");
    b.nextContentStream();
    b.line(1, 2, 3, 4);
    const auto paths = PdfContentPaths::read(PdfDocument::fromBytes(b.build()), 0);
    const std::vector<PdfPathOperation> expected = {{Op::moveTo, {10, 10}},
                                                    {Op::lineTo, {20, 20}},
                                                    {Op::moveTo, {1, 2}},
                                                    {Op::lineTo, {3, 4}},
                                                    {Op::stroke, {}}};
    EXPECT_EQ(paths.operations, expected);
    EXPECT_TRUE(paths.isComplete);
}

TEST(PdfContentPaths, MissingPagesAndLockedDocumentsGiveNothing)
{
    B b;
    b.page();
    b.line(1, 2, 3, 4);
    const auto document = PdfDocument::fromBytes(b.build());
    // Page indices start at 0, so 1 is past the end of this one-page document; the result is a
    // default-constructed one, not an exception.
    EXPECT_EQ(PdfContentPaths::read(document, 1), PdfContentPaths{});
    // The same builder is built again, now with a password. Nothing unlocks the document, so the
    // result is the default one too.
    EXPECT_EQ(
        PdfContentPaths::read(PdfDocument::fromBytes(b.encryptWithUserPassword("u").build()), 0),
        PdfContentPaths{});
    EXPECT_EQ(token(Op::fillAndStrokeEvenOdd), "B*");
    EXPECT_EQ(token(Op::rectangle), "re");
}

} // namespace
} // namespace orvane
