/*
 * Follows text from a PDF's text layer to labels and blank fields. The first tests call the
 * helpers that turn glyphs in shown order into reading order. The others build small documents in
 * memory, run the whole detection on them and compare labels, positions or observations. The last
 * one makes its input with the overlay export, so it depends on both writing and reading the text.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VisualFieldsTestSupport.h"
#include "core/pdf/PdfDocument.h"
#include "core/visualfields/VisualFormEngine.h"
#include "core/visualfields/detail/FieldGeometry.h"
#include "core/visualfields/detail/PageText.h"
#include "support/PdfFixtureBuilder.h"

namespace orvane {
namespace {

using test::PdfFixtureBuilder;

TEST(VisualFormEngineTextLayer, LinesGivenAsShownAreReadInTheirOwnOrder)
{
    struct Case {
        std::string_view name;
        std::string shown;
        std::string read;
    };
    // The shown string lists characters from left to right as they stand on the page. Only
    // right-to-left runs are turned round: in the Arabic line the number moves to the end but
    // still reads 123, and in the Latin line "Name" stays first while the Hebrew word after it is
    // reversed.
    const std::vector<Case> cases = {
        {"left to right stays", "First name:", "First name:"},
        {"Arabic turned round whole", "لوالا مسالا", "الاسم الاول"},
        {"Hebrew with its colon", ":םש", "שם:"},
        {"a number inside an Arabic line keeps its digits' order", "123 مقر", "رقم 123"},
        {"a Hebrew word inside a Latin line", "Name םש", "Name שם"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VisualFormEngine::detail::logicalOrder(c.shown), c.read);
    }
}

// A writer that shapes Arabic itself gives each glyph's presentation form, as shown, left to
// right; the page text has the same glyphs in reading order, wrapped in direction marks.
TEST(VisualFormEngineTextLayer, ShapedArabicIsReadAsItsLettersInReadingOrder)
{
    // U+FEFB is a single glyph for two letters, lam and alef. It has to be expanded in reading
    // order, lam first; reversing the characters after expanding it would swap the pair.
    const std::string shown = ":\u0644\u0648\uFEFB\u0627 \uFEE2\uFEB3\uFEFB\u0627";
    const std::string pageText = "\u202B\u0627\uFEFB\uFEB3\uFEE2 \u0627\uFEFB\u0648\u0644"
                                 "\u202A:\u202C\u202C\n";
    const PdfRect bounds{400, 700, 80, 12};
    const std::vector<PdfTextLine> lines = {{shown, bounds, {{shown, bounds, false}}}};
    const auto found = VisualFormEngine::detail::textLayerObservations(lines, pageText, 0);
    // The line must come back as one observation, not one per word or per direction run.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text, "الاسم الاول:");
}

// Picks one page's labels and keeps the order of the detected fields, so callers check order as
// well as content.
std::vector<std::string> labelsOf(const std::vector<VisualFormField>& fields, std::int64_t page)
{
    std::vector<std::string> out;
    for (const auto& f : fields) {
        if (f.pageIndex == page) {
            out.push_back(f.label);
        }
    }
    return out;
}

// A bill of sale's blanks printed as underscores, in its sentences and over a list of
// conditions in running prose: each run of underscores is a blank, named by its own line.
TEST(VisualFormEngineTextLayer, UnderscoreBlanksHoldInSentencesAndOverProse)
{
    // The three blanks differ in how they meet their names. "Seller:" is a separate piece of text
    // before its underscores, "Date:" shares one piece with them, and the third blank takes the
    // words in brackets after it instead of "Sold to" before it. The four lines starting with a
    // dash are prose and must add no field.
    PdfFixtureBuilder builder;
    builder.page()
        .text(72, 720, "BILL OF SALE", 16)
        .text(72, 690, "Seller:")
        .text(115, 690, "____________________")
        .text(300, 690, "Date:________")
        .text(72, 660, "Sold to")
        .text(118, 660, "________________")
        .text(230, 660, "(buyer's name)")
        .text(72, 630, "- The goods listed below are sold as they stand, with no warranty of")
        .text(72, 616, "- any kind given by the seller, and the buyer has seen them in person")
        .text(72, 602, "- before this sale and accepts them with every fault they may have.")
        .text(72, 588, "- The price is paid in full on the day this bill is signed by both.");
    const auto document = PdfDocument::fromBytes(builder.build());
    const auto result = VisualFormEngine::detectFields(document, 8, nullptr);
    struct Blank {
        std::string label;
        double from;
        double to;
    };
    // Helvetica's underscore is 0.556 em: 6.672 points at 12 points.
    const std::vector<Blank> blanks = {
        {"Seller", 115, 115 + 20 * 6.672},
        {"Date", 300 + 28.68, 300 + 28.68 + 8 * 6.672},
        {"buyer's name", 118, 118 + 16 * 6.672},
    };
    // The lists must match before the loop below, which pairs fields and blanks by index.
    ASSERT_EQ(labelsOf(result.fields, 0),
              (std::vector<std::string>{"Seller", "Date", "buyer's name"}));
    for (std::size_t i = 0; i < blanks.size(); ++i) {
        SCOPED_TRACE(blanks[i].label);
        const Rect b = result.fields[i].bounds;
        // The tolerance of 4 points is less than one underscore, so a blank that gains or loses a
        // whole character fails.
        EXPECT_NEAR(b.minX(), blanks[i].from, 4);
        EXPECT_NEAR(b.maxX(), blanks[i].to, 4);
    }
}

// A form printed twice, and pages that share labels, keep a blank for every label on every page.
TEST(VisualFormEngineTextLayer, ALabelRepeatedOnAnotherPageKeepsItsBlankOnEach)
{
    struct Case {
        std::string_view name;
        std::vector<std::vector<std::string>> pages;
    };
    const std::vector<Case> cases = {
        {"the same page twice",
         {{"Full name:", "Address:", "City:", "Phone:", "Email:"},
          {"Full name:", "Address:", "City:", "Phone:", "Email:"}}},
        {"two pages sharing only name and date",
         {{"Name:", "Date:", "Employer:"}, {"Name:", "Date:", "Reason for leaving:"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfFixtureBuilder builder;
        // Labels are placed 40 points apart with no underscores or drawn lines, so the fields come
        // from the label text alone.
        for (const auto& labels : c.pages) {
            builder.page();
            double y = 700;
            for (const auto& label : labels) {
                builder.text(72, y, label);
                y -= 40;
            }
        }
        const auto result =
            VisualFormEngine::detectFields(PdfDocument::fromBytes(builder.build()), 8, nullptr);
        for (std::size_t page = 0; page < c.pages.size(); ++page) {
            std::vector<std::string> expected;
            for (const auto& label : c.pages[page]) {
                // The colon ends each printed label but is not part of the field's name, so the
                // last character is cut off.
                expected.push_back(label.substr(0, label.size() - 1));
            }
            EXPECT_EQ(labelsOf(result.fields, static_cast<std::int64_t>(page)), expected);
        }
    }
}

VisualFormField printed(std::string text, Rect bounds)
{
    VisualFormField field;
    field.id = text;
    field.label = text;
    // The text is moved only here, after id and label have copied it; moving it earlier would
    // leave them without it.
    field.value = std::move(text);
    field.bounds = bounds;
    field.isConfirmed = true;
    return field;
}

// Labels drawn in several scripts by the flattened export (its own shaping and fonts): the page
// text gives them back exactly, right-to-left ones in the order they are read, each whole.
TEST(VisualFormEngineTextLayer, LabelsAreReadFromTheTextLayerExactlyInEveryScript)
{
    const std::vector<std::string> labels = {"الاسم الاول", "רחוב ומספר",
                                             "Стать:", "Rückfrage tagsüber:", "電話番号:"};
    PdfFixtureBuilder builder;
    builder.page();
    const auto blank = PdfDocument::fromBytes(builder.build());
    std::vector<VisualFormField> fields;
    double y = 700;
    for (const auto& label : labels) {
        // Right-to-left labels start at x 400 and the others at 72, each on its own row 40 points
        // below the last.
        const bool rightToLeft = VisualFormEngine::detail::isRightToLeft(label);
        fields.push_back(printed(label, {rightToLeft ? 400.0 : 72.0, y, 140, 14}));
        y -= 40;
    }
    const auto pdf = VisualFormEngine::exportOverlayPDF(blank, fields);
    // The export can come back empty, and its result is dereferenced on the next line.
    ASSERT_TRUE(pdf);
    const auto result = VisualFormEngine::detectFields(PdfDocument::fromBytes(*pdf), 8, nullptr);
    std::vector<std::string> texts;
    for (const auto& o : result.observations) {
        texts.push_back(o.text);
    }
    // Equality of the lists also demands one observation per label, from the top of the page down.
    EXPECT_EQ(texts, labels);
}

} // namespace
} // namespace orvane
