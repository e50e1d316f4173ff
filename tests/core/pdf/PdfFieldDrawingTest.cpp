#include "core/common/Text.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfFlattening.h"
#include "core/pdf/PdfTextExtractor.h"
#include "core/pdf/PdfTextFitting.h"
#include "support/FilledAndFlattened.h"
#include "support/PdfFixtureBuilder.h"
#include "support/PdfOutputInspector.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <numeric>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace orvane {
namespace {

using B = test::PdfFixtureBuilder;
using test::filledAndFlattened;

constexpr double fineDpi = 288;

PdfRect rectOf(const B::Rect& r)
{
    return PdfRect::fromCorners(r.llx, r.lly, r.urx, r.ury);
}

// Capitals with accents in boxes that only just hold them: the accents are part of the value and
// must be on paper, in a fixed size, a fitted size and the first line of a multi-line field.
TEST(PdfFieldDrawing, AccentsOnCapitalsAreNotClipped)
{
    struct Case {
        std::string name;
        std::string appearance;
        int flags = 0;
    };
    const std::vector<Case> cases = {
        {"10 points", "/Helv 10 Tf 0 g"},
        {"fitted", "/Helv 0 Tf 0 g"},
        {"multi-line", "/Helv 10 Tf 0 g", B::multiline},
    };
    const B::Rect rect{72, 700, 372, 713};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int ink[2] = {};
        for (int accented = 0; accented < 2; ++accented) {
            B b;
            b.page();
            b.textField({.name = "name",
                         .rect = rect,
                         .flags = c.flags,
                         .defaultAppearance = c.appearance,
                         .extra = "/MK << /BC [0] >>"});
            const auto filled = filledAndFlattened(
                b, {accented != 0 ? "ÅSTRÖM ÉMILE ÑANDÚ" : "ASTROM EMILE NANDU"});
            ink[accented] = test::inkedPixels(filled.flat, 0, rectOf(rect), fineDpi);
        }
        // The ring, the dieresis, the acutes and the tilde.
        EXPECT_GT(ink[1] - ink[0], 60) << ink[0] << " " << ink[1];
    }
}

// Separate pieces of ink from top to bottom: rows with ink between blank rows.
int inkBands(const std::vector<int>& rows)
{
    int bands = 0;
    bool inBand = false;
    for (const int inked : rows) {
        if (inked > 0 && !inBand) {
            ++bands;
        }
        inBand = inked > 0;
    }
    return bands;
}

// The marks of a later line keep clear of the descenders of the line above: inside its border
// the field shows as many separate pieces of ink from top to bottom as its lines do drawn alone
// (a mark run into a descender would make fewer).
TEST(PdfFieldDrawing, MarksOfLaterLinesClearTheDescendersAbove)
{
    const B::Rect rect{72, 640, 372, 700};
    auto bandsOf = [&](const std::string& value) {
        B b;
        b.page();
        b.textField({.name = "f",
                     .rect = rect,
                     .flags = B::multiline,
                     .defaultAppearance = "/Helv 10 Tf 0 g",
                     .extra = "/MK << /BC [0] >>"});
        const auto filled = filledAndFlattened(b, {value});
        EXPECT_TRUE(filled.results.drawingProblems.empty());
        const B::Rect inside{rect.llx + 1.5, rect.lly + 1.5, rect.urx - 1.5, rect.ury - 1.5};
        return inkBands(test::inkedRows(filled.flat, 0, rectOf(inside), fineDpi));
    };
    const std::string upper = "gpqy gpqy";
    for (const std::string lower : {"\u01FA \u01FA", "E\u0302\u0303 O\u0302\u0301"}) {
        SCOPED_TRACE(lower);
        EXPECT_EQ(bandsOf(upper + "\n" + lower), bandsOf(upper) + bandsOf(lower));
    }
}

// The text size the flattened copy draws its first text at.
double drawnSize(const std::string& flat)
{
    test::TempDir dir;
    const auto path = dir.write("flat.pdf", flat).string();
    const std::string plain =
        test::runCommand("qpdf --qdf --object-streams=disable '" + path + "' -").output;
    static const std::regex size("/F[0-9]+ ([0-9.]+) Tf");
    std::smatch match;
    return std::regex_search(plain, match, size) ? std::stod(match[1].str()) : 0;
}

// A fixed size whose marks are taller than the box is made small enough for them, so no mark is
// cut off: the field shows as much ink as the same text at the size drawn in a tall box.
TEST(PdfFieldDrawing, AFixedSizeMakesRoomForMarksTallerThanTheBox)
{
    const std::string value = "\u01FA\u01FA \u01FA";
    auto filledIn = [&](const std::string& appearance, double height) {
        const B::Rect rect{72, 700, 372, 700 + height};
        B b;
        b.page();
        b.textField({.name = "f", .rect = rect, .defaultAppearance = appearance});
        const auto filled = filledAndFlattened(b, {value});
        EXPECT_TRUE(filled.results.drawingProblems.empty());
        return std::pair{filled.flat, test::inkedPixels(filled.flat, 0, rectOf(rect), fineDpi)};
    };
    for (const std::string font : {"Helv", "TiRo", "Cour"}) {
        SCOPED_TRACE(font);
        const auto [flat, ink] = filledIn("/" + font + " 10 Tf 0 g", 10);
        const double size = drawnSize(flat);
        ASSERT_GT(size, 0);
        const int whole = filledIn("/" + font + " " + std::to_string(size) + " Tf 0 g", 40).second;
        EXPECT_NEAR(ink, whole, whole / 50) << size;
    }
}

// A mark the base's face lacks goes with its base to a face that has both (or the composed
// letter), so the rendering shows it; what no face has is reported, never left blank silently.
TEST(PdfFieldDrawing, MarksTheBaseFaceLacksAreDrawn)
{
    struct Case {
        std::string marked;
        std::string bare;
    };
    const std::vector<Case> cases = {
        {"q\u0323\u0307", "q"},       {"x\u0304\u0301", "x"}, {"g\u0332", "g"},
        {"Vie\u0323\u0302t", "Viet"}, {"1\uFE0F\u20E3", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marked);
        const B::Rect rect{72, 690, 272, 720};
        int ink[2] = {};
        std::u32string undrawable;
        for (int marked = 0; marked < 2; ++marked) {
            B b;
            b.page();
            b.textField({.name = "f", .rect = rect, .defaultAppearance = "/Helv 14 Tf 0 g"});
            const auto filled = filledAndFlattened(b, {marked != 0 ? c.marked : c.bare});
            ink[marked] = test::inkedPixels(filled.flat, 0, rectOf(rect), fineDpi);
            if (marked != 0) {
                undrawable = filled.results.undrawableCharacters;
            }
        }
        if (undrawable.empty()) {
            EXPECT_GT(ink[1] - ink[0], 20) << ink[0] << " " << ink[1];
        } else {
            // Only what no installed face has is reported.
            for (const char32_t character : undrawable) {
                EXPECT_NE(Text::scalars(c.marked).find(character), std::u32string::npos);
            }
        }
    }
}

// A button without appearances is drawn from its state in the style its widget names: the
// /MK /CA character, a round border for a radio button, underlined and dashed borders.
TEST(PdfFieldDrawing, ButtonsAndBordersAreDrawnInTheirStyle)
{
    // A 40-point box at (100, 600) with a 1-point border: the mark's square starts at 101.
    const B::Rect box{100, 600, 140, 640};
    auto inkAt = [&](const std::string& flat, double fx0, double fy0, double fx1, double fy1) {
        const double side = 38;
        return test::inkedPixels(flat, 0,
                                 PdfRect::fromCorners(101 + fx0 * side, 601 + fy0 * side,
                                                      101 + fx1 * side, 601 + fy1 * side),
                                 fineDpi);
    };
    auto flattenedButton = [&](const std::string& fieldEntries, const std::string& widgetEntries) {
        B b;
        b.page();
        b.field({.name = "b",
                 .entries = fieldEntries,
                 .widget = B::Widget{.rect = box, .entries = widgetEntries}});
        return PdfFlattening::flatten(PdfDocument::fromBytes(b.build())).value_or("");
    };
    const std::string on = "/FT /Btn /V /Yes";
    const std::string check = flattenedButton(on, "/AS /Yes /MK << /BC [0] /CA (4) >>");
    const std::string cross = flattenedButton(on, "/AS /Yes /MK << /BC [0] /CA (8) >>");
    const std::string square = flattenedButton(on, "/AS /Yes /MK << /BC [0] /CA (n) >>");
    const std::string circle = flattenedButton(on, "/AS /Yes /MK << /BC [0] /CA (l) >>");
    // The cross reaches the upper left of its square, the check mark does not.
    EXPECT_GT(inkAt(cross, 0.24, 0.68, 0.32, 0.76), 10);
    EXPECT_EQ(inkAt(check, 0.24, 0.68, 0.32, 0.76), 0);
    // A square fills its corners, a circle of the same size does not.
    EXPECT_GT(inkAt(square, 0.255, 0.255, 0.28, 0.28), 4);
    EXPECT_EQ(inkAt(circle, 0.255, 0.255, 0.28, 0.28), 0);
    EXPECT_GT(inkAt(circle, 0.45, 0.45, 0.55, 0.55), 10);

    // A radio button's border is round: nothing in the box's corners.
    const std::string radio =
        flattenedButton("/FT /Btn /Ff 49152 /V /Yes", "/AS /Yes /MK << /BC [0] >>");
    const PdfRect corner = PdfRect::fromCorners(100, 636, 104, 640);
    EXPECT_EQ(test::inkedPixels(radio, 0, corner, fineDpi), 0);
    EXPECT_GT(test::inkedPixels(check, 0, corner, fineDpi), 0);

    // Text fields: an underline has no top edge; a dashed border has gaps in it.
    auto flattenedText = [&](const std::string& border) {
        B b;
        b.page();
        b.textField({.name = "t",
                     .rect = {72, 700, 272, 720},
                     .hasAppearance = false,
                     .extra = "/MK << /BC [0] >> /BS << /W 1 " + border + " >>"});
        return PdfFlattening::flatten(PdfDocument::fromBytes(b.build())).value_or("");
    };
    const PdfRect top = PdfRect::fromCorners(72, 719, 272, 720);
    const PdfRect bottom = PdfRect::fromCorners(72, 700, 272, 701);
    const std::string solid = flattenedText("/S /S");
    const std::string underline = flattenedText("/S /U");
    const std::string dashed = flattenedText("/S /D /D [3 3]");
    EXPECT_EQ(test::inkedPixels(underline, 0, top, fineDpi), 0);
    EXPECT_GT(test::inkedPixels(underline, 0, bottom, fineDpi), 0);
    const int solidTop = test::inkedPixels(solid, 0, top, fineDpi);
    const int dashedTop = test::inkedPixels(dashed, 0, top, fineDpi);
    EXPECT_GT(dashedTop, solidTop / 4);
    EXPECT_LT(dashedTop, solidTop * 3 / 4);
}

// An auto-sized comb field sizes its cells' text by what they hold: a Devanagari syllable is
// taller than a digit and must stay whole inside its cell.
TEST(PdfFieldDrawing, CombCellsFitWhatTheyHold)
{
    const B::Rect rect{72, 700, 152, 716};
    B b;
    b.page();
    b.textField({.name = "f",
                 .rect = rect,
                 .maxLen = 4,
                 .flags = B::comb,
                 .defaultAppearance = "/Helv 0 Tf 0 g"});
    const auto filled = filledAndFlattened(b, {"कि12"});
    ASSERT_TRUE(filled.results.drawingProblems.empty());
    const PdfRect box = rectOf(rect);
    // Clipped ink would touch the box's top or bottom edge.
    const double band = 0.6;
    EXPECT_EQ(
        test::inkedPixels(filled.flat, 0, {box.x, box.maxY() - band, box.width, band}, fineDpi), 0);
    EXPECT_EQ(test::inkedPixels(filled.flat, 0, {box.x, box.y, box.width, band}, fineDpi), 0);
    EXPECT_GT(test::inkedPixels(filled.flat, 0, {box.x, box.y, box.width / 4, box.height}, fineDpi),
              40);
}

// A value that does not fit its box at the smallest size the drawing allows is reported by the
// write, the flattening and the fitting check alike; one that fits is not.
TEST(PdfFieldDrawing, ValuesThatDoNotFitAreReported)
{
    std::string address;
    while (address.size() < 317) {
        address += "1234 Long Meadow Boulevard, Apartment 56, ";
    }
    struct Case {
        std::string name;
        B::TextField field;
        std::string value;
        bool isCutOff;
    };
    const std::vector<Case> cases = {
        {"fixed size", {.name = "a", .rect = {72, 700, 272, 720}}, address, true},
        {"fitted",
         {.name = "a", .rect = {72, 700, 272, 720}, .defaultAppearance = "/Helv 0 Tf 0 g"},
         address,
         true},
        {"fitted, short",
         {.name = "a", .rect = {72, 700, 272, 720}, .defaultAppearance = "/Helv 0 Tf 0 g"},
         "12 Main St",
         false},
        {"multi-line",
         {.name = "a", .rect = {72, 680, 272, 720}, .flags = B::multiline},
         address,
         true},
        {"multi-line, fits",
         {.name = "a", .rect = {72, 600, 272, 720}, .flags = B::multiline},
         "12 Main St, Springfield",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        B b;
        b.page();
        b.textField(c.field);
        const std::string source = b.build();

        auto drawn = PdfDocument::fromBytes(source);
        const auto written =
            PdfFieldWriter::writeValues(drawn, std::vector<PdfWidgetValue>{{0, 0, c.value}});
        auto left = PdfDocument::fromBytes(source);
        PdfFieldWriter::writeValues(left, std::vector<PdfWidgetValue>{{0, 0, c.value}},
                                    PdfFieldWriter::PdfAppearances::leftToFlattening);
        const auto flattened = PdfFlattening::flattenReportingProblems(left);
        ASSERT_TRUE(flattened);
        const auto checked = PdfTextFitting(PdfDocument::fromBytes(source)).check({0, 0}, c.value);

        const std::vector<PdfDrawingProblem> expected =
            c.isCutOff ? std::vector<PdfDrawingProblem>{{0, 0, {}, true}}
                       : std::vector<PdfDrawingProblem>{};
        EXPECT_EQ(written.drawingProblems, expected);
        EXPECT_EQ(flattened->drawingProblems, expected);
        EXPECT_EQ(checked.has_value(), c.isCutOff);
    }
}

// Characters no font has are reported per widget too, with the address of the widget.
TEST(PdfFieldDrawing, UndrawableCharactersAreReportedPerWidget)
{
    B b;
    b.page();
    b.textField({.name = "a", .rect = {72, 700, 372, 722}});
    b.textField({.name = "b", .rect = {72, 650, 372, 672}});
    auto document = PdfDocument::fromBytes(b.build());
    const auto results = PdfFieldWriter::writeValues(
        document, std::vector<PdfWidgetValue>{{0, 0, "fine"}, {0, 1, "x \U000F0000"}});
    EXPECT_EQ(results.drawingProblems,
              (std::vector<PdfDrawingProblem>{{0, 1, U"\U000F0000", false}}));
}

// A filled or flattened file declares the version its new objects need: OpenType font files came
// with PDF 1.6.
TEST(PdfFieldDrawing, TheHeaderNamesTheVersionTheDrawingNeeds)
{
    B b;
    b.page();
    b.textField({.name = "a"});
    auto document = PdfDocument::fromBytes(b.build());
    ASSERT_LT(document.serialize().compare(0, 8, "%PDF-1.6"), 0);
    PdfFieldWriter::writeValue(document, {0, 0, "Ana"});
    EXPECT_EQ(document.serialize().substr(0, 8), "%PDF-1.6");
    EXPECT_EQ(PdfFlattening::flatten(document).value_or("").substr(0, 8), "%PDF-1.6");
}

} // namespace
} // namespace orvane
