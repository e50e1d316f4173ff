#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "VisualFieldsTestSupport.h"
#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfImagePage.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "core/visualfields/VisualFormEngine.h"
#include "core/visualfields/VisualPhotoFormEngine.h"
#include "core/visualfields/VisualTextRecognizer.h"
#include "core/visualfields/detail/FieldGeometry.h"
#include "support/PagePhoto.h"
#include "support/PdfFixtureBuilder.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

using test::PdfFixtureBuilder;

// Answers every page with the same lines, given in display points (top-left origin).
class FakeRecognizer final : public VisualTextRecognizer {
  public:
    std::map<VisualRecognitionAttempt, std::vector<VisualRecognizedLine>> lines;
    std::set<VisualRecognitionAttempt> failing;
    std::vector<VisualRecognitionAttempt> calls;
    std::vector<double> scales;

    std::vector<VisualRecognizedLine> recognize(const PdfRasterImage& image,
                                                VisualRecognitionAttempt attempt) override
    {
        calls.push_back(attempt);
        scales.push_back(image.scale);
        if (failing.count(attempt) != 0) {
            throw Error("Test", 1, "The recogniser failed.");
        }
        std::vector<VisualRecognizedLine> found = lines[attempt];
        for (auto& line : found) {
            const Rect& r = line.pixelBounds;
            line.pixelBounds = {r.x * image.scale, r.y * image.scale, r.width * image.scale,
                                r.height * image.scale};
        }
        return found;
    }
};

// "Name:" in 12-point Helvetica stretched to run from x 72 to 110, as in a form whose blank
// starts 10 points after its label.
constexpr std::string_view nameLabel = "BT /F1 12 Tf 107.53 Tz 72 700 Td (Name:) Tj ET\n";

PdfDocument namePage(std::size_t pageCount = 1)
{
    PdfFixtureBuilder builder;
    for (std::size_t i = 0; i < pageCount; ++i) {
        builder.page().content(std::string(nameLabel)).line(120, 700, 400, 700);
    }
    return PdfDocument::fromBytes(builder.build());
}

TEST(VisualFormEngineDetection, AnAmountColumnGivesItsBoxesAndNothingOverTheLeaders)
{
    // An income line: its text and leaders run to a line number, then the amount box at the
    // right edge; the amount is the box, and the label names no second field of its own.
    PdfFixtureBuilder b;
    b.page()
        .text(72, 500, "Total amount . . . . . . . . . . . . . . . . . . 9", 9)
        .rectangle(468, 496, 108, 14)
        .text(72, 470, "Amount you owe . . . . . . . . . . . . . . . . . 10", 9)
        .rectangle(468, 466, 108, 14);
    const auto result =
        VisualFormEngine::detectFields(PdfDocument::fromBytes(b.build()), 8, nullptr);
    ASSERT_EQ(result.fields.size(), 2u);
    EXPECT_EQ(result.fields[0].label, "Total amount");
    test::expectRectNear(result.fields[0].bounds, {468, 496, 108, 14});
    EXPECT_EQ(result.fields[1].label, "Amount you owe");
    test::expectRectNear(result.fields[1].bounds, {468, 466, 108, 14});
}

TEST(VisualFormEngineDetection, ALabelWhoseLineNumberStandsBeforeABoxNamesNoGuessOfItsOwn)
{
    // An income line without leaders: the label, a gap, the line number, the amount box. The
    // label's guessed blank would stop at the line number, just short of the box it names. A
    // box farther off, named by its own text, leaves the label its blank.
    struct Case {
        std::string_view name;
        std::string label;
        std::string beforeBox;
        std::vector<Rect> expected;
    };
    const std::vector<Case> cases = {
        {"line number before the box",
         "Total amount from Form(s) W-2, box 1",
         "1a",
         {{504, 496, 72, 12}}},
        {"the box's own name before it",
         "Employer name",
         "Code number",
         {{145, 494, 260, 20}, {504, 496, 72, 12}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfFixtureBuilder b;
        b.page()
            .text(72, 499, c.label, 9)
            .text(504 - 6 - 5.0 * static_cast<double>(c.beforeBox.size()), 499, c.beforeBox, 9)
            .rectangle(504, 496, 72, 12);
        const auto result =
            VisualFormEngine::detectFields(PdfDocument::fromBytes(b.build()), 8, nullptr);
        ASSERT_EQ(result.fields.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            test::expectRectNear(result.fields[i].bounds, c.expected[i], 2);
        }
    }
}

TEST(VisualFormEngineDetection, ANameCarriedOnFromTheLineAboveIsNamedWhereItStarts)
{
    // A blank's name that wraps: the line nearest the blank is the sentence's tail. The name is
    // where the sentence starts; a tail under a line that names nothing keeps its own words.
    struct Case {
        std::string_view name;
        std::string firstLine;
        std::string label;
    };
    const std::vector<Case> cases = {
        {"the first line names the blank",
         "1 Name of entity/individual. An entry is required. (For a sole proprietor or",
         "1 Name of entity/individual"},
        {"the first line is a heading", "SECTION 3: REQUEST", "owner's name on line 2.)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool box : {false, true}) {
            SCOPED_TRACE(box ? "box" : "line");
            PdfFixtureBuilder b;
            auto& page = b.page();
            page.text(52, 687, c.firstLine, 7).text(52, 676, "owner's name on line 2.)", 7);
            if (box) {
                page.rectangle(50, 656, 500, 16);
            } else {
                page.line(50, 660, 550, 660);
            }
            const auto result =
                VisualFormEngine::detectFields(PdfDocument::fromBytes(b.build()), 8, nullptr);
            ASSERT_EQ(result.fields.size(), 1u);
            EXPECT_EQ(result.fields[0].label, c.label);
        }
    }
}

TEST(VisualFormEngineDetection, ABoxBesideASentencesTailIsNamedByTheNameAboveIt)
{
    // Comb cells whose name stands over them, beside an instruction paragraph that wraps: the
    // paragraph's next line on the cells' row is the tail of its sentence, not their name.
    struct Case {
        std::string_view name;
        std::string besideLine;
        std::string label;
    };
    const std::vector<Case> cases = {
        {"a sentence's tail beside", "backup withholding. For individuals, this is",
         "Social security number"},
        {"a name of its own beside", "Requester's taxpayer identification number",
         "Requester's taxpayer identification number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfFixtureBuilder b;
        b.page()
            .text(40, 412, "Enter your TIN in the appropriate box. It must match line 1 to avoid",
                  7)
            .text(40, 402, c.besideLine, 7)
            .text(420, 422, "Social security number", 7)
            .rectangle(418, 396, 14, 20)
            .rectangle(432, 396, 14, 20)
            .rectangle(446, 396, 14, 20);
        const auto result =
            VisualFormEngine::detectFields(PdfDocument::fromBytes(b.build()), 8, nullptr);
        const auto comb =
            std::find_if(result.fields.begin(), result.fields.end(), [](const VisualFormField& f) {
                return VisualFormEngine::detail::overlapRatio(f.bounds, {418, 396, 42, 20}) > 0.9;
            });
        ASSERT_NE(comb, result.fields.end());
        EXPECT_EQ(comb->label, c.label);
    }
}

TEST(VisualFormEngineDetection, StackedBoxesGiveOneFieldEachAndNoneOnTheirEdges)
{
    // Name boxes one under another with a small gap, each named on its left, the lower one by a
    // two-line name: the boxes are the blanks, not the rules of their edges, and the name's
    // other line guesses no second blank over them.
    PdfFixtureBuilder b;
    b.page()
        .text(40, 382, "Family Name", 9)
        .rectangle(120, 378, 174, 18)
        .text(40, 366, "Given Name", 9)
        .text(40, 357, "(First Name)", 9)
        .rectangle(120, 354, 174, 18);
    const auto result =
        VisualFormEngine::detectFields(PdfDocument::fromBytes(b.build()), 8, nullptr);
    ASSERT_EQ(result.fields.size(), 2u);
    EXPECT_EQ(result.fields[0].label, "Family Name");
    test::expectRectNear(result.fields[0].bounds, {120, 378, 174, 18});
    test::expectRectNear(result.fields[1].bounds, {120, 354, 174, 18});
}

TEST(VisualFormEngineDetection, AFreeTextAreaGivesOneFieldAndNoGuessBesideItsName)
{
    // A remarks box under its name, beside a small form: the whole box is the blank, and its
    // name guesses no second one on its right.
    PdfFixtureBuilder b;
    b.page()
        .text(72, 600, "Name", 9)
        .rectangle(120, 596, 300, 18)
        .text(72, 552, "Additional Information", 9)
        .rectangle(72, 400, 450, 148);
    const auto result =
        VisualFormEngine::detectFields(PdfDocument::fromBytes(b.build()), 8, nullptr);
    ASSERT_EQ(result.fields.size(), 2u);
    EXPECT_EQ(result.fields[1].label, "Additional Information");
    test::expectRectNear(result.fields[1].bounds, {72, 400, 450, 148}, 1);
}

TEST(VisualFormEngineDetection, LabelledLineGivesOneVectorField)
{
    const auto result = VisualFormEngine::detectFields(namePage(), 8, nullptr);
    ASSERT_EQ(result.fields.size(), 1u);
    const auto& field = result.fields[0];
    EXPECT_EQ(field.source, VisualFormFieldSource::pdfText);
    EXPECT_EQ(field.label, "Name");
    test::expectRectNear(field.bounds, {120, 700, 280, 14});
    EXPECT_GE(field.confidence, 0.85);
    EXPECT_FALSE(field.isConfirmed);
    ASSERT_EQ(result.observations.size(), 1u);
    EXPECT_EQ(result.observations[0].text, "Name:");
    EXPECT_NEAR(result.observations[0].bounds.maxX(), 110, 0.01);
    EXPECT_EQ(result.observations[0].confidence, 0.75);
    EXPECT_EQ(result.observations[0].id.size(), 36u);
}

TEST(VisualFormEngineDetection, BoxUnderItsLabelGivesOneFieldInTheBox)
{
    // A cairo-drawn page: y flipped, so the box is read in page space only through the matrix.
    PdfFixtureBuilder builder;
    builder.page()
        .text(122, 726, "Owner name", 9)
        .content("q 1 0 0 -1 0 792 cm 120 72 280 20 re S Q");
    const auto result =
        VisualFormEngine::detectFields(PdfDocument::fromBytes(builder.build()), 8, nullptr);
    ASSERT_EQ(result.fields.size(), 1u) << "no second field beside the label, over the box";
    EXPECT_EQ(result.fields[0].source, VisualFormFieldSource::pdfText);
    EXPECT_EQ(result.fields[0].label, "Owner name");
    EXPECT_GE(VisualFormEngine::detail::overlapRatio(result.fields[0].bounds, {120, 700, 280, 20}),
              0.9);
}

TEST(VisualFormEngineDetection, ANarrowCellGetsAFieldOnlyWithALabelThatNamesIt)
{
    struct Case {
        std::string_view name;
        std::string content;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {"narrow cells along the margin, nothing beside them",
         "20 600 24 20 re S 20 560 30 20 re S 20 520 37 20 re S",
         {}},
        {"a cell as wide as a written line keeps its field",
         "300 400 200 20 re S",
         {"Visual Field"}},
        {"a cell named on its left",
         "BT /F1 10 Tf 72 606 Td (Account number) Tj ET\n"
         "170 600 200 20 re S",
         {"Account number"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfFixtureBuilder builder;
        builder.page().content(c.content);
        const auto result =
            VisualFormEngine::detectFields(PdfDocument::fromBytes(builder.build()), 8, nullptr);
        std::vector<std::string> labels;
        for (const auto& f : result.fields) {
            labels.push_back(f.label);
        }
        EXPECT_EQ(labels, c.labels);
    }
}

TEST(VisualFormEngineDetection, ReadsOnlyThePagesWithinTheLimit)
{
    const auto document = namePage(20);
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    const auto result = VisualFormEngine::detectFields(
        document, 8, nullptr, {},
        [&](std::int64_t done, std::int64_t total) { progress.emplace_back(done, total); });
    ASSERT_EQ(result.observations.size(), 8u);
    ASSERT_EQ(result.fields.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(result.observations[i].pageIndex, static_cast<std::int64_t>(i));
        EXPECT_EQ(result.fields[i].pageIndex, static_cast<std::int64_t>(i));
    }
    ASSERT_EQ(progress.size(), 8u);
    using Step = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(progress.front(), Step(1, 8));
    EXPECT_EQ(progress.back(), Step(8, 8));

    for (const std::int64_t limit : {0, -1}) {
        const auto none = VisualFormEngine::detectFields(document, limit, nullptr);
        EXPECT_TRUE(none.fields.empty());
        EXPECT_TRUE(none.observations.empty());
    }
}

TEST(VisualFormEngineDetection, CancelStopsBeforeTheNextPageAndKeepsWhatWasRead)
{
    const auto document = namePage(5);
    std::int64_t pagesDone = 0;
    const auto result = VisualFormEngine::detectFields(
        document, 8, nullptr, [&] { return pagesDone == 2; },
        [&](std::int64_t done, std::int64_t) { pagesDone = done; });
    EXPECT_EQ(pagesDone, 2);
    ASSERT_EQ(result.fields.size(), 2u);
    EXPECT_EQ(result.fields[1].pageIndex, 1);
}

TEST(VisualFormEngineDetection, RunsOnSeveralThreadsOverTheirOwnCopies)
{
    const auto document = namePage(3);
    const auto expected = VisualFormEngine::detectFields(document, 8, nullptr).fields;
    std::vector<PdfDocument> copies;
    for (int i = 0; i < 4; ++i) {
        copies.push_back(document.copy());
    }
    std::vector<std::vector<VisualFormField>> results(copies.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        threads.emplace_back([&, i] {
            FakeRecognizer recognizer;
            results[i] = VisualFormEngine::detectFields(copies[i], 8, &recognizer).fields;
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& result : results) {
        EXPECT_EQ(result, expected);
    }
}

TEST(VisualFormEngineDetection, BrokenContentKeepsEarlierLinesAndThrowsNothing)
{
    PdfFixtureBuilder builder;
    builder.page()
        .content(std::string(nameLabel))
        .line(120, 700, 400, 700)
        .content(") 72 500 m 300 500 l S");
    const auto document = PdfDocument::fromBytes(builder.build());
    const auto result = VisualFormEngine::detectFields(document, 8, nullptr);
    ASSERT_FALSE(result.fields.empty());
    EXPECT_EQ(result.fields[0].source, VisualFormFieldSource::pdfText);
    test::expectRectNear(result.fields[0].bounds, {120, 700, 280, 14});
}

// The page's own text is read where it has one; a page without text is recognised once, with
// one fallback over its inked part when the first pass reads nothing; a blank page costs none.
TEST(VisualFormEngineDetection, RecognitionReadsPagesWithoutTextOnceAndFallsBackOnce)
{
    using Attempt = VisualRecognitionAttempt;
    const VisualRecognizedLine name{"Name:", {72, 80, 38, 12}, 0.93};
    PdfFixtureBuilder withText;
    withText.page().content(std::string(nameLabel)).line(120, 700, 400, 700);
    // A black mark where the name would be printed, and the line: ink, but no text.
    PdfFixtureBuilder scanned;
    scanned.page().content("q 0 g 72 700 38 12 re f Q").line(120, 700, 400, 700);
    PdfFixtureBuilder blank;
    blank.page();
    // A picture of printed matter with a few words of text on it, as a stamped scan has.
    PdfFixtureBuilder stamped;
    stamped.page().content("q 0 g 72 200 400 300 re f Q").text(72, 700, "Scan 01");
    struct Case {
        std::string_view name;
        const PdfFixtureBuilder* page;
        std::set<Attempt> failing;
        std::map<Attempt, std::vector<VisualRecognizedLine>> lines;
        std::vector<Attempt> calls;
        std::vector<std::string> texts;
        double confidence;
    };
    const std::vector<Case> cases = {
        {"a text layer is read, never recognised",
         &withText,
         {},
         {{Attempt::primary, {{"Narne", {72, 80, 38, 12}, 0.5}}}},
         {},
         {"Name:"},
         0.75},
        {"a blank page costs no recognition", &blank, {}, {{Attempt::primary, {name}}}, {}, {}, 0},
        {"the first pass reads the page",
         &scanned,
         {},
         {{Attempt::primary, {name}}},
         {Attempt::primary},
         {"Name:"},
         0.93},
        {"the first pass reads nothing: one fallback",
         &scanned,
         {},
         {{Attempt::fallbackAccurate, {name}}},
         {Attempt::primary, Attempt::fallbackAccurate},
         {"Name:"},
         0.93},
        {"the first pass fails: one fallback",
         &scanned,
         {Attempt::primary},
         {{Attempt::fallbackAccurate, {name}}},
         {Attempt::primary, Attempt::fallbackAccurate},
         {"Name:"},
         0.93},
        {"a stamped scan: the picture is recognised, the stamp's words kept",
         &stamped,
         {},
         {{Attempt::primary,
           {{"Scan 0l", {72, 80, 40, 12}, 0.6}, {"Name:", {300, 80, 38, 12}, 0.93}}}},
         {Attempt::primary},
         {"Name:", "Scan 01"},
         -1},
        {"both fail: nothing",
         &scanned,
         {Attempt::primary, Attempt::fallbackAccurate},
         {},
         {Attempt::primary, Attempt::fallbackAccurate},
         {},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = PdfDocument::fromBytes(c.page->build());
        FakeRecognizer recognizer;
        recognizer.failing = c.failing;
        recognizer.lines = c.lines;
        const auto result = VisualFormEngine::detectFields(document, 8, &recognizer);
        EXPECT_EQ(recognizer.calls, c.calls);
        std::vector<std::string> texts;
        for (const auto& o : result.observations) {
            texts.push_back(o.text);
            if (c.confidence >= 0) {
                EXPECT_EQ(o.confidence, c.confidence);
            }
        }
        EXPECT_EQ(texts, c.texts);
    }
}

// The fallback reads only the inked part of the page; what it finds is placed on the page.
TEST(VisualFormEngineDetection, TheFallbackPlacesWhatItReadsOnThePage)
{
    PdfFixtureBuilder builder;
    builder.page().content("q 0 g 300 500 60 12 re f Q");
    const auto document = PdfDocument::fromBytes(builder.build());
    // Reads the ink of the image it is given as one line.
    class InkReader final : public VisualTextRecognizer {
      public:
        std::vector<int> widths;
        std::vector<VisualRecognizedLine> recognize(const PdfRasterImage& image,
                                                    VisualRecognitionAttempt attempt) override
        {
            widths.push_back(image.width);
            if (attempt == VisualRecognitionAttempt::primary) {
                return {};
            }
            int x0 = image.width, y0 = image.height, x1 = 0, y1 = 0;
            for (int y = 0; y < image.height; ++y) {
                for (int x = 0; x < image.width; ++x) {
                    if (image.pixels[static_cast<std::size_t>(y * image.bytesPerRow + x)] < 128) {
                        x0 = std::min(x0, x);
                        y0 = std::min(y0, y);
                        x1 = std::max(x1, x + 1);
                        y1 = std::max(y1, y + 1);
                    }
                }
            }
            return {{"Amount", {double(x0), double(y0), double(x1 - x0), double(y1 - y0)}, 0.9}};
        }
    } reader;
    const auto result = VisualFormEngine::detectFields(document, 8, &reader);
    ASSERT_EQ(reader.widths.size(), 2u);
    EXPECT_LT(reader.widths[1], reader.widths[0] / 4);
    ASSERT_EQ(result.observations.size(), 1u);
    test::expectRectNear(result.observations[0].bounds, {300, 500, 60, 12}, 0.5);
}

TEST(VisualFormEngineDetection, RecognisedTextIsPlacedInPageSpace)
{
    // The media box starts at (100, 100); the line is drawn in the same space.
    PdfFixtureBuilder builder;
    builder.page({.mediaBox = PdfFixtureBuilder::Rect{100, 100, 712, 892}})
        .line(220, 800, 500, 800);
    const auto document = PdfDocument::fromBytes(builder.build());
    FakeRecognizer recognizer;
    recognizer.lines[VisualRecognitionAttempt::primary] = {{"Name:", {72, 80, 38, 12}, 0.9}};

    const auto result = VisualFormEngine::detectFields(document, 8, &recognizer);
    ASSERT_EQ(result.observations.size(), 1u);
    test::expectRectNear(result.observations[0].bounds, {172, 800, 38, 12}, 1e-6);
    ASSERT_EQ(result.fields.size(), 1u);
    EXPECT_EQ(result.fields[0].source, VisualFormFieldSource::pdfText);
    test::expectRectNear(result.fields[0].bounds, {220, 800, 280, 14});
}

TEST(VisualFormEngineDetection, PaintedBoxesAndRowsAreNoBlanks)
{
    // An amount column whose first cell and first row are shaded (nothing to enter there) and
    // whose second cell is paper, as in a tax form; a heading's dark tab beside its title.
    PdfFixtureBuilder builder;
    builder.page().content("q 0.8 g 400 600 100 18 re f Q 400 600 100 18 re S "
                           "q 0.8 g 120 520 200 14 re f Q 120 520 m 320 520 l S "
                           "400 560 100 18 re S 120 480 m 320 480 l S "
                           "q 0 g 36 420 40 14 re f Q");
    const auto document = PdfDocument::fromBytes(builder.build());
    FakeRecognizer recognizer;
    // Display points: y runs down from the page's top (792).
    recognizer.lines[VisualRecognitionAttempt::primary] = {
        {"Amount withheld", {300, 792 - 612, 80, 9}, 0.9},
        {"Total amount", {300, 792 - 572, 70, 9}, 0.9},
        {"Account name", {40, 792 - 524, 70, 9}, 0.9},
        {"Account number", {40, 792 - 484, 76, 9}, 0.9},
    };
    const auto result = VisualFormEngine::detectFields(document, 8, &recognizer);
    ASSERT_EQ(result.fields.size(), 2u);
    EXPECT_EQ(result.fields[0].label, "Total amount");
    test::expectRectNear(result.fields[0].bounds, {400, 560, 100, 18});
    EXPECT_EQ(result.fields[1].label, "Account number");
    EXPECT_NEAR(result.fields[1].bounds.minY(), 480, 0.01);
}

TEST(VisualFormEngineDetection, HugePageIsRecognisedAtALowerScale)
{
    PdfFixtureBuilder builder;
    builder.page({.mediaBox = PdfFixtureBuilder::Rect{0, 0, 3000, 3000}})
        .content("q 0 g 72 2880 120 40 re f Q");
    const auto document = PdfDocument::fromBytes(builder.build());
    FakeRecognizer recognizer;
    recognizer.lines[VisualRecognitionAttempt::primary] = {{"Name:", {72, 80, 38, 12}, 0.9}};

    const auto result = VisualFormEngine::detectFields(document, 8, &recognizer);
    ASSERT_EQ(recognizer.scales.size(), 1u);
    EXPECT_LT(recognizer.scales[0], 1.5);
    ASSERT_EQ(result.observations.size(), 1u);
    test::expectRectNear(result.observations[0].bounds, {72, 2908, 38, 12}, 1e-6);
}

TEST(VisualFormEngineDetection, PageBoundsAreTheMediaBoxes)
{
    PdfFixtureBuilder builder;
    builder.page().page({.mediaBox = PdfFixtureBuilder::Rect{100, 100, 712, 892}});
    const auto bounds =
        VisualFormEngine::pageBoundsByIndex(PdfDocument::fromBytes(builder.build()));
    ASSERT_EQ(bounds.size(), 2u);
    EXPECT_EQ(bounds.at(0), test::letterPage);
    EXPECT_EQ(bounds.at(1), (Rect{100, 100, 612, 792}));
}

TEST(VisualFormEngineDetection, ScannedPageWithoutLinesGivesLabelFields)
{
    // White, with the ink of a word near its top left: a blank scan is not recognised at all.
    std::string gray(100 * 100, '\xff');
    for (int y = 10; y < 12; ++y) {
        std::fill_n(gray.begin() + y * 100 + 12, 6, '\0');
    }
    PdfImagePixels pixels{100, 100, 1, gray};
    const auto document = PdfDocument::fromBytes(PdfImagePage::fromPixels(pixels, 612, 792));
    FakeRecognizer recognizer;
    recognizer.lines[VisualRecognitionAttempt::primary] = {
        {"Name:", {72, 80, 38, 12}, 0.9},
        {"Date of birth:", {72, 180, 80, 12}, 0.9},
        {"Thank you", {72, 280, 60, 12}, 0.9},
    };
    const auto result = VisualFormEngine::detectFields(document, 8, &recognizer);
    EXPECT_EQ(result.observations.size(), 3u);
    ASSERT_EQ(result.fields.size(), 2u);
    for (const auto& field : result.fields) {
        EXPECT_EQ(field.source, VisualFormFieldSource::ocr);
        EXPECT_GE(field.confidence, 0.85);
    }
    EXPECT_EQ(result.fields[0].label, "Name");
    EXPECT_EQ(result.fields[1].label, "Date of birth");
}

// A photo has no drawn lines, only the printed ones in its image: boxes whose names stand inside
// their tops (the blank is the room under the name) and a named line, photographed turned,
// grained and lit unevenly as a phone takes paper.
TEST(VisualFormEngineDetection, APhotoGivesTheBlanksItsPrintedRulesDraw)
{
    PdfFixtureBuilder builder;
    builder.page()
        .rectangle(72, 600, 220, 30)
        .text(75, 621, "First name", 7)
        .rectangle(292, 600, 220, 30)
        .text(295, 621, "Last name", 7)
        .text(72, 520, "Signature", 10)
        .line(130, 520, 400, 520);
    const auto form = PdfDocument::fromBytes(builder.build());
    struct Label {
        std::string text;
        Rect bounds;
    };
    const std::vector<Label> labels{{"First name", {75, 620, 33, 7}},
                                    {"Last name", {295, 620, 32, 7}},
                                    {"Signature", {72, 519, 45, 10}}};
    struct Blank {
        std::string label;
        Rect bounds;
    };
    const std::vector<Blank> blanks{{"First name", {72, 600, 220, 18}},
                                    {"Last name", {292, 600, 220, 18}},
                                    {"Signature", {130, 520, 270, 14}}};
    // A sheet held at an angle over a table is drawn out to its rectangle when it opens, so its
    // blanks lie where the page puts them.
    struct Case {
        double dpi;
        double degrees;
        int shade;
        double keystone = 0;
        double groundMargin = 0;
    };
    const test::TempDir dir;
    for (const Case& c : {Case{200, 0, 0}, Case{150, 2.5, 0}, Case{200, -3, 70},
                          Case{200, 0, 0, 0.08, 0.06}, Case{150, 2, 30, 0.05, 0.05}}) {
        SCOPED_TRACE(std::to_string(c.dpi) + " dpi, " + std::to_string(c.degrees) + " degrees, " +
                     std::to_string(c.keystone) + " keystone");
        const auto photo = test::photographPage(form, 0,
                                                {.dpi = c.dpi,
                                                 .degrees = c.degrees,
                                                 .shade = c.shade,
                                                 .keystone = c.keystone,
                                                 .groundMargin = c.groundMargin});
        ASSERT_TRUE(photo);
        const auto canvas = VisualPhotoFormEngine::loadPhoto(dir.write("form.jpg", photo->jpeg));
        const bool onGround = c.groundMargin > 0;
        const auto onCanvas = [&](const Rect& pageRect) {
            return onGround ? photo->onSheetCanvas(pageRect, canvas.pageBounds)
                            : photo->onCanvas(pageRect);
        };
        FakeRecognizer recognizer;
        for (const auto& label : labels) {
            const Rect up = onCanvas(label.bounds);
            recognizer.lines[VisualRecognitionAttempt::primary].push_back(
                {label.text,
                 {up.x, canvas.pageBounds.height - up.y - up.height, up.width, up.height},
                 0.9});
        }
        const auto result = VisualFormEngine::detectFields(canvas.document, 1, &recognizer);
        for (const auto& blank : blanks) {
            SCOPED_TRACE(blank.label);
            const Rect expected = onCanvas(blank.bounds);
            const auto area = VisualFormEngine::detail::area;
            const auto found = std::find_if(
                result.fields.begin(), result.fields.end(), [&](const VisualFormField& field) {
                    const auto common =
                        VisualFormEngine::detail::intersection(field.bounds, expected);
                    const double shared = common ? area(*common) : 0;
                    // The blank turned with the page is held by the rectangle around it, as the
                    // real-form bench holds it, and matched as there.
                    return field.label == blank.label &&
                           VisualFormEngine::detail::containsPoint(
                               expected, VisualFormEngine::detail::midX(field.bounds),
                               VisualFormEngine::detail::midY(field.bounds)) &&
                           shared / (area(field.bounds) + area(expected) - shared) >= 0.3;
                });
            ASSERT_NE(found, result.fields.end());
            EXPECT_EQ(found->source, VisualFormFieldSource::ocr);
        }
        for (const auto& field : result.fields) {
            for (const auto& label : labels) {
                if (field.label == label.text) {
                    EXPECT_FALSE(VisualFormEngine::detail::intersects(
                        VisualFormEngine::detail::insetBy(field.bounds, 1, 1),
                        onCanvas(label.bounds)))
                        << field.label;
                }
            }
        }
    }
}

// No drawn blank overlaps the text of its own name: a name on the left that runs past the start
// of a short line at the margin, a name closer over its line than the field is high, and a name
// over a line's left end on a photo turned the way that lifts the field's corner into it. Each
// blank is kept, clear of its name.
TEST(VisualFormEngineDetection, NoDrawnBlankOverlapsTheTextOfItsOwnName)
{
    struct Case {
        std::string_view name;
        void (*draw)(PdfFixtureBuilder&);
        std::string label;
        Rect labelBounds; // for the photo's recogniser
        double degrees;   // a photo when not 0
    };
    const std::vector<Case> cases = {
        {"name running into a short line at the margin",
         [](PdfFixtureBuilder& b) {
             b.page().text(458, 591, "Exempt payee code (if any)", 7).line(543, 588, 576, 588);
         },
         "Exempt payee code (if any)",
         {},
         0},
        {"name 12 points over its line",
         [](PdfFixtureBuilder& b) {
             b.page().text(65, 533.7, "Amount you want withheld", 8).line(36, 520, 576, 520);
         },
         "Amount you want withheld",
         {},
         0},
        {"photo turned with the name over the line's left end",
         [](PdfFixtureBuilder& b) {
             b.page()
                 .line(72, 546, 480, 546)
                 .text(75, 537, "Address (number, street)", 7)
                 .line(72, 520, 480, 520);
         },
         "Address (number, street)",
         {75, 536, 80, 7},
         -3},
    };
    const test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfFixtureBuilder builder;
        c.draw(builder);
        const auto form = PdfDocument::fromBytes(builder.build());
        VisualFieldDetectionResult result;
        if (c.degrees == 0) {
            result = VisualFormEngine::detectFields(form, 1, nullptr);
        } else {
            const auto photo = test::photographPage(form, 0, {.degrees = c.degrees});
            ASSERT_TRUE(photo);
            FakeRecognizer recognizer;
            recognizer.lines[VisualRecognitionAttempt::primary].push_back(
                {c.label, photo->onCanvasDisplay(c.labelBounds), 0.9});
            const auto canvas =
                VisualPhotoFormEngine::loadPhoto(dir.write("form.jpg", photo->jpeg));
            result = VisualFormEngine::detectFields(canvas.document, 1, &recognizer);
        }
        const auto named = std::find_if(result.fields.begin(), result.fields.end(),
                                        [&](const auto& f) { return f.label == c.label; });
        if (named == result.fields.end()) {
            ADD_FAILURE() << "no field named " << c.label;
            continue;
        }
        for (const auto& o : result.observations) {
            if (o.text != c.label) {
                continue;
            }
            const auto common = VisualFormEngine::detail::intersection(
                VisualFormEngine::detail::insetBy(named->bounds, 1, 1), o.bounds);
            EXPECT_FALSE(common && common->width > 0 && common->height > 0)
                << named->bounds.x << " " << named->bounds.y << " " << named->bounds.width << " "
                << named->bounds.height;
        }
    }
}

TEST(VisualFormEngineDetection, BlankPageGivesNothing)
{
    PdfFixtureBuilder builder;
    builder.page();
    const auto document = PdfDocument::fromBytes(builder.build());
    FakeRecognizer recognizer;
    const auto result = VisualFormEngine::detectFields(document, 8, &recognizer);
    EXPECT_TRUE(result.fields.empty());
    EXPECT_TRUE(result.observations.empty());
    EXPECT_TRUE(recognizer.calls.empty());
}

} // namespace
} // namespace orvane
