/*
 * Checks text recognition and the field detection built on it from end to end. A form is drawn
 * with known positions, usually turned into a page that is only an image, then read back, and the
 * text, boxes and labels found are compared with what was drawn. Positions are compared in PDF
 * points, so tolerances of a few points allow for how a recognised box fits the glyphs. The
 * fixture skips the tests when no recogniser can be started.
 */
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VisualFieldsTestSupport.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfImagePage.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "core/visualfields/VisualFormEngine.h"
#include "core/visualfields/VisualTextRecognizer.h"
#include "support/PdfFixtureBuilder.h"

// Runs the real recogniser on tiny generated pages; labelled "ocr" in ctest.
namespace orvane {
namespace {

using test::PdfFixtureBuilder;

// Matches the whole text exactly and returns the first hit, or nullptr if there is none. The
// pointer leads into the caller's vector, which must outlive it.
const VisualTextObservation* findLine(const std::vector<VisualTextObservation>& lines,
                                      const std::string& text)
{
    for (const auto& line : lines) {
        if (line.text == text) {
            return &line;
        }
    }
    return nullptr;
}

// The page as a scanner gives it: one gray image, no text layer and no drawn lines.
PdfDocument scannedCopy(const std::string& printedBytes, double width, double height)
{
    const auto source = PdfDocument::fromBytes(printedBytes);
    // Scale 3 gives the recogniser enough pixels per letter: a page of 400 by 300 points becomes
    // 1200 by 900 pixels.
    const auto image = PdfPageRasterizer(source).render(0, 3, PdfPixelFormat::gray8);
    PdfImagePixels pixels{image.width, image.height, 1, {}};
    for (int y = 0; y < image.height; ++y) {
        // Steps by bytesPerRow but copies only the width, so any padding at the end of a row is
        // dropped and the rows lie packed in pixels.data.
        const auto* row = image.pixels.data() + static_cast<std::ptrdiff_t>(y) * image.bytesPerRow;
        pixels.data.append(reinterpret_cast<const char*>(row),
                           static_cast<std::size_t>(image.width));
    }
    // The page gets the size of the printed one in points, so positions found on the copy can be
    // compared directly with those drawn.
    return PdfDocument::fromBytes(PdfImagePage::fromPixels(pixels, width, height));
}

class VisualTextRecognition : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // start gives null when it can't run. Skipping in SetUp keeps the test body from running,
        // so the bodies may rely on a working installation.
        if (!TesseractTextRecognizer::start()) {
            GTEST_SKIP() << "tesseract or its English model is not installed";
        }
    }
};

TEST_F(VisualTextRecognition, WrongTessdataFolderFallsBackToTheInstalledModel)
{
    const char* previous = std::getenv("TESSDATA_PREFIX");
    // Copies the text, because the pointer from getenv may no longer be valid once setenv has run.
    const std::optional<std::string> saved =
        previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv("TESSDATA_PREFIX", "/nonexistent/tessdata", 1);
    // Only the outcome is kept here, and it is checked after the variable is back in place, so
    // later tests in this process never see the wrong folder.
    const bool started = TesseractTextRecognizer::start() != nullptr;
    // An unset variable is not the same as an empty one, so it is removed again rather than set to
    // an empty text.
    if (saved) {
        setenv("TESSDATA_PREFIX", saved->c_str(), 1);
    } else {
        unsetenv("TESSDATA_PREFIX");
    }
    EXPECT_TRUE(started);
}

TEST_F(VisualTextRecognition, ScannedFormGivesLabelFieldsWhereTheLabelsArePrinted)
{
    // The three labels are printed at 12, 8 and 10 points, so small print is covered as well.
    PdfFixtureBuilder printed;
    printed.page({.mediaBox = PdfFixtureBuilder::Rect{0, 0, 400, 300}})
        .text(40, 240, "Name:", 12)
        .text(40, 180, "Date of birth:", 8)
        .text(40, 120, "City:", 10);
    const auto scanned = scannedCopy(printed.build(), 400, 300);

    const auto result = VisualFormEngine::detectFields(scanned, 8);
    struct Expected {
        std::string text;
        double baseline;
    };
    // The text must be read with its colon, and the bottom of its box must lie within 3 points of
    // the baseline it was printed on.
    for (const Expected& e :
         std::vector<Expected>{{"Name:", 240}, {"Date of birth:", 180}, {"City:", 120}}) {
        SCOPED_TRACE(e.text);
        const auto* line = findLine(result.observations, e.text);
        ASSERT_NE(line, nullptr);
        EXPECT_NEAR(line->bounds.minX(), 40, 2);
        EXPECT_NEAR(line->bounds.minY(), e.baseline, 3);
        EXPECT_GT(line->confidence, 0.5);
        EXPECT_LE(line->confidence, 1.0);
    }
    std::vector<std::string> labels;
    for (const auto& field : result.fields) {
        // The scanned copy has no text layer, so recognition is the only place a label can come
        // from.
        EXPECT_EQ(field.source, VisualFormFieldSource::ocr);
        labels.push_back(field.label);
    }
    // Field labels drop the colon that the observations keep, and they follow the page from top to
    // bottom.
    EXPECT_EQ(labels, (std::vector<std::string>{"Name", "Date of birth", "City"}));
}

// A recogniser handed back after one page reads the next exactly as a newly started one would,
// so detection may reuse it from run to run.
TEST_F(VisualTextRecognition, AReusedRecognizerReadsAsANewOne)
{
    const auto render = [](const std::string& text) {
        PdfFixtureBuilder b;
        b.page({.mediaBox = PdfFixtureBuilder::Rect{0, 0, 400, 200}}).text(40, 120, text, 14);
        return PdfPageRasterizer(PdfDocument::fromBytes(b.build()))
            .render(0, 3, PdfPixelFormat::gray8);
    };
    const auto first = render("Employer name: ________");
    const auto second = render("Account number: ________");

    auto used = TesseractTextRecognizer::startOrReuse();
    ASSERT_NE(used, nullptr);
    // Remembers the address before ownership moves to keepForReuse, which leaves used empty.
    const auto* usedAddress = used.get();
    const auto firstLines = used->recognize(first, VisualRecognitionAttempt::primary);
    EXPECT_FALSE(firstLines.empty());
    TesseractTextRecognizer::keepForReuse(std::move(used));

    auto reused = TesseractTextRecognizer::startOrReuse();
    // The same address shows that the kept recogniser was handed out, not a new one. Without this
    // the comparison below would prove nothing about reuse.
    EXPECT_EQ(reused.get(), usedAddress);
    const auto reusedLines = reused->recognize(second, VisualRecognitionAttempt::primary);
    const auto freshLines =
        TesseractTextRecognizer::start()->recognize(second, VisualRecognitionAttempt::primary);
    // Two empty results would be equal too, so the fresh reading must contain something.
    ASSERT_FALSE(freshLines.empty());
    EXPECT_EQ(reusedLines, freshLines);

    // One made ready ahead is the one the next run takes.
    TesseractTextRecognizer::prepareForReuse();
    EXPECT_NE(TesseractTextRecognizer::startOrReuse(), nullptr);
}

TEST_F(VisualTextRecognition, RowWithTwoBlanksGivesTwoFields)
{
    struct Case {
        std::string_view name;
        std::function<void(PdfFixtureBuilder&)> draw;
        double modelLabelStart;
    };
    // The same row is drawn once with blanks typed as underscores and once with ruled lines, since
    // the blanks reach detection in different ways. modelLabelStart is where the second label
    // begins in each drawing.
    const std::vector<Case> cases = {
        // In 12-point Helvetica "Model:" starts at 172.7 and its blank at 212.
        {"typed underscores",
         [](PdfFixtureBuilder& b) {
             b.text(40, 150, "Make: ______________ Model: ______________");
         },
         172.7},
        {"ruled blanks",
         [](PdfFixtureBuilder& b) {
             // The rule runs from 80 to 230, two points below the baseline, and so ends 20 points
             // before the second label.
             b.text(40, 150, "Make:").line(80, 148, 230, 148);
             b.text(250, 150, "Model:").line(295, 148, 450, 148);
         },
         250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfFixtureBuilder printed;
        printed.page({.mediaBox = PdfFixtureBuilder::Rect{0, 0, 500, 300}});
        c.draw(printed);
        const auto result =
            VisualFormEngine::detectFields(scannedCopy(printed.build(), 500, 300), 8);
        // Must stop the test on failure, because the fields are accessed by index below.
        ASSERT_EQ(result.fields.size(), 2u);
        EXPECT_EQ(result.fields[0].label, "Make");
        EXPECT_EQ(result.fields[1].label, "Model");
        // Each blank follows its own label: the first ends before "Model:", the second starts
        // after it.
        EXPECT_LT(result.fields[0].bounds.maxX(), c.modelLabelStart + 2);
        // The second label is itself more than 30 points wide: 172.7 + 30 = 202.7 still lies
        // before its typed blank at 212, and 250 + 30 = 280 before its ruled one at 295.
        EXPECT_GT(result.fields[1].bounds.minX(), c.modelLabelStart + 30);
    }
}

TEST_F(VisualTextRecognition, PageWithOffsetMediaBoxKeepsRecognisedTextInPageSpace)
{
    PdfFixtureBuilder builder;
    // The page's lower left corner is at 100, 100. If that offset were lost on the way back from
    // pixels, the label drawn at 172, 300 would be reported near 72, 200.
    builder.page({.mediaBox = PdfFixtureBuilder::Rect{100, 100, 500, 400}})
        .text(172, 300, "Name:")
        .line(220, 300, 420, 300);
    const auto document = PdfDocument::fromBytes(builder.build());

    const auto result = VisualFormEngine::detectFields(document, 8);
    const auto* name = findLine(result.observations, "Name:");
    ASSERT_NE(name, nullptr);
    EXPECT_NEAR(name->bounds.minX(), 172, 2);
    EXPECT_NEAR(name->bounds.minY(), 300, 3);
    // The recognised box hugs the glyphs, so the label's own field starts a little left of the
    // line and wins the merge; either way one field lies on the line.
    ASSERT_EQ(result.fields.size(), 1u);
    // The range from 209 to 221 takes in both outcomes, a field that starts beside the label and
    // one that starts with the line at 220.
    EXPECT_NEAR(result.fields[0].bounds.minX(), 215, 6);
    EXPECT_NEAR(result.fields[0].bounds.minY(), 299, 3);
    EXPECT_GE(result.fields[0].confidence, 0.85);
}

} // namespace
} // namespace orvane
