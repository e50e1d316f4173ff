#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "support/HostileTextPages.h"
#include "support/PeakMemory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace orvane {
namespace {

// Draws the page at the page view's scale and a thumbnail's; true when each drawing ended with an
// image of the page or with the rasterizer's own error.
bool drawsOrRefuses(const test::HostileTextPage& page, int* cutShort = nullptr)
{
    const auto document = PdfDocument::fromBytes(page.bytes);
    const PdfPageRasterizer rasterizer(document);
    for (const auto& [scale, format] :
         {std::pair{2.0, PdfPixelFormat::argb32}, std::pair{0.25, PdfPixelFormat::gray8}}) {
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

// Every hostile page of the page-text table is drawn to its end or cut short by the drawing's
// time, never kept drawing for minutes. Cut short at drawingTime, it is too slow for the sanitizer
// run: disabled among the discovered tests and run on its own (label "long").
TEST(PdfPageRasterizerLimits, DISABLED_HostilePagesDrawWithinTheirTime)
{
    for (const auto& page : test::hostileTextPages()) {
        SCOPED_TRACE(page.name);
        const auto start = std::chrono::steady_clock::now();
        int cutShort = 0;
        EXPECT_TRUE(drawsOrRefuses(page, &cutShort));
        std::fprintf(
            stderr, "%-70s %6.2f s, %d cut short\n", page.name.c_str(),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            cutShort);
    }
}

// Each hostile page is drawn in a process of its own, so that the peak memory is its drawing's own.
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

} // namespace
} // namespace orvane
