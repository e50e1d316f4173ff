#include "app/common/pageview/PageImageCache.h"
#include "app/common/pageview/PageRenderQueue.h"

#include "PdfPageTestForms.h"
#include "core/pdf/PdfPageCopy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

namespace orvane::app {
namespace {

PageImageCache::Entry entry(int page, std::size_t bytes, std::uint64_t version = 0)
{
    auto image = std::make_shared<PdfRasterImage>();
    image->pixels.resize(bytes);
    return {page, 1.0, version, std::move(image)};
}

TEST(PageImageCache, DropsTheLeastRecentlyUsedPagesPastItsLimit)
{
    PageImageCache cache(300);
    cache.insert(entry(0, 100));
    cache.insert(entry(1, 100));
    cache.insert(entry(2, 100));
    ASSERT_TRUE(cache.find(0)); // page 0 is now the most recently used
    cache.insert(entry(3, 100));
    EXPECT_EQ(cache.byteCount(), 300u);
    EXPECT_TRUE(cache.find(0));
    EXPECT_FALSE(cache.find(1));
    EXPECT_TRUE(cache.find(3));

    // A newer image of a page replaces the older one.
    cache.insert(entry(3, 50, 7));
    EXPECT_EQ(cache.imageCount(), 3u);
    EXPECT_EQ(cache.find(3)->version, 7u);
    EXPECT_EQ(cache.byteCount(), 250u);

    // One image larger than the limit still stays, alone.
    cache.insert(entry(9, 1000));
    EXPECT_EQ(cache.imageCount(), 1u);
    EXPECT_TRUE(cache.find(9));
}

PageRenderQueue::Opening opening(std::string bytes)
{
    return [bytes = std::make_shared<const std::string>(std::move(bytes))] {
        return PdfDocument::fromBytes(bytes);
    };
}

class Collected {
  public:
    void add(PageRenderResult result)
    {
        std::lock_guard lock(m_mutex);
        m_results.push_back(std::move(result));
        m_changed.notify_all();
    }
    std::vector<PageRenderResult> waitFor(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(30),
                           [&] { return m_results.size() >= count; });
        return m_results;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<PageRenderResult> m_results;
};

TEST(PageRenderQueue, RendersRequestedPagesInOrderFromItsOwnCopy)
{
    Collected collected;
    PageRenderQueue queue([&](PageRenderResult r) { collected.add(std::move(r)); });
    queue.setDocument(opening(test::PdfFixtureBuilder::generatedForm(6, 3).build()), 1);
    queue.request({{2, 0.5, 4}, {0, 0.25, 0}, {7, 1, 0}});

    const auto results = collected.waitFor(3);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].request, (PageRenderRequest{2, 0.5, 4}));
    ASSERT_TRUE(results[0].image);
    EXPECT_EQ(results[0].image->width, 306);
    EXPECT_EQ(results[0].image->height, 396);
    EXPECT_EQ(results[0].image->format, PdfPixelFormat::argb32);
    EXPECT_EQ(results[1].request.pageIndex, 0);
    EXPECT_EQ(results[0].snapshot, 1u);
    // A page the document lacks comes back with a reason and no image.
    EXPECT_FALSE(results[2].image);
    EXPECT_FALSE(results[2].error.empty());
}

// An edited page comes from the copy of it the view hands over, the others still from the
// document; a new document drops the copies.
TEST(PageRenderQueue, RendersAPageFromItsCopyUntilTheNextDocument)
{
    Collected collected;
    PageRenderQueue queue([&](PageRenderResult r) { collected.add(std::move(r)); });
    const std::string letterPages = test::PdfFixtureBuilder::generatedForm(6, 3).build();
    queue.setDocument(opening(letterPages), 1);
    test::PdfFixtureBuilder small;
    small.page({.mediaBox = test::PdfFixtureBuilder::Rect{0, 0, 300, 400}});
    const PdfDocument other = PdfDocument::fromBytes(small.build());
    queue.setPageCopy(1, PdfPageCopy::pageAlone(other, 0));
    queue.request({{0, 0.5, 0}, {1, 0.5, 1}});

    auto results = collected.waitFor(2);
    ASSERT_EQ(results.size(), 2u);
    ASSERT_TRUE(results[0].image && results[1].image);
    EXPECT_EQ(results[0].image->width, 306);
    EXPECT_EQ(results[1].image->width, 150);

    queue.setDocument(opening(letterPages), 2);
    queue.request({{1, 0.5, 0}});
    results = collected.waitFor(3);
    ASSERT_EQ(results.size(), 3u);
    ASSERT_TRUE(results[2].image);
    EXPECT_EQ(results[2].image->width, 306);
}

TEST(PageRenderQueue, ReportsBytesThatAreNoPdfOncePerRequest)
{
    Collected collected;
    PageRenderQueue queue([&](PageRenderResult r) { collected.add(std::move(r)); });
    queue.setDocument(opening("not a pdf"), 3);
    queue.request({{0, 1, 0}});
    const auto results = collected.waitFor(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].image);
    EXPECT_EQ(results[0].snapshot, 3u);
    EXPECT_FALSE(results[0].error.empty());
}

// A page of a document replaced while the page is being drawn is not drawn on: nothing of the old
// document is delivered, and the new document's pages are drawn.
TEST(PageRenderQueue, APageOfADocumentReplacedWhileItIsDrawnIsDropped)
{
    Collected collected;
    PageRenderQueue queue([&](PageRenderResult r) { collected.add(std::move(r)); });
    const std::string pages = test::PdfFixtureBuilder::generatedForm(4, 2).build();
    std::promise<void> replaced;
    // The queue opens the document on its worker as it starts drawing; another is opened then.
    queue.setDocument(
        [&] {
            queue.setDocument(opening(pages), 2);
            replaced.set_value();
            return PdfDocument::fromBytes(pages);
        },
        1);
    queue.request({{0, 0.5, 0}});
    replaced.get_future().wait();
    queue.request({{1, 0.5, 0}});
    const auto results = collected.waitFor(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].snapshot, 2u);
    EXPECT_EQ(results[0].request.pageIndex, 1);
    EXPECT_TRUE(results[0].image);
}

TEST(PageRenderQueue, NewRequestsReplacePendingOnesAndStoppingWaitsForTheWorker)
{
    std::mutex gate;
    std::unique_lock hold(gate);
    Collected collected;
    {
        PageRenderQueue queue([&](PageRenderResult r) {
            // The first delivery blocks until the test has replaced the requests.
            std::lock_guard pass(gate);
            collected.add(std::move(r));
        });
        queue.setDocument(opening(test::PdfFixtureBuilder::generatedForm(4, 4).build()), 1);
        queue.request({{0, 0.1, 0}, {1, 0.1, 0}, {2, 0.1, 0}});
        // Wait until the worker has taken page 0.
        while (queue.pending().size() == 3) {
            std::this_thread::yield();
        }
        queue.request({{3, 0.1, 0}});
        hold.unlock();
        const auto results = collected.waitFor(2);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].request.pageIndex, 0);
        EXPECT_EQ(results[1].request.pageIndex, 3);
        queue.request({{0, 0.1, 0}, {1, 0.1, 0}});
    }
    // The queue is gone; whatever it delivered before stopping was complete.
    for (const auto& r : collected.waitFor(0)) {
        EXPECT_TRUE(r.image);
    }
}

} // namespace
} // namespace orvane::app
