/*
 * Checks that exporting a filled overlay draws each value at its field and leaves the pages' media
 * boxes as they were. The exported PDF is read back with the external pdftotext tool, which must
 * be installed, and the word boxes it reports are compared with the field bounds. The two use
 * opposite vertical directions, so the y values are turned around before comparing.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VisualFieldsTestSupport.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfPageGeometry.h"
#include "core/visualfields/VisualFormEngine.h"
#include "support/PdfFixtureBuilder.h"
#include "support/PdfOutputInspector.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

using test::PdfFixtureBuilder;

// Boxes as pdftotext reports them: y grows downwards from the page's top, so yMin is the upper
// edge and yMax the lower one.
struct WordBox {
    std::string text;
    double xMin = 0;
    double yMin = 0;
    double yMax = 0;
};

double attribute(const std::string& tag, const std::string& name)
{
    // The name is matched together with its equals sign and opening quote, and the offset of 2
    // skips those two characters. stod then stops by itself at the closing quote. A missing
    // attribute gives -1.
    const auto at = tag.find(name + "=\"");
    return at == std::string::npos ? -1 : std::stod(tag.substr(at + name.size() + 2));
}

// The words pdftotext finds, page by page, with top-left origin boxes.
std::vector<std::vector<WordBox>> wordsByPage(const std::string& pdf)
{
    test::TempDir dir;
    const auto file = dir.write("overlay.pdf", pdf);
    const auto result = test::runCommand("pdftotext -bbox '" + file.string() + "' -");
    // Not fatal, because a fatal check cannot be used in a function that returns a value. Callers
    // must check the number of pages before indexing.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::vector<std::vector<WordBox>> pages;
    std::size_t at = 0;
    // Walks the output tag by tag. The search resumes at the end of the tag just read, so each
    // pass moves forward and the loop ends; closing tags match neither prefix and are passed over.
    while ((at = result.output.find('<', at)) != std::string::npos) {
        const auto end = result.output.find('>', at);
        const std::string tag = result.output.substr(at, end - at);
        if (tag.rfind("<page ", 0) == 0) {
            pages.emplace_back();
        } else if (tag.rfind("<word ", 0) == 0 && !pages.empty()) {
            const auto close = result.output.find("</word>", end);
            pages.back().push_back({result.output.substr(end + 1, close - end - 1),
                                    attribute(tag, "xMin"), attribute(tag, "yMin"),
                                    attribute(tag, "yMax")});
        }
        at = end;
    }
    return pages;
}

std::optional<WordBox> findWord(const std::vector<WordBox>& words, const std::string& text)
{
    for (const auto& word : words) {
        if (word.text == text) {
            return word;
        }
    }
    return std::nullopt;
}

// Starts from a manual field and clears its confirmation, so the export test also shows that
// unconfirmed values are drawn.
VisualFormField filled(std::string value, Rect bounds, std::int64_t page = 0)
{
    auto field = VisualFormEngine::manualField("Field", page, bounds);
    field.value = std::move(value);
    field.isConfirmed = false;
    return field;
}

TEST(VisualFormEngineOverlay, ValuesAreDrawnInsideTheirFieldsOnEveryPage)
{
    // The three pages differ on purpose: one with a real form widget, one in landscape, and one
    // whose media box starts at 100, 100 to catch code that assumes the origin is 0, 0.
    PdfFixtureBuilder builder;
    builder.page().text(72, 700, "Name:").textField({.name = "widget", .value = "Old"});
    builder.page({.mediaBox = PdfFixtureBuilder::Rect{0, 0, 792, 612}}).text(72, 500, "City:");
    builder.page({.mediaBox = PdfFixtureBuilder::Rect{100, 100, 712, 892}});
    const auto document = PdfDocument::fromBytes(builder.build());

    // Besides Latin text there are accented and Chinese words, which need glyphs beyond basic
    // ASCII. The last two fields, one of blanks and one on page 7 of a three-page document, must
    // not make the export fail. The first four are used by index below, so new fields belong after
    // them.
    const std::vector<VisualFormField> fields = {
        filled("Jane", {120, 600, 280, 14}),    filled("Łódź", {100, 300, 200, 20}, 1),
        filled("张伟", {300, 300, 200, 20}, 1), filled("Offset", {200, 700, 200, 20}, 2),
        filled("   ", {120, 500, 280, 14}),     filled("Lost", {120, 400, 280, 14}, 7),
    };
    const auto pdf = VisualFormEngine::exportOverlayPDF(document, fields);
    ASSERT_TRUE(pdf);

    const auto output = PdfDocument::fromBytes(*pdf);
    ASSERT_EQ(output.pageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(PdfPageGeometry::read(output, i)->mediaBox,
                  PdfPageGeometry::read(document, i)->mediaBox);
    }
    auto strict = test::openStrict(*pdf);
    // The source has a text field, so this shows that the export carries no interactive form over.
    EXPECT_FALSE(strict->getRoot().hasKey("/AcroForm"));

    const auto pages = wordsByPage(*pdf);
    ASSERT_EQ(pages.size(), 3u);
    struct Expected {
        std::size_t page;
        std::string text;
        double x;
        double pageTop; // the page's top in page space, to turn pdftotext's y around
        Rect field;
    };
    // Each x is the field's left edge plus an inset of 3, as 120 gives 123.
    const std::vector<Expected> expected = {
        {0, "Jane", 123, 792, fields[0].bounds},
        {1, "Łódź", 103, 612, fields[1].bounds},
        {1, "张伟", 303, 612, fields[2].bounds},
        {2, "Offset", 203, 892, fields[3].bounds},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.text);
        const auto word = findWord(pages[e.page], e.text);
        ASSERT_TRUE(word);
        // pdftotext measures from the media box's own corner.
        const double origin = e.page == 2 ? 100 : 0;
        EXPECT_NEAR(word->xMin + origin, e.x, 0.5);
        // On page 0, a yMax of 180 would mean a bottom edge at 792 - 180 = 612. The 4 points of
        // slack allow for word boxes that follow font metrics rather than the visible ink.
        const double bottom = e.pageTop - word->yMax;
        const double top = e.pageTop - word->yMin;
        EXPECT_GT(bottom, e.field.minY() - 4);
        EXPECT_LT(top, e.field.maxY() + 4);
    }
    EXPECT_FALSE(findWord(pages[0], "Lost"));
    EXPECT_TRUE(findWord(pages[0], "Name:"));
}

// A document still locked by its user password gives an empty result rather than an exception, so
// callers must test the result before using it.
TEST(VisualFormEngineOverlay, NothingForALockedDocument)
{
    PdfFixtureBuilder locked;
    locked.page().encryptWithUserPassword("secret");
    const auto document = PdfDocument::fromBytes(locked.build());
    const std::vector<VisualFormField> fields = {filled("Jane", {120, 600, 280, 14})};
    EXPECT_FALSE(VisualFormEngine::exportOverlayPDF(document, fields));
}

} // namespace
} // namespace orvane
