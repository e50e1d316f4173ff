/*
 * Checks that a JPEG or raw samples become a one-image PDF page, filled edge to edge and the right
 * way up. Synthetic two-tone pixels go in through fromJpeg or fromPixels, and the resulting bytes
 * are examined twice: structurally through qpdf, for filter, colour space and stream data, and
 * visually by counting inked pixels in a render. The last test feeds malformed input and expects
 * one and the same error for each case.
 */
#include "core/pdf/PdfImagePage.h"

#include "core/common/Error.h"
#include "support/PdfOutputInspector.h"
#include "support/TempDir.h"

#include <poppler/cpp/poppler-image.h>

#include <gtest/gtest.h>

#include <functional>

namespace orvane {
namespace {

// Dark top half over a light bottom half, so a render shows which way up the image went in.
PdfImagePixels halves(int width, int height, int components)
{
    PdfImagePixels pixels{width, height, components, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * components; ++x) {
            // Rows run from the top down, so at height 30 rows 0 to 14 hold 20 and rows 15 to 29
            // hold 235. Every component gets the same value, which keeps RGB output neutral gray.
            pixels.data += static_cast<char>(y < height / 2 ? 20 : 235);
        }
    }
    return pixels;
}

// Needs three-component pixels: it reads width * 3 bytes per row, so gray data would be read past
// its end.
std::string jpegOf(const PdfImagePixels& pixels, const test::TempDir& dir)
{
    poppler::image image(pixels.width, pixels.height, poppler::image::format_rgb24);
    for (int y = 0; y < pixels.height; ++y) {
        // The image's rows may be padded beyond width * 3 bytes, so each row is found by its
        // stride while the source stays tightly packed.
        char* row = image.data() + static_cast<std::ptrdiff_t>(y) * image.bytes_per_row();
        for (int x = 0; x < pixels.width * 3; ++x) {
            row[x] = pixels.data[static_cast<std::size_t>(y * pixels.width * 3 + x)];
        }
    }
    const auto path = dir / "image.jpg";
    EXPECT_TRUE(image.save(path.string(), "jpeg"));
    return test::readAll(path);
}

QPDFObjectHandle onlyImage(QPDF& pdf)
{
    auto page = pdf.getAllPages().at(0);
    return page.getKey("/Resources").getKey("/XObject").getKey("/Im0");
}

void expectUprightOnPage(const std::string& pdf, double width, double height)
{
    // The bands avoid the seam between the halves, where scaling and JPEG loss blur the edge: at
    // height 300 they cover 180 to 270 and 30 to 120, with the seam at 150. An upside-down image
    // would fail both checks.
    EXPECT_GT(test::inkedPixels(pdf, 0, {0, height * 0.6, width, height * 0.3}), 1000);
    EXPECT_EQ(test::inkedPixels(pdf, 0, {0, height * 0.1, width, height * 0.3}), 0);
}

TEST(PdfImagePage, PassesJpegThroughScaledToThePage)
{
    test::TempDir dir;
    const std::string jpeg = jpegOf(halves(40, 30, 3), dir);
    const std::string pdf = PdfImagePage::fromJpeg(jpeg, 400, 300);

    const auto out = test::openStrict(pdf);
    ASSERT_EQ(out->getAllPages().size(), 1u);
    auto page = out->getAllPages().at(0);
    EXPECT_EQ(page.getKey("/MediaBox").unparse(), "[ 0 0 400 300 ]");
    auto image = onlyImage(*out);
    ASSERT_TRUE(image.isStream());
    EXPECT_EQ(image.getDict().getKey("/Filter").getName(), "/DCTDecode");
    EXPECT_EQ(image.getDict().getKey("/Width").getIntValue(), 40);
    EXPECT_EQ(image.getDict().getKey("/Height").getIntValue(), 30);
    EXPECT_EQ(image.getDict().getKey("/ColorSpace").getName(), "/DeviceRGB");
    const auto raw = image.getRawStreamData();
    // Raw data is the stream before any filter is undone, so equality shows the JPEG was embedded
    // without being encoded again.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize()), jpeg);
    expectUprightOnPage(pdf, 400, 300);
    // Equal input must give equal bytes, so nothing that varies between calls may enter the
    // output.
    EXPECT_EQ(PdfImagePage::fromJpeg(jpeg, 400, 300), pdf);
}

TEST(PdfImagePage, CompressesPixelsWithFlate)
{
    struct Case {
        std::string_view name;
        int components;
        std::string colorSpace;
    };
    const std::vector<Case> cases = {{"gray", 1, "/DeviceGray"}, {"rgb", 3, "/DeviceRGB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pixels = halves(64, 48, c.components);
        const std::string pdf = PdfImagePage::fromPixels(pixels, 640, 480);
        const auto out = test::openStrict(pdf);
        auto image = onlyImage(*out);
        EXPECT_EQ(image.getDict().getKey("/Filter").getName(), "/FlateDecode");
        EXPECT_EQ(image.getDict().getKey("/ColorSpace").getName(), c.colorSpace);
        const auto decoded = image.getStreamData();
        // Flate is lossless, so the decoded samples must match exactly: 64 * 48 = 3072 bytes for
        // gray, 9216 for RGB.
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(decoded->getBuffer()), decoded->getSize()),
            pixels.data);
        expectUprightOnPage(pdf, 640, 480);
    }
}

TEST(PdfImagePage, KeepsPagesAtLeastOnePointWide)
{
    // The three bytes fit a 1 by 1 RGB image, leaving the page size as the only thing out of
    // range; 0 and -5 both become 1.
    const std::string pdf = PdfImagePage::fromPixels({1, 1, 3, "\x10\x20\x30"}, 0, -5);
    const auto out = test::openStrict(pdf);
    auto page = out->getAllPages().at(0);
    EXPECT_EQ(page.getKey("/MediaBox").unparse(), "[ 0 0 1 1 ]");
}

TEST(PdfImagePage, RejectsImagesItCannotPlace)
{
    test::TempDir dir;
    const std::string jpeg = jpegOf(halves(8, 8, 3), dir);
    struct Case {
        std::string_view name;
        std::function<std::string()> make;
    };
    const std::vector<Case> cases = {
        {"empty jpeg", [] { return PdfImagePage::fromJpeg("", 10, 10); }},
        {"png bytes", [] { return PdfImagePage::fromJpeg("\x89PNG\r\n\x1a\n0000", 10, 10); }},
        {"jpeg cut before its frame",
         [&] { return PdfImagePage::fromJpeg(jpeg.substr(0, 20), 10, 10); }},
        {"no pixels",
         [] {
             // Zero samples agree with the empty data, so the refusal has to come from the
             // dimensions.
             return PdfImagePage::fromPixels({0, 0, 3, ""}, 10, 10);
         }},
        {"two components",
         [] {
             // Two bytes are the right length for 1 * 1 * 2, so only the component count can be at
             // fault.
             return PdfImagePage::fromPixels({1, 1, 2, "ab"}, 10, 10);
         }},
        {"data too short",
         [] {
             // 2 * 2 * 3 calls for 12 bytes and gets 3.
             return PdfImagePage::fromPixels({2, 2, 3, "abc"}, 10, 10);
         }},
        {"data too long",
         [] {
             return PdfImagePage::fromPixels({1, 1, 1, "ab"}, 10, 10);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.make();
            ADD_FAILURE() << "accepted";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), "OrvaneDesk.PDFImagePage");
            EXPECT_EQ(error.code(), static_cast<int>(PdfImagePageError::invalidImage));
            EXPECT_EQ(error.sentence(), sentence(PdfImagePageError::invalidImage));
        }
    }
}

} // namespace
} // namespace orvane
