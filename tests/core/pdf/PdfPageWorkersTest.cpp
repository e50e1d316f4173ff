#include "core/common/Cancelled.h"
#include "core/common/Error.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "core/pdf/PdfTextExtractor.h"
#include "support/HostileTextPages.h"
#include "support/PdfFixtureBuilder.h"
#include "support/PeakMemory.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace orvane {
namespace {

using B = test::PdfFixtureBuilder;

std::string plainPage()
{
    B b;
    b.page();
    b.text(72, 700, "Plain words", 24);
    return b.build();
}

// The page is not drawn whole: refused as not drawn, or cut short.
bool isNotDrawnWhole(const PdfPageRasterizer& rasterizer, double scale)
{
    try {
        return !rasterizer.render(0, scale, PdfPixelFormat::argb32).isWhole;
    } catch (const Error& error) {
        return error.code() == static_cast<int>(PdfDocumentError::cannotRender);
    }
}

// What the plain page gives, drawn and read in this process's workers.
bool plainPageDrawsAndReads()
{
    const auto document = PdfDocument::fromBytes(plainPage());
    const auto image = PdfPageRasterizer(document).render(0, 1, PdfPixelFormat::gray8);
    return image.isWhole &&
           PdfTextExtractor::pageText(document, 0).find("Plain words") != std::string::npos;
}

// poppler parses every listing of a function anew: 16.7 million functions from 3 KB took the
// whole machine's memory and ended the program. Each page is opened, read and drawn at the page
// view's scale in a process of its own, whose memory stays far below poppler's need; its text is
// said not to be read where a reader parses the functions for it, the page not to be drawn whole,
// and a fresh worker then draws and reads a plain page. Each road waits out a worker's deadline:
// disabled among the discovered tests and run on its own (label "long").
TEST(PdfPageWorkersDeathTest, DISABLED_FunctionsListedOverAndOverEndTheirWorkerNotTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr long boundKilobytes = 256 * 1024;
    for (const auto& page : test::functionFanOutPages()) {
        SCOPED_TRACE(page.name);
        EXPECT_EXIT(
            test::exitWithinMemory(
                [&] {
                    const auto document = PdfDocument::fromBytes(page.bytes);
                    const auto text = PdfTextExtractor::pageText(document, 0);
                    const bool read =
                        PdfTextExtractor::leftOutText(document) == page.passesLimits &&
                        (page.shown.empty() || text.find(page.shown.front()) != std::string::npos);
                    const PdfPageRasterizer rasterizer(document);
                    return read && isNotDrawnWhole(rasterizer, 2) && plainPageDrawsAndReads();
                },
                boundKilobytes),
            testing::ExitedWithCode(0), "");
    }
}

// A page drawn larger than a worker's memory allows ends that worker: the page is not drawn, and
// the next page is. Sanitized builds run their workers without the cap.
TEST(PdfPageWorkers, APageDrawnPastTheWorkersMemoryIsNotDrawn)
{
    if (test::sanitizedBuild) {
        GTEST_SKIP() << "workers of sanitized builds have no memory cap";
    }
    const auto document = PdfDocument::fromBytes(plainPage());
    const PdfPageRasterizer rasterizer(document);
    // 96 million pixels of four bytes: the bitmap twice over is past the cap.
    EXPECT_TRUE(isNotDrawnWhole(rasterizer, 14));
    EXPECT_TRUE(rasterizer.render(0, 1, PdfPixelFormat::gray8).isWhole);
}

// A drawing cancelled while its worker draws ends that worker rather than waiting for it: the
// request ends in CancelledError, and after more cancelled drawings than the pool has workers a
// page still draws as it did before, and its text still reads.
TEST(PdfPageWorkers, ACancelledDrawingEndsItsWorkerAndThePoolGoesOn)
{
    const auto document = PdfDocument::fromBytes(plainPage());
    const PdfPageRasterizer rasterizer(document);
    const auto before = rasterizer.render(0, 1, PdfPixelFormat::gray8);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // The first ask comes before the request is sent, the second while the worker draws a
        // page large enough to keep it busy.
        int asked = 0;
        EXPECT_THROW(rasterizer.render(0, 8, PdfPixelFormat::argb32, [&] { return ++asked > 1; }),
                     CancelledError);
        EXPECT_EQ(asked, 2);
    }
    const auto after = rasterizer.render(0, 1, PdfPixelFormat::gray8);
    EXPECT_TRUE(after.isWhole);
    EXPECT_EQ(after.pixels, before.pixels);
    EXPECT_TRUE(plainPageDrawsAndReads());
}

// Pages drawn and read on several threads at once each get a worker of their own, and the same
// answer as one drawn alone, whichever worker kept which document.
TEST(PdfPageWorkers, PagesDrawAndReadAlikeOnSeveralThreadsAtOnce)
{
    B other;
    other.page({.mediaBox = B::Rect{0, 0, 300, 200}});
    other.text(20, 100, "Other page");
    const std::vector<std::string> documents = {plainPage(), other.build()};
    std::vector<PdfRasterImage> alone;
    std::vector<std::string> texts;
    for (const auto& bytes : documents) {
        const auto document = PdfDocument::fromBytes(bytes);
        alone.push_back(PdfPageRasterizer(document).render(0, 1, PdfPixelFormat::gray8));
        texts.push_back(PdfTextExtractor::pageText(document, 0));
    }
    constexpr int threads = 6;
    constexpr int rounds = 4;
    std::vector<int> mismatches(threads, 0);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        running.emplace_back([&, t] {
            const auto which = static_cast<std::size_t>(t) % documents.size();
            for (int round = 0; round < rounds; ++round) {
                const auto document = PdfDocument::fromBytes(documents[which]);
                const auto image = PdfPageRasterizer(document).render(0, 1, PdfPixelFormat::gray8);
                if (image.pixels != alone[which].pixels || image.width != alone[which].width ||
                    PdfTextExtractor::pageText(document, 0) != texts[which]) {
                    ++mismatches[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    for (auto& thread : running) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(threads, 0));
    EXPECT_NE(texts[1].find("Other page"), std::string::npos);
}

} // namespace
} // namespace orvane
