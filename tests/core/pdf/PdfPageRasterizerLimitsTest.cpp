#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfLimits.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "support/ExpectError.h"
#include "support/HandWrittenPdf.h"
#include "support/HostileFormPages.h"
#include "support/HostileImagePages.h"
#include "support/HostileTextPages.h"
#include "support/PeakMemory.h"
#include "support/Sanitizers.h"
#include "support/ThreadTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace orvane {
namespace {

constexpr std::pair<double, PdfPixelFormat> drawings[] = {{2.0, PdfPixelFormat::argb32},
                                                          {0.25, PdfPixelFormat::gray8}};

using test::threadTime;

// The processor time the drawings of one Letter page may take: their deadlines, and as much again
// for opening the page, the checks before drawing and what poppler reads past the deadline.
// Sanitized builds run several times slower, and so do their deadlines.
std::chrono::nanoseconds drawingBudget()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr int stretch = 10;
#else
    constexpr int stretch = 1;
#endif
    std::chrono::nanoseconds deadlines{};
    for (const auto& [scale, format] : drawings) {
        const double megapixels = std::ceil(612 * scale) * std::ceil(792 * scale) / 1e6;
        deadlines += PdfDrawingLimits::drawingTime +
                     std::chrono::duration_cast<std::chrono::nanoseconds>(
                         PdfDrawingLimits::drawingTimePerMegapixel * megapixels);
    }
    return 2 * stretch * deadlines;
}

// Draws the page at the page view's scale and a thumbnail's; true when each drawing ended with an
// image of the page or with the rasterizer's own error.
bool drawsOrRefuses(const test::HostileTextPage& page, int* cutShort = nullptr)
{
    const auto document = PdfDocument::fromBytes(page.bytes);
    const PdfPageRasterizer rasterizer(document);
    for (const auto& [scale, format] : drawings) {
        try {
            const auto image = rasterizer.render(0, scale, format);
            if (image.width <= 0 || image.pixels.empty()) {
                return false;
            }
            if (cutShort && !image.isWhole) {
                ++*cutShort;
            }
        } catch (const Error& error) {
            if (error.code() != static_cast<int>(PdfDocumentError::cannotRender)) {
                return false;
            }
        }
    }
    return true;
}

// Every hostile page of the page-text table is opened and drawn to its end, cut short by the
// drawing's time or refused, within the drawings' deadlines (counted on the processor, so that a
// loaded machine does not fail it), never kept drawing for minutes. Cut short at drawingTime, it
// is too slow for the sanitizer run: disabled among the discovered tests and run on its own
// (label "long").
TEST(PdfPageRasterizerLimits, DISABLED_HostilePagesDrawWithinTheirTime)
{
    for (const auto& page : test::hostileTextPages()) {
        SCOPED_TRACE(page.name);
        const auto start = threadTime();
        int cutShort = 0;
        EXPECT_TRUE(drawsOrRefuses(page, &cutShort));
        const auto spent = threadTime() - start;
        EXPECT_LE(spent, drawingBudget());
        std::fprintf(stderr, "%-72s %6.2f s, %d cut short\n", page.name.c_str(),
                     std::chrono::duration<double>(spent).count(), cutShort);
    }
}

// Each hostile page is drawn in a process of its own, so that the peak memory is its drawing's own.
// Half a minute here and minutes under the sanitizers, which cannot judge the peak anyway: run as a
// test entry of its own (label "long").
TEST(PdfPageRasterizerLimitsDeathTest, DISABLED_HostilePagesDrawInBoundedMemory)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr long boundKilobytes = 512 * 1024;
    for (const auto& page : test::hostileTextPages()) {
        SCOPED_TRACE(page.name);
        EXPECT_EXIT(test::exitWithinMemory([&] { return drawsOrRefuses(page); }, boundKilobytes),
                    testing::ExitedWithCode(0), "");
    }
}

// poppler builds a sampled function's table once per use: tables of a real shading's size draw
// whole; a table of millions declared in a few bytes, or a small one listed past any real count by
// a stitching function, ends within the page's worker, drawn without it or not drawn.
TEST(PdfPageRasterizerLimits, VastFunctionTablesEndWithinTheirWorker)
{
    struct Case {
        std::string samples;
        int listed;
        bool drawn;
    };
    const Case cases[] = {
        {"256", 1, true},        {"1000", 40, true},    {"4000000", 3, true},
        {"250000000", 1, false}, {"4000000", 5, false}, {"2000", 10'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples + " samples listed " + std::to_string(c.listed) + " times");
        std::string parts;
        std::string bounds;
        std::string encode = "0 1";
        for (int i = 0; i < c.listed; ++i) {
            parts += "5 0 R ";
            if (i > 0) {
                bounds += std::to_string(static_cast<double>(i) / c.listed) + " ";
                encode += " 0 1";
            }
        }
        const auto bytes = test::handWrittenPdf(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources "
             "<< /Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 612 792] "
             "/Function << /FunctionType 3 /Domain [0 1] /Functions [" +
                 parts + "] /Bounds [" + bounds + "] /Encode [" + encode + "] >> >> >> >> >>",
             test::streamObject("", "/Sh0 sh"),
             test::streamObject("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [" + c.samples +
                                    "] /BitsPerSample 8",
                                std::string(256, 'x'))});
        const auto document = PdfDocument::fromBytes(bytes);
        try {
            const auto image = PdfPageRasterizer(document).render(0, 0.25, PdfPixelFormat::gray8);
            EXPECT_TRUE(image.isWhole || !c.drawn);
        } catch (const Error& error) {
            EXPECT_FALSE(c.drawn);
            EXPECT_EQ(error.code(), static_cast<int>(PdfDocumentError::cannotRender));
        }
    }
}

// A mesh shading's vertices are held whole by poppler: a mebibyte of vertices draws, forty (40 KB
// of file, 1.5 GB to poppler) end within the page's worker, drawn without them or not drawn.
TEST(PdfPageRasterizerLimits, VastMeshShadingsEndWithinTheirWorker)
{
    for (const std::size_t mebibytes : {std::size_t{1}, std::size_t{40}}) {
        SCOPED_TRACE(mebibytes);
        const auto document = PdfDocument::fromBytes(test::handWrittenPdf(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources "
             "<< /Shading << /Sh0 5 0 R >> >> >>",
             test::streamObject("", "/Sh0 sh"),
             test::streamObject("/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 "
                                "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 612 0 792 0 1] "
                                "/Filter /FlateDecode",
                                test::flateZeros(mebibytes))}));
        try {
            const auto image = PdfPageRasterizer(document).render(0, 0.25, PdfPixelFormat::gray8);
            EXPECT_TRUE(image.isWhole || mebibytes == 40U);
        } catch (const Error& error) {
            EXPECT_EQ(mebibytes, 40U);
            EXPECT_EQ(error.code(), static_cast<int>(PdfDocumentError::cannotRender));
        }
    }
}

// A tiling fill is one operator however many tiles it places: a real pattern's tiles are drawn
// whole, one by one where splash declines (cells wider than their step); a pattern whose cells are
// a hundredth of a point, or overlap a million times, is left undrawn (poppler would draw it for
// hours) and the drawing says it is not whole, with the text beside it drawn.
TEST(PdfPageRasterizerLimits, TilingFillsBeyondTheirBoundAreLeftUndrawn)
{
    struct Case {
        std::string cell;
        std::string step;
        bool whole;
    };
    const Case cases[] = {
        {"10", "10", true}, {"12", "10", true}, {"0.01", "0.01", false}, {"1000", "1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("cell " + c.cell + " step " + c.step);
        const auto document = PdfDocument::fromBytes(test::handWrittenPdf(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources "
             "<< /Pattern << /P0 5 0 R >> >> >>",
             test::streamObject("", "/Pattern cs /P0 scn 0 0 612 792 re f 0 g 0 0 100 100 re f"),
             test::streamObject("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 " + c.cell +
                                    " " + c.cell + "] /XStep " + c.step + " /YStep " + c.step +
                                    " /Resources << >>",
                                "0.5 g 0 0 " + c.step + " " + c.step + " re f")}));
        const auto image = PdfPageRasterizer(document).render(0, 1, PdfPixelFormat::gray8);
        EXPECT_EQ(image.isWhole, c.whole);
        const auto pixel = [&](int x, int y) {
            return image.pixels[static_cast<std::size_t>(y * image.bytesPerRow + x)];
        };
        EXPECT_EQ(pixel(50, image.height - 50), 0);
        EXPECT_NEAR(pixel(300, 300), c.whole ? 128 : 255, 1);
    }
}

// poppler reads an image's every row inside one operator: a scan's size is drawn, an image
// declared far larger in a few bytes (360 million pixels behind two Flate filters) is left
// undrawn at once rather than read for seconds past the deadline.
TEST(PdfPageRasterizerLimits, ImagesOfMorePixelsThanTheTimeLeftAreLeftUndrawn)
{
    struct Case {
        int width;
        int height;
        std::string filter;
        std::string data;
        bool whole;
    };
    const Case cases[] = {
        {2550, 3300, "/FlateDecode", test::flateZeros(9), true},
        {60'000, 6'000, "[/FlateDecode /FlateDecode]", test::flated(test::flateZeros(344)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const auto document = PdfDocument::fromBytes(test::handWrittenPdf(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources "
             "<< /XObject << /Im 5 0 R >> >> >>",
             test::streamObject("", "q 612 0 0 792 0 0 cm /Im Do Q"),
             test::streamObject("/Type /XObject /Subtype /Image /Width " + std::to_string(c.width) +
                                    " /Height " + std::to_string(c.height) +
                                    " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter " +
                                    c.filter,
                                c.data)}));
        const PdfPageRasterizer rasterizer(document);
        const auto start = threadTime();
        const auto image = rasterizer.render(0, 1, PdfPixelFormat::gray8);
        EXPECT_LT(threadTime() - start, drawingBudget() / 4);
        EXPECT_EQ(image.isWhole, c.whole);
        EXPECT_EQ(image.pixels[static_cast<std::size_t>(300 * image.bytesPerRow + 300)],
                  c.whole ? 0 : 255);
    }
}

// Splash paints or clips with a path inside one operator, its time growing with the rows its
// segments cross: a fill of 40,000 segments across the page took 20 s and 800 MB, 400,000
// letters clipping 47 s. A real page's paths are drawn; those past the time left, clips in force
// past their bound and text clipping past its bound are left undrawn at once.
TEST(PdfPageRasterizerLimits, PathsOfMoreWorkThanTheTimeLeftAreLeftUndrawn)
{
    struct Case {
        std::string name;
        std::string content;
        bool whole;
    };
    const Case cases[] = {
        {"a fill of 400 segments", test::scatteredPolygon(400) + " f", true},
        {"a clip of 400 segments", test::scatteredPolygon(400) + " W n 0 0 612 792 re f", true},
        {"a fill of 40,000 segments", test::scatteredPolygon(40'000) + " f", false},
        {"a stroke of 40,000 segments", "20 w " + test::scatteredPolygon(40'000) + " S", false},
        {"10,000 clips in force",
         [] {
             std::string clips;
             for (int i = 0; i < 10'000; ++i) {
                 clips += "100 100 m 500 120 l 300 700 l h W n\n";
             }
             return clips + "0 0 612 792 re f";
         }(),
         false},
        {"400,000 letters clipping",
         "BT /F0 12 Tf 7 Tr -8 Tc 72 400 Td (" + std::string(400'000, 'W') +
             ") Tj ET 0 0 612 792 re f",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = PdfDocument::fromBytes(test::handWrittenPdf(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources "
             "<< /Font << /F0 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
             test::streamObject("", "0 0 10 10 re f " + c.content)}));
        const PdfPageRasterizer rasterizer(document);
        const auto start = threadTime();
        const auto image = rasterizer.render(0, 1, PdfPixelFormat::gray8);
        EXPECT_LT(threadTime() - start, drawingBudget() / 4);
        EXPECT_EQ(image.isWhole, c.whole);
        // What was drawn before stays.
        EXPECT_EQ(
            image.pixels[static_cast<std::size_t>((image.height - 5) * image.bytesPerRow + 5)], 0);
    }
}

// A function-based shading, or a triangle mesh coloured through a function, runs the function
// for every pixel in one operator: a program of 20,000 operators over the page drew for 21 s, two
// triangles for 32 s. A mesh coloured at its corners is split into fills, thousands for a
// page-sized triangle, all of them split past the deadline too: 20,000 triangles took 9 s, 45,000
// patches ran a second past the deadline. Short
// work is drawn; long work is left undrawn at once, and what follows is drawn.
TEST(PdfPageRasterizerLimits, ShadingsOfMoreWorkThanTheTimeLeftAreLeftUndrawn)
{
    using test::PageShading;
    struct Case {
        const char* name;
        PageShading kind;
        std::size_t work;
        bool whole;
    };
    const Case cases[] = {
        {"a function of 20 operators", PageShading::functionProgram, 20, true},
        {"a function of 20,000 operators", PageShading::functionProgram, 20'000, false},
        {"a mesh through a function of 20 operators", PageShading::meshProgram, 20, true},
        {"a mesh through a function of 20,000 operators", PageShading::meshProgram, 20'000, false},
        {"4 triangles coloured at their corners", PageShading::meshCornerColours, 4, true},
        {"20,000 triangles coloured at their corners", PageShading::meshCornerColours, 20'000,
         false},
        {"16 patches coloured at their corners", PageShading::patchCornerColours, 16, true},
        {"45,000 patches coloured at their corners", PageShading::patchCornerColours, 45'000,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = PdfDocument::fromBytes(test::pageShadedBy(c.kind, c.work));
        const PdfPageRasterizer rasterizer(document);
        const auto start = threadTime();
        const auto image = rasterizer.render(0, 1, PdfPixelFormat::gray8);
        EXPECT_LT(threadTime() - start, drawingBudget() / 4);
        EXPECT_EQ(image.isWhole, c.whole);
        // Inside every triangle.
        const auto shaded = image.pixels[static_cast<std::size_t>(600 * image.bytesPerRow + 150)];
        if (c.kind == PageShading::functionProgram || c.kind == PageShading::meshProgram) {
            EXPECT_NEAR(shaded, c.whole ? 128 : 255, 1);
        } else {
            EXPECT_EQ(shaded < 250, c.whole);
        }
        EXPECT_EQ(
            image.pixels[static_cast<std::size_t>((image.height - 5) * image.bytesPerRow + 5)], 0);
    }
}

// JPEG 2000 and JBIG2 images are decoded whole, and a progressive JPEG's coefficients all held,
// at the size their data declare whatever the dictionary says: 300 bytes declaring 60,000 x
// 60,000 took 14 GB and 109 s (JPEG 2000), 900 MB and 39 s (JBIG2), 8 GB and 25 s (progressive
// JPEG). An image whose data declare its dictionary's size is drawn; one declaring a vast size is
// left undrawn at once. poppler reads an inline image's data only once: in the page's content one
// declaring a vast size is given up by poppler's own decoder within the worker's memory, its rows
// ending early, and the page is not drawn whole; in a pattern's cell or a glyph it is left
// undrawn.
TEST(PdfPageRasterizerLimits, ImagesAreWeighedAtTheSizeTheirDataDeclare)
{
    using test::PageImage;
    enum class Drawn { whole, withoutTheImage, givenUpByPoppler };
    struct Case {
        const char* name;
        PageImage kind;
        std::uint32_t side;
        Drawn drawn;
    };
    const Case cases[] = {
        {"a JPEG 2000 image of its stated size", PageImage::jpeg2000, 16, Drawn::whole},
        {"a JPEG 2000 image declaring 60,000 x 60,000", PageImage::jpeg2000, 60'000,
         Drawn::withoutTheImage},
        {"a JBIG2 image of its stated size", PageImage::jbig2, 16, Drawn::whole},
        {"a JBIG2 image declaring 60,000 x 60,000", PageImage::jbig2, 60'000,
         Drawn::withoutTheImage},
        {"a progressive JPEG of its stated size", PageImage::progressiveJpeg, 16, Drawn::whole},
        {"a progressive JPEG declaring 60,000 x 60,000", PageImage::progressiveJpeg, 60'000,
         Drawn::withoutTheImage},
        {"an inline progressive JPEG of its stated size", PageImage::inlineProgressiveJpeg, 16,
         Drawn::whole},
        {"an inline progressive JPEG declaring 60,000 x 60,000", PageImage::inlineProgressiveJpeg,
         60'000, Drawn::givenUpByPoppler},
        {"an inline progressive JPEG in hexadecimal of its stated size",
         PageImage::inlineProgressiveJpegInHex, 16, Drawn::whole},
        {"an inline progressive JPEG in hexadecimal declaring 60,000 x 60,000",
         PageImage::inlineProgressiveJpegInHex, 60'000, Drawn::givenUpByPoppler},
        {"an inline progressive JPEG in a pattern's cell",
         PageImage::inlineProgressiveJpegInPattern, 60'000, Drawn::withoutTheImage},
        {"an inline progressive JPEG in a Type 3 glyph", PageImage::inlineProgressiveJpegInGlyph,
         60'000, Drawn::withoutTheImage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (test::sanitizedBuild && c.drawn == Drawn::givenUpByPoppler) {
            // Sanitized builds run the page worker without its address-space cap (the
            // sanitizer's shadow memory would not fit under it): libjpeg's allocation for the
            // declared size ends the worker there, where the cap makes it fail and poppler
            // leave the image out.
            continue;
        }
        const auto document = PdfDocument::fromBytes(test::pageWithImage(c.kind, c.side));
        const PdfPageRasterizer rasterizer(document);
        const auto start = threadTime();
        const auto image = rasterizer.render(0, 1, PdfPixelFormat::gray8);
        EXPECT_LT(threadTime() - start, drawingBudget() / 4);
        EXPECT_EQ(image.isWhole, c.drawn == Drawn::whole);
        // The image's square of the page is inked only when it is drawn; the square before it is.
        bool isInked = false;
        for (int y = image.height - 300; y < image.height - 100; ++y) {
            for (int x = 100; x < 300; ++x) {
                isInked = isInked ||
                          image.pixels[static_cast<std::size_t>(y * image.bytesPerRow + x)] < 250;
            }
        }
        EXPECT_EQ(isInked, c.drawn == Drawn::whole);
        EXPECT_EQ(
            image.pixels[static_cast<std::size_t>((image.height - 5) * image.bytesPerRow + 5)], 0);
    }
}

// A tint transform converts a DeviceN space's colours for every pixel of an image of several
// components and of a shading, inside one operator: with a program of 20,000 operators a
// 600 x 600 image drew for 16 s, an axial shading over the page for 25 s. Short programs are
// drawn; long ones are left undrawn at once, and what follows is drawn. Sanitized builds stretch
// their deadlines further than poppler's conversions, which they do not instrument, slow down:
// there the long program may fit, and only the bound on time is checked.
TEST(PdfPageRasterizerLimits, ColoursConvertedPastTheTimeLeftAreLeftUndrawn)
{
    using test::PageTint;
    for (const auto kind : {PageTint::image, PageTint::axialShading, PageTint::functionShading}) {
        for (const auto& [operators, whole] : {std::pair{20, true}, {20'000, false}}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + " with " +
                         std::to_string(operators) + " operators");
            const auto document = PdfDocument::fromBytes(
                test::pageTintedThrough(kind, static_cast<std::size_t>(operators)));
            const PdfPageRasterizer rasterizer(document);
            const auto start = threadTime();
            const auto image = rasterizer.render(0, 1, PdfPixelFormat::gray8);
            EXPECT_LT(threadTime() - start, drawingBudget() / 4);
            if (!test::sanitizedBuild || whole) {
                EXPECT_EQ(image.isWhole, whole);
            }
            EXPECT_EQ(
                image.pixels[static_cast<std::size_t>((image.height - 5) * image.bytesPerRow + 5)],
                0);
        }
    }
}

// Each transparency group in force holds a bitmap of its area and is painted when it ends, past
// the deadline too: forms nested twenty deep, each a page-sized group, took 1.2 GB and ran two
// seconds past the deadline at 288 dpi. Groups nested as real pages nest them are drawn; past
// the bound the drawing ends at once, what was drawn before staying.
TEST(PdfPageRasterizerLimits, GroupsInForceBeyondTheirBoundEndTheDrawing)
{
    for (const auto& [depth, whole] : {std::pair{std::size_t{3}, true}, {std::size_t{20}, false}}) {
        SCOPED_TRACE(depth);
        const auto document = PdfDocument::fromBytes(test::pageOfNestedGroups(depth));
        const PdfPageRasterizer rasterizer(document);
        const auto start = threadTime();
        const auto image = rasterizer.render(0, 4, PdfPixelFormat::gray8);
        EXPECT_LT(threadTime() - start, drawingBudget() / 4);
        EXPECT_EQ(image.isWhole, whole);
        EXPECT_EQ(
            image.pixels[static_cast<std::size_t>((image.height - 5) * image.bytesPerRow + 5)], 0);
        // The outer groups are painted.
        EXPECT_NEAR(image.pixels[static_cast<std::size_t>(1'000 * image.bytesPerRow + 1'000)], 128,
                    1);
    }
}

// poppler makes a field of every listing in the field tree and an annotation of every listing on
// the page, before drawing starts and past any deadline: its copy lists each once.
TEST(PdfPageRasterizerLimits, FieldsAndAnnotationsListedOverAndOverAreDrawnOnce)
{
    struct Case {
        const char* name;
        std::size_t kids;
        std::size_t fields;
        std::size_t annotations;
    };
    const Case cases[] = {{"a field listed 1,000 times over a kid listed 1,000", 1'000, 1'000, 1},
                          {"a widget listed 200,000 times on its page", 1, 1, 200'000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document =
            PdfDocument::fromBytes(test::kidListedOverAndOver(c.kids, c.fields, c.annotations));
        const auto start = threadTime();
        const auto image = PdfPageRasterizer(document).render(0, 1, PdfPixelFormat::gray8);
        EXPECT_LT(threadTime() - start, drawingBudget() / 4);
        EXPECT_TRUE(image.isWhole);
    }
}

// poppler reads a form's fields before it draws a page, and reads each field's parent again for
// every entry the field inherits: a parent of 2,000 widget kids stored plainly took 21 s.
TEST(PdfPageRasterizerLimits, AParentOfManyKidsIsNotReadAgainForEachKid)
{
    const auto document = PdfDocument::fromBytes(test::widgetKidsOfOneParent(2'000));
    const auto start = threadTime();
    const auto image = PdfPageRasterizer(document).render(0, 1, PdfPixelFormat::gray8);
    EXPECT_LT(threadTime() - start, drawingBudget() / 4);
    EXPECT_TRUE(image.isWhole);
}

// poppler searches all the form's fields for each widget a page lists, and refuses a page that
// lists more than 10,000 annotations: a page of 10,000 widget fields took 8 s before it drew, and
// one of 10,001 squares was not drawn at all. Past that many, the page draws the first 10,000 and
// says it is not whole.
TEST(PdfPageRasterizerLimits, APageOfManyAnnotationsIsDrawnInTime)
{
    struct Case {
        const char* name;
        std::size_t count;
        bool asFields;
        bool isWhole;
    };
    const Case cases[] = {{"10,000 widget fields", 10'000, true, true},
                          {"10,000 squares", 10'000, false, true},
                          {"10,001 squares", 10'001, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document =
            PdfDocument::fromBytes(test::annotationsOnOnePage(c.count, c.asFields));
        const auto start = threadTime();
        const auto image = PdfPageRasterizer(document).render(0, 1, PdfPixelFormat::gray8);
        EXPECT_LT(threadTime() - start, drawingBudget() / 2);
        EXPECT_GT(image.width, 0);
        EXPECT_EQ(image.isWhole, c.isWhole);
    }
}

// poppler finds the page each field's widget names by walking the page list from its start: a
// form of 50,000 pages with a field on each took 47 s to draw its first page. Fields that name
// no page at all are drawn about as fast as fields that name none. A sanitized build slows the
// layer's own work and not poppler's walk, so there the comparison is weaker but still holds.
TEST(PdfPageRasterizerLimits, FieldsNamingAPageAreNotLookedUpAmongAllPages)
{
    const auto drawingTime = [](const std::string& entry) {
        const auto document = PdfDocument::fromBytes(test::fieldsOverPages(8'000, 5'000, entry));
        return test::threadTimeOf([&] {
            EXPECT_TRUE(PdfPageRasterizer(document).render(0, 1, PdfPixelFormat::gray8).isWhole);
        });
    };
    const auto unnamed = drawingTime("");
    const auto named = drawingTime("/P 1 0 R");
    EXPECT_LT(named, unnamed * 3 / 2 + std::chrono::milliseconds(50))
        << named.count() << " ns against " << unnamed.count();
}

} // namespace
} // namespace orvane
