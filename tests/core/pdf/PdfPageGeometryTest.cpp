/*
 * Checks how a page's boxes and rotation are read from a PDF, and how points and rectangles are
 * mapped between page space and the turned display. The first test builds one document with a page
 * per rule and compares what `read` returns. The second fills in geometries by hand, so the
 * mapping is tested apart from reading. The last joins both: it reads an offset, rotated page and
 * maps a grid of points there and back.
 */
#include "core/pdf/PdfPageGeometry.h"

#include "core/pdf/PdfDocument.h"
#include "support/PdfFixtureBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

using B = test::PdfFixtureBuilder;

TEST(PdfPageGeometry, ReadsBoxesAndRotationIncludingInheritedValues)
{
    B b;
    // The inherited box differs from the 612 x 792 expected of pages with their own, so the
    // expected size tells which one was used.
    b.inheritedPageAttributes(B::Rect{0, 0, 595, 842}, 270);
    b.page();
    b.page({.mediaBox = B::Rect{100, 100, 712, 892}});
    b.page({.cropBox = B::Rect{50, 60, 550, 760}, .rotate = 90});
    b.page({.mediaBox = std::nullopt});
    b.page({.mediaBox = B::Rect{612, 792, 0, 0}, .rotate = -90});
    // Clipped to the media box, x runs from 0 to 100 and y from 700 to 792, which leaves 100 x 92.
    b.page({.cropBox = B::Rect{-50, 700, 100, 900}, .rotate = 45});
    b.page({.mediaBox = std::nullopt, .rotate = 0});
    b.page({.cropBox = B::Rect{700, 700, 800, 800}, .rotate = 450});
    const auto document = PdfDocument::fromBytes(b.build());

    struct Case {
        std::string_view name;
        int page;
        // The builder takes two opposite corners, while these hold origin and size: corners 50,
        // 60, 550, 760 become 50, 60, 500, 700.
        PdfRect media;
        PdfRect crop;
        int rotation;
    };
    const std::vector<Case> cases = {
        {"rotation inherited", 0, {0, 0, 612, 792}, {0, 0, 612, 792}, 270},
        {"media box not at the origin", 1, {100, 100, 612, 792}, {100, 100, 612, 792}, 270},
        {"crop box and own rotation", 2, {0, 0, 612, 792}, {50, 60, 500, 700}, 90},
        {"media box inherited", 3, {0, 0, 595, 842}, {0, 0, 595, 842}, 270},
        {"corners reversed, negative rotation", 4, {0, 0, 612, 792}, {0, 0, 612, 792}, 270},
        {"crop box cut to the media box, odd rotation", 5, {0, 0, 612, 792}, {0, 700, 100, 92}, 0},
        {"own zero rotation wins", 6, {0, 0, 595, 842}, {0, 0, 595, 842}, 0},
        {"crop box outside the media box", 7, {0, 0, 612, 792}, {0, 0, 612, 792}, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto geometry = PdfPageGeometry::read(document, c.page);
        // An empty result must end the test here, as the lines below dereference it.
        ASSERT_TRUE(geometry.has_value());
        EXPECT_EQ(geometry->mediaBox, c.media);
        EXPECT_EQ(geometry->cropBox, c.crop);
        EXPECT_EQ(geometry->rotation, c.rotation);
    }
    // The eight pages have indexes 0 to 7, so 8 is the first past the end.
    EXPECT_FALSE(PdfPageGeometry::read(document, 8).has_value());
    EXPECT_FALSE(PdfPageGeometry::read(document, -1).has_value());
}

TEST(PdfPageGeometry, MapsPagePointsToTheDisplayAndBack)
{
    // Crop box 500 x 700 at (50, 60); the display is 500 x 700, or 700 x 500 when turned.
    struct Case {
        int rotation;
        PdfPoint page;
        PdfPoint display;
        double displayWidth;
    };
    // Display y grows downwards from the top edge. At 270, page point (150.25, 100.5) lies
    // (100.25, 40.5) into the crop box and lands at (700 - 40.5, 500 - 100.25).
    const std::vector<Case> cases = {
        {0, {50, 60}, {0, 700}, 500},     {0, {550, 760}, {500, 0}, 500},
        {90, {50, 60}, {0, 0}, 700},      {90, {550, 60}, {0, 500}, 700},
        {90, {50, 760}, {700, 0}, 700},   {180, {50, 60}, {500, 0}, 500},
        {180, {550, 760}, {0, 700}, 500}, {270, {50, 60}, {700, 500}, 700},
        {270, {550, 760}, {0, 0}, 700},   {270, {150.25, 100.5}, {659.5, 399.75}, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rotation) + " at " + std::to_string(c.page.x) + "," +
                     std::to_string(c.page.y));
        const PdfPageGeometry geometry{{0, 0, 612, 792}, {50, 60, 500, 700}, c.rotation};
        EXPECT_DOUBLE_EQ(geometry.displayWidth(), c.displayWidth);
        const PdfPoint shown = geometry.toDisplay(c.page);
        EXPECT_NEAR(shown.x, c.display.x, 0.01);
        EXPECT_NEAR(shown.y, c.display.y, 0.01);
        const PdfPoint back = geometry.fromDisplay(shown);
        EXPECT_NEAR(back.x, c.page.x, 0.01);
        EXPECT_NEAR(back.y, c.page.y, 0.01);
    }
}

TEST(PdfPageGeometry, RotatedPageWithOffsetCropBoxRoundTripsEveryPoint)
{
    B b;
    b.page({.mediaBox = B::Rect{20, 30, 632, 822},
            .cropBox = B::Rect{70, 90, 570, 790},
            .rotate = 90});
    const auto geometry = PdfPageGeometry::read(PdfDocument::fromBytes(b.build()), 0);
    ASSERT_TRUE(geometry.has_value());
    for (double x = 70; x <= 570; x += 37.3) {
        for (double y = 90; y <= 790; y += 41.7) {
            const PdfPoint back = geometry->fromDisplay(geometry->toDisplay(PdfPoint{x, y}));
            EXPECT_NEAR(back.x, x, 0.01);
            EXPECT_NEAR(back.y, y, 0.01);
        }
    }
    // At 90 degrees the axes swap: x becomes 100 - 90 = 10, y becomes 100 - 70 = 30, and width and
    // height trade places.
    const PdfRect shown = geometry->toDisplay(PdfRect{100, 100, 200, 50});
    EXPECT_EQ(shown, (PdfRect{10, 30, 50, 200}));
    EXPECT_EQ(geometry->fromDisplay(shown), (PdfRect{100, 100, 200, 50}));
}

} // namespace
} // namespace orvane
