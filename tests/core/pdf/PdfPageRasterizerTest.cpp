/*
 * Builds small PDFs in memory, renders them and checks the resulting pixels and image sizes. Where
 * a drawing's position matters, the expected place comes from PdfPageGeometry read from the same
 * document, so the tests hold the rasterizer and the geometry to one another. Page points pass
 * through toDisplay, and the helpers then scale those display points to pixel positions. Refused
 * requests are checked by the code of the Error they throw.
 */
#include "core/pdf/PdfPageRasterizer.h"

#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfPageGeometry.h"
#include "support/PdfFixtureBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace orvane {
namespace {

using B = test::PdfFixtureBuilder;

// Display coordinates are in points, so multiplying by the image's scale gives pixels: x = 72.3 at
// scale 2 lands in column 144. A position outside the image gives -1, which no real gray value can
// equal.
int grayAt(const PdfRasterImage& image, PdfPoint display)
{
    const int x = static_cast<int>(display.x * image.scale);
    const int y = static_cast<int>(display.y * image.scale);
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
        return -1;
    }
    // Rows are bytesPerRow apart and a column is one byte, so this index suits gray8 images only.
    return image.pixels[static_cast<std::size_t>(y * image.bytesPerRow + x)];
}

int inkedPixels(const PdfRasterImage& image, PdfRect display)
{
    int count = 0;
    // A step of 1 / scale points moves one pixel at a time, half a point at scale 2. The gray >= 0
    // test below keeps positions outside the image from counting as ink.
    for (double y = display.minY(); y < display.maxY(); y += 1 / image.scale) {
        for (double x = display.minX(); x < display.maxX(); x += 1 / image.scale) {
            const int gray = grayAt(image, {x, y});
            count += gray >= 0 && gray < 128 ? 1 : 0;
        }
    }
    return count;
}

TEST(PdfPageRasterizer, DrawsPagePointsWhereTheGeometrySaysTheyAreShown)
{
    struct Case {
        std::string_view name;
        B::PageOptions page;
        int width;
        int height;
    };
    // Sizes are the visible box times the scale of 2: letter gives 612 x 792 points, hence 1224 x
    // 1584, and the 500 x 700 crop box gives 1000 x 1400. Quarter turns swap the two.
    const std::vector<Case> cases = {
        {"letter", {}, 1224, 1584},
        {"media box not at the origin", {.mediaBox = B::Rect{100, 100, 712, 892}}, 1224, 1584},
        {"offset crop box", {.cropBox = B::Rect{50, 60, 550, 760}}, 1000, 1400},
        {"turned 90", {.cropBox = B::Rect{50, 60, 550, 760}, .rotate = 90}, 1400, 1000},
        {"turned 180", {.cropBox = B::Rect{50, 60, 550, 760}, .rotate = 180}, 1000, 1400},
        {"turned 270", {.mediaBox = B::Rect{100, 100, 712, 892}, .rotate = 270}, 1584, 1224},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        B b;
        b.page(c.page);
        // A black square with its lower-left corner 100 points inside the crop box's corner.
        const auto crop = c.page.cropBox.value_or(c.page.mediaBox.value_or(B::letter));
        const double x = crop.llx + 100;
        const double y = crop.lly + 100;
        b.content("0 g " + std::to_string(x) + " " + std::to_string(y) + " 40 40 re f");
        const auto document = PdfDocument::fromBytes(b.build());
        const auto geometry = PdfPageGeometry::read(document, 0);
        ASSERT_TRUE(geometry.has_value());

        const auto image = PdfPageRasterizer(document).render(0, 2, PdfPixelFormat::gray8);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.bytesPerRow, c.width);
        EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(c.width * c.height));
        // The first probe is the centre of the 40-point square; the others lie 20 points beyond
        // its right, top and left edges. Dark inside and light around it ties the square to its
        // place, not merely to its presence.
        EXPECT_LT(grayAt(image, geometry->toDisplay(PdfPoint{x + 20, y + 20})), 64);
        EXPECT_GT(grayAt(image, geometry->toDisplay(PdfPoint{x + 60, y + 20})), 192);
        EXPECT_GT(grayAt(image, geometry->toDisplay(PdfPoint{x + 20, y + 60})), 192);
        EXPECT_GT(grayAt(image, geometry->toDisplay(PdfPoint{x - 20, y + 20})), 192);
    }
}

TEST(PdfPageRasterizer, LeavesWidgetsOutWhenAsked)
{
    B b;
    b.page();
    b.textField({.name = "name", .rect = {72, 700, 272, 730}, .value = "WWWWWWWW"});
    const auto document = PdfDocument::fromBytes(b.build());
    const auto geometry = *PdfPageGeometry::read(document, 0);
    // This PdfRect holds a corner with width and height, while the fixture's rect holds two
    // corners: 72 + 200 = 272 and 700 + 30 = 730 describe the same field.
    const PdfRect field = geometry.toDisplay(PdfRect{72, 700, 200, 30});
    const auto with = PdfPageRasterizer(document, true).render(0, 2, PdfPixelFormat::gray8);
    const auto without = PdfPageRasterizer(document, false).render(0, 2, PdfPixelFormat::gray8);
    EXPECT_GT(inkedPixels(with, field), 200);
    EXPECT_EQ(inkedPixels(without, field), 0);
}

TEST(PdfPageRasterizer, RendersArgbWithoutPadding)
{
    B b;
    b.page({.mediaBox = B::Rect{0, 0, 101, 51}});
    const auto image =
        PdfPageRasterizer(PdfDocument::fromBytes(b.build())).render(0, 1, PdfPixelFormat::argb32);
    EXPECT_EQ(image.width, 101);
    EXPECT_EQ(image.height, 51);
    EXPECT_EQ(image.bytesPerRow, 404);
    ASSERT_EQ(image.pixels.size(), 404U * 51U);
    std::uint32_t corner = 0;
    // The last pixel starts at row 50, column 100: 404 * 50 + 400 = 20600, four bytes before the
    // end. The size assertion above must hold first, or this copy could read past the buffer.
    std::memcpy(&corner, image.pixels.data() + 404 * 50 + 400, 4);
    EXPECT_EQ(corner, 0xFFFFFFFFU);
}

TEST(PdfPageRasterizer, RefusesMissingPagesAndOversizedImages)
{
    B b;
    b.page();
    const PdfPageRasterizer rasterizer(PdfDocument::fromBytes(b.build()));
    struct Case {
        std::string_view name;
        int page;
        double scale;
        PdfDocumentError error;
    };
    // The document has one page, so index 1 is the first out of range. Scale 15 asks for 9180 x
    // 11880, about 109 million pixels.
    const std::vector<Case> cases = {
        {"page out of range", 1, 1, PdfDocumentError::pageOutOfRange},
        {"negative page", -1, 1, PdfDocumentError::pageOutOfRange},
        {"scale zero", 0, 0, PdfDocumentError::imageTooLarge},
        {"scale not a number", 0, std::nan(""), PdfDocumentError::imageTooLarge},
        {"over 100 megapixels", 0, 15, PdfDocumentError::imageTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)rasterizer.render(c.page, c.scale, PdfPixelFormat::gray8);
            // Reached only if render returns; it records a failure without throwing, so the
            // remaining cases still run.
            ADD_FAILURE() << "rendered";
        } catch (const Error& error) {
            EXPECT_EQ(error.code(), static_cast<int>(c.error));
        }
    }
}

TEST(PdfPageRasterizer, DrawsDamagedPagesTheSizeTheGeometryGives)
{
    // poppler reads these boxes and rotations its own way; the pixels must still cover the page
    // as PdfPageGeometry describes it, which is also what the pixel limit is checked against.
    struct Case {
        std::string_view name;
        B::PageOptions page;
    };
    // The crop box starts at x = 700, beyond the 612-point page width, so the two boxes do not
    // overlap. The rotation fits in 64 bits and leaves 90 when divided by 360.
    const std::vector<Case> cases = {
        {"media box of zero height",
         {.mediaBox = std::nullopt, .extra = "/MediaBox [0 0 1000000 0]"}},
        {"media box of zero width", {.mediaBox = std::nullopt, .extra = "/MediaBox [0 0 0 792]"}},
        {"crop box outside the media box", {.cropBox = B::Rect{700, 700, 800, 800}}},
        {"rotation past 32 bits", {.extra = "/Rotate 9000000000000000090"}},
    };
    // At scale 1 a point is a pixel, so the display size compares directly with the image size,
    // with one pixel allowed for rounding.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        B b;
        b.page(c.page);
        const auto document = PdfDocument::fromBytes(b.build());
        const auto geometry = PdfPageGeometry::read(document, 0);
        ASSERT_TRUE(geometry.has_value());
        const auto image = PdfPageRasterizer(document).render(0, 1, PdfPixelFormat::gray8);
        EXPECT_NEAR(image.width, geometry->displayWidth(), 1);
        EXPECT_NEAR(image.height, geometry->displayHeight(), 1);
    }
}

} // namespace
} // namespace orvane
