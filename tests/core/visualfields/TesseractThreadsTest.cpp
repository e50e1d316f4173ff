#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "core/visualfields/VisualTextRecognizer.h"
#include "support/PdfFixtureBuilder.h"

namespace orvane {
namespace {

std::ptrdiff_t threadCount()
{
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                         std::filesystem::directory_iterator());
}

// tesseract's OpenMP runtime keeps the threads a parallel loop started, so any thread more after
// a recognition than before it is one that recognition started.
TEST(TesseractThreads, RecognitionRunsOnTheCallingThreadAlone)
{
    if (std::getenv("OMP_THREAD_LIMIT") != nullptr) {
        GTEST_SKIP() << "OMP_THREAD_LIMIT is set for the whole process, which hides the "
                        "recogniser's own limit";
    }
    if (std::thread::hardware_concurrency() < 2) {
        GTEST_SKIP() << "one processor: OpenMP starts no threads of its own";
    }
    auto recognizer = TesseractTextRecognizer::start();
    if (!recognizer) {
        GTEST_SKIP() << "tesseract or its English model is not installed";
    }
    test::PdfFixtureBuilder b;
    b.page({.mediaBox = test::PdfFixtureBuilder::Rect{0, 0, 400, 200}});
    b.text(40, 150, "Employer name: Jane Doe", 14).text(40, 100, "Account number: 1234", 14);
    const auto image =
        PdfPageRasterizer(PdfDocument::fromBytes(b.build())).render(0, 3, PdfPixelFormat::gray8);

    // A thread of its own, as detection runs: whatever recognition starts is still there (idle)
    // until that thread ends.
    std::ptrdiff_t before = 0;
    std::ptrdiff_t after = 0;
    std::vector<VisualRecognizedLine> lines;
    std::thread run([&] {
        before = threadCount();
        lines = recognizer->recognize(image, VisualRecognitionAttempt::primary);
        after = threadCount();
    });
    run.join();
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(after, before);
}

} // namespace
} // namespace orvane
