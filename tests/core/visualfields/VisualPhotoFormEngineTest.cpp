/*
 * Checks how a photo file becomes a one-page document: the page size, the quality warnings, the
 * decoding of pixel formats, the refusal of bad files and the cutting out of a sheet that lies on
 * a darker ground. Most tests build their image bytes in memory, write them to a temporary folder
 * and pass the path to loadPhoto. Where the picture itself matters, the resulting page is rendered
 * to grey and judged by the level of chosen pixels, with thresholds wide enough to absorb
 * compression and resampling.
 */
#include <leptonica/allheaders.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "VisualFieldsTestSupport.h"
#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfPageGeometry.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "core/visualfields/VisualPhotoFormEngine.h"
#include "support/PagePhoto.h"
#include "support/PdfFixtureBuilder.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

using W = VisualPhotoQualityWarning;

// A uniformly black image, encoded by leptonica. depth 8 is grey, 32 is RGB.
std::string blackImage(int width, int height, int depth, bool jpeg)
{
    // pixCreate clears every pixel to zero, which is black at 8 and 32 bits, so nothing needs to
    // be drawn.
    PIX* pix = pixCreate(width, height, depth);
    l_uint8* data = nullptr;
    size_t size = 0;
    const l_ok failed =
        jpeg ? pixWriteMemJpeg(&data, &size, pix, 75, 0) : pixWriteMemPng(&data, &size, pix, 0);
    pixDestroy(&pix);
    EXPECT_EQ(failed, 0);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // The encoded buffer was allocated by leptonica and must go back through lept_free, after its
    // bytes have been copied into the string.
    lept_free(data);
    return bytes;
}

// PNG stores its integers with the most significant byte first: 20000, or 0x4E20, is appended as
// 00 00 4E 20.
void appendBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// A PNG signature and header chunk claiming the given size, with no pixel data at all.
std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height)
{
    // The chunk begins with its type name because the PNG checksum covers the type and the data
    // but not the length, which is why the length goes straight into png below.
    std::string chunk = "IHDR";
    appendBigEndian(chunk, width);
    appendBigEndian(chunk, height);
    // The length is given because the literal holds zero bytes, which would otherwise end the
    // string early.
    chunk += std::string("\x08\x02\x00\x00\x00", 5);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    // The length counts the data alone, without the four letters of the type: 4 for the width, 4
    // for the height and 5 more bytes make 13.
    appendBigEndian(png, 13);
    png += chunk;
    appendBigEndian(
        png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(chunk.data()),
                                              static_cast<uInt>(chunk.size()))));
    // Decoders want a few bytes more than the header before they look at it.
    return png + std::string(16, '\0');
}

TEST(VisualPhotoFormEngine, PageKeepsTheImageShapeWithin1000Points)
{
    struct Case {
        VisualPhotoPixelSize pixels;
        Rect page;
    };
    // The longer side is brought down to 1000 and the other follows: 3024 * 1000 / 4032 = 750. An
    // image already within 1000, such as 800 by 600, keeps its size and is not enlarged. An empty
    // size becomes a page of 1 by 1, so no page has zero area.
    const std::vector<Case> cases = {
        {{4032, 3024}, {0, 0, 1000, 750}},
        {{3024, 4032}, {0, 0, 750, 1000}},
        {{800, 600}, {0, 0, 800, 600}},
        {{0, 0}, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pixels.width) + "x" + std::to_string(c.pixels.height));
        test::expectRectNear(VisualPhotoFormEngine::pageBoundsForImage(c.pixels), c.page);
    }
}

TEST(VisualPhotoFormEngine, WarningsFollowSizeFormatAndName)
{
    struct Case {
        std::string_view name;
        VisualPhotoPixelSize pixels;
        int bitsPerPixel;
        bool monochromeModel;
        std::string fileName;
        std::vector<W> warnings;
    };
    // The limits are tested from both sides. A short side of 899 warns and 900 does not; a ratio
    // of 3000 / 1000 = 3 warns and exactly 2.6 does not. The word for night counts in any letter
    // case and inside another word, as in knight.
    const std::vector<Case> cases = {
        {"899 short side", {899, 1200}, 24, false, "form.jpg", {W::lowResolution}},
        {"900 short side", {900, 1200}, 24, false, "form.jpg", {}},
        {"wide", {3000, 1000}, 24, false, "form.jpg", {W::veryWideOrCropped}},
        {"tall", {1000, 3000}, 24, false, "form.jpg", {W::veryTallOrNarrow}},
        {"ratio exactly 2.6", {2600, 1000}, 24, false, "form.jpg", {}},
        {"one pixel", {1, 1}, 24, false, "form.png", {W::lowResolution}},
        {"8-bit grey", {1200, 1600}, 8, true, "form.png", {W::monochrome}},
        {"16-bit grey", {1200, 1600}, 16, true, "form.png", {W::monochrome}},
        {"RGB", {1200, 1600}, 24, false, "form.png", {}},
        {"night in capitals", {1200, 1600}, 24, false, "Night-Form.JPG", {W::lowLightLikely}},
        {"night inside a word", {1200, 1600}, 24, false, "knight.png", {W::lowLightLikely}},
        {"night in Chinese", {1200, 1600}, 24, false, "form-黑夜.png", {W::lowLightLikely}},
        {"all at once",
         {100, 400},
         8,
         true,
         "night.png",
         {W::lowResolution, W::veryTallOrNarrow, W::monochrome, W::lowLightLikely}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole vectors are compared, so the order of the warnings is fixed too: size, shape,
        // colour, then file name, as the last case shows with all four kinds.
        EXPECT_EQ(VisualPhotoFormEngine::qualityWarnings(c.pixels, c.bitsPerPixel,
                                                         c.monochromeModel, c.fileName),
                  c.warnings);
    }
    EXPECT_EQ(VisualPhotoQualityWarnings::message(W::monochrome),
              "The photo is monochrome. OCR can still work, but faint lines may be lost.");
}

TEST(VisualPhotoFormEngine, LargeJpegFillsAThousandPointPage)
{
    test::TempDir dir;
    // At 4032 by 3024 the photo has about 12 megapixels, well under the limit of 100, and its
    // short side and ratio raise no warning.
    const auto file = dir.write("form.jpg", blackImage(4032, 3024, 32, true));
    const auto canvas = VisualPhotoFormEngine::loadPhoto(file);
    EXPECT_EQ(canvas.sourceName, "form.jpg");
    EXPECT_EQ(canvas.sourceURL, file);
    EXPECT_EQ(canvas.pixelSize, (VisualPhotoPixelSize{4032, 3024}));
    test::expectRectNear(canvas.pageBounds, {0, 0, 1000, 750});
    EXPECT_TRUE(canvas.warnings.empty());
    // Stops the test here if there is no page, since page 0 is read and rendered next.
    ASSERT_EQ(canvas.document.pageCount(), 1);
    const auto geometry = PdfPageGeometry::read(canvas.document, 0);
    EXPECT_EQ(geometry->mediaBox, (PdfRect{0, 0, 1000, 750}));

    // The image covers the whole page: every corner is dark.
    const auto image = PdfPageRasterizer(canvas.document).render(0, 0.1, PdfPixelFormat::gray8);
    // At scale 0.1 the page of 1000 by 750 points comes out at about 100 by 75 pixels. The offset
    // is built from bytesPerRow, not the width, because a row may carry padding at its end.
    const auto pixel = [&](int x, int y) {
        return image.pixels[static_cast<std::size_t>(y * image.bytesPerRow + x)];
    };
    EXPECT_LT(pixel(0, 0), 64);
    EXPECT_LT(pixel(image.width - 1, 0), 64);
    EXPECT_LT(pixel(0, image.height - 1), 64);
    EXPECT_LT(pixel(image.width - 1, image.height - 1), 64);
}

// Encodes and destroys pix, so it takes over ownership. The caller must not use its pointer
// afterwards, because pixDestroy clears only this function's copy of it.
std::string encodedPng(PIX* pix)
{
    l_uint8* data = nullptr;
    size_t size = 0;
    EXPECT_EQ(pixWriteMemPng(&data, &size, pix, 0), 0);
    pixDestroy(&pix);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    lept_free(data);
    return bytes;
}

TEST(VisualPhotoFormEngine, PngPixelFormatsAreDecodedAsThePageShowsThem)
{
    PIX* transparent = pixCreate(200, 100, 32);
    // Four samples per pixel make leptonica write the alpha channel. pixCreate left that at zero
    // as well, so the image is black but fully transparent.
    pixSetSpp(transparent, 4);
    PIX* bilevel = pixCreate(200, 100, 1);
    // In leptonica's 1-bit images a set bit is black, the reverse of the deeper formats, so this
    // image has to be filled to be dark.
    pixSetAll(bilevel);
    struct Case {
        std::string_view name;
        std::string png;
        bool isDark;
        std::vector<W> warnings;
    };
    // Every image is 200 by 100: its short side is far below 900, hence the low resolution warning
    // in each case, and its ratio of 2 stays under the limit for wide photos. The transparent
    // image must look white although its colour samples are black.
    const std::vector<Case> cases = {
        {"8-bit grey", blackImage(200, 100, 8, false), true, {W::lowResolution, W::monochrome}},
        {"RGB", blackImage(200, 100, 32, false), true, {W::lowResolution}},
        {"transparent RGBA lies on white", encodedPng(transparent), false, {W::lowResolution}},
        {"1-bit", encodedPng(bilevel), true, {W::lowResolution, W::monochrome}},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir.write("scan.png", c.png);
        const auto canvas = VisualPhotoFormEngine::loadPhoto(file);
        test::expectRectNear(canvas.pageBounds, {0, 0, 200, 100});
        EXPECT_EQ(canvas.warnings, c.warnings);
        // At scale 1 a point becomes a pixel, so the centre of the page is column 100 of row 50.
        const auto image = PdfPageRasterizer(canvas.document).render(0, 1, PdfPixelFormat::gray8);
        const auto centre = image.pixels[static_cast<std::size_t>(50 * image.bytesPerRow + 100)];
        EXPECT_EQ(centre < 64, c.isDark);
        // Rules out middling greys. Without it, a half-blended level such as 128 would pass as not
        // dark.
        EXPECT_TRUE(centre < 64 || centre > 192);
    }
}

TEST(VisualPhotoFormEngine, OddFileNamesAreKeptAsTheyAre)
{
    test::TempDir dir;
    // Holds a control character and two bytes that are not valid UTF-8. The name must come back
    // byte for byte, and the search for night must still work on it.
    const std::string name = "scan\x01 Night \xff\xfe.jpg";
    // With 1200 by 1000 pixels in colour, size, shape and colour raise nothing, which leaves the
    // name as the only source of a warning.
    const auto file = dir.write(name, blackImage(1200, 1000, 32, true));
    const auto canvas = VisualPhotoFormEngine::loadPhoto(file);
    EXPECT_EQ(canvas.sourceName, name);
    EXPECT_EQ(canvas.warnings, (std::vector<W>{W::lowLightLikely}));
}

TEST(VisualPhotoFormEngine, BadFilesAreRefusedWithASentence)
{
    test::TempDir dir;
    const std::string png = blackImage(200, 100, 32, false);
    const std::string jpeg = blackImage(200, 100, 8, true);
    struct Case {
        std::string_view name;
        std::string fileName;
        std::string bytes;
        std::string sentence;
    };
    // The first 60 bytes of the PNG hold its 8-byte signature and 25-byte header chunk, so the
    // size is readable but the picture is cut off; the JPEG loses only its last 40 bytes. Neither
    // may open as a partial image. The huge file claims 20000 * 20000 = 400 megapixels and has no
    // pixel data, so its own sentence can only come from a size check made before decoding.
    const std::vector<Case> cases = {
        {"text named png", "form.png", "Name: ____\n", "The image could not be opened."},
        {"empty", "form.jpg", "", "The image could not be opened."},
        {"truncated png", "form.png", png.substr(0, 60), "The image could not be opened."},
        {"truncated jpeg", "form.jpg", jpeg.substr(0, jpeg.size() - 40),
         "The image could not be opened."},
        {"only a jpeg marker", "form.jpg", "\xFF\xD8\xFF\xE0 not really a jpeg file",
         "The image could not be opened."},
        {"over 100 megapixels", "huge.png", pngHeaderOnly(20000, 20000),
         "The image is larger than 100 megapixels and could not be opened."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir.write(c.fileName, c.bytes);
        try {
            VisualPhotoFormEngine::loadPhoto(file);
            // Reached only when loadPhoto returns normally, which would otherwise let the case
            // pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), VisualPhotoFormEngine::errorDomain);
            EXPECT_EQ(error.code(), 1);
            EXPECT_EQ(error.sentence(), c.sentence);
        }
    }
    try {
        // This file was never written. The error then comes from file reading and carries that
        // domain, not the photo engine's.
        VisualPhotoFormEngine::loadPhoto(dir / "missing.png");
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), "OrvaneDesk.FileIO");
    }
}

// A sheet photographed on a darker table, held at an angle or turned, opens as the sheet alone:
// the page's shape, paper in every corner, and its print where the page puts it. A scan that
// fills the image, a sheet running out of the photo, a ground as light as paper and a sheet
// whose paper a dark band cuts in two keep the whole image.
TEST(VisualPhotoFormEngine, ASheetOnADarkerGroundOpensAsTheSheetAlone)
{
    // Builds two pages, each with a printed name. The first also has a black square from 100 to
    // 200 points both ways, which later shows where the print ended up.
    test::PdfFixtureBuilder builder;
    builder.page().content("0 g 100 100 100 100 re f").text(72, 700, "Name", 12);
    // A dark band across the whole sheet cuts its paper in two.
    builder.page().content("0 g 0 500 612 30 re f").text(72, 700, "Name", 12);
    const auto page = PdfDocument::fromBytes(builder.build());
    struct Case {
        std::string_view name;
        test::PagePhotoOptions options;
        bool isRectified;
        int pageIndex = 0;
    };
    // The rectified cases all leave a margin of dark ground around the sheet. The others each take
    // something away: no margin at all, a ground at level 235 that is too close to paper, or a
    // band that splits the sheet on page 1.
    const std::vector<Case> cases{
        {"held at an angle", {.dpi = 100, .keystone = 0.08, .groundMargin = 0.06}, true},
        {"turned on the table", {.dpi = 100, .degrees = 4, .groundMargin = 0.05}, true},
        {"shaded, small keystone",
         {.dpi = 150, .shade = 40, .keystone = 0.03, .groundMargin = 0.04},
         true},
        {"a scan", {.dpi = 100, .degrees = 2}, false},
        {"running out at the bottom", {.dpi = 100, .keystone = 0.08}, false},
        {"ground as light as paper",
         {.dpi = 100, .keystone = 0.08, .groundMargin = 0.06, .groundLevel = 235},
         false},
        {"cut by a dark band: never a part of the sheet",
         {.dpi = 100, .keystone = 0.08, .groundMargin = 0.06},
         false,
         1},
    };
    const test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto photo = test::photographPage(page, c.pageIndex, c.options);
        ASSERT_TRUE(photo);
        const auto canvas = VisualPhotoFormEngine::loadPhoto(dir.write("form.jpg", photo->jpeg));
        if (!c.isRectified) {
            // Falling back means keeping the photo's exact pixel size, not something close to it.
            EXPECT_EQ(canvas.pixelSize, (VisualPhotoPixelSize{static_cast<double>(photo->width),
                                                              static_cast<double>(photo->height)}));
            continue;
        }
        // A letter page has a ratio of 792 / 612, about 1.294. The sheet must come close to that,
        // and be narrower than the photo because the ground beside it is gone.
        EXPECT_NEAR(canvas.pixelSize.height / canvas.pixelSize.width, 792.0 / 612.0, 0.04);
        EXPECT_LT(canvas.pixelSize.width, photo->width);
        const auto image = PdfPageRasterizer(canvas.document).render(0, 0.5, PdfPixelFormat::gray8);
        // Takes fractions of the width and height, measured from the top left. The clamp keeps a
        // fraction of 1 on the last pixel instead of one past it.
        const auto pixel = [&](double x, double y) {
            const int px = std::clamp(static_cast<int>(x * image.width), 0, image.width - 1);
            const int py = std::clamp(static_cast<int>(y * image.height), 0, image.height - 1);
            return static_cast<int>(static_cast<unsigned char>(
                image.pixels[static_cast<std::size_t>(py * image.bytesPerRow + px)]));
        };
        // Samples one percent in from each corner, where any ground left over by a loose cut would
        // show up dark.
        for (const auto& [x, y] :
             {std::pair{0.01, 0.01}, {0.99, 0.01}, {0.01, 0.99}, {0.99, 0.99}}) {
            EXPECT_GT(pixel(x, y), 150) << x << ", " << y;
        }
        // Probes the middle of the square at 150, 150 points. PDF measures y from the bottom and
        // the image from the top, so the row is 1 - 150 / 792, about 0.81 of the way down. The
        // next probe, at x 250, lies 50 points to the right of the square and must be paper, which
        // shows the print was neither shifted nor smeared.
        EXPECT_LT(pixel(150.0 / 612, 1 - 150.0 / 792), 100);
        EXPECT_GT(pixel(250.0 / 612, 1 - 150.0 / 792), 150);
    }
}

} // namespace
} // namespace orvane
