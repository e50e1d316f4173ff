#include "app/workspace/PdfFormView.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <ctime>
#include <map>
#include <memory>

namespace {

using orvane::PdfDocument;
using orvane::app::PdfFormView;
using orvane::app::PdfPageView;

constexpr int paneWidth = 846; // 612 points at 1.33, plus the margins
constexpr int paneHeight = 1000;

// Runs the event loop until `done` holds, blocking between events rather than spinning, so the
// GUI thread's CPU time counts only its work.
template <typename Done> bool waitFor(Done done, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    wake.start(20);
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

bool waitUntilCurrent(const PdfFormView& view)
{
    return waitFor([&] { return view.visiblePagesAreCurrent(); });
}

// CPU time of the calling thread: what the GUI thread spends, without its waits.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Sizes the view so its pane, scroll bar aside, shows a Letter page at 1.33 pixels per point.
void showAtLetterScale(PdfFormView& view)
{
    view.resize(paneWidth, paneHeight);
    view.show();
    QCoreApplication::processEvents();
    const int scrollBar = view.verticalScrollBar()->sizeHint().width();
    view.resize(paneWidth + scrollBar, paneHeight);
    QCoreApplication::processEvents();
}

const std::string& formBytes(std::size_t fields, std::size_t pages)
{
    static std::map<std::pair<std::size_t, std::size_t>, std::string> cache;
    auto& bytes = cache[{fields, pages}];
    if (bytes.empty()) {
        bytes = orvane::test::PdfFixtureBuilder::generatedForm(fields, pages).build();
    }
    return bytes;
}

// From handing the view a 20-page form to the first page drawn from its rendered image.
void BM_PageViewFirstPaintOf20PageForm(benchmark::State& state)
{
    const auto document = PdfDocument::fromBytes(formBytes(200, 20));
    const auto scan =
        orvane::PDFFormScanner::scanWithWidgets(document, orvane::test::shippedCatalogue());
    const auto& fields = scan.fields;
    for (auto _ : state) {
        PdfFormView view;
        showAtLetterScale(view);
        QElapsedTimer timer;
        timer.start();
        view.setInputs({&document, &scan.widgets, fields, {}, std::nullopt, true, nullptr}, {});
        if (!waitUntilCurrent(view)) {
            state.SkipWithError("pages never arrived");
            return;
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        state.counters["scale"] = view.layout().scale();
    }
}
BENCHMARK(BM_PageViewFirstPaintOf20PageForm)->UseManualTime()->Unit(benchmark::kMillisecond);

// One Letter page rendered at 1.33 pixels per point, the work behind each page image.
void BM_PageViewRenderOneLetterPage(benchmark::State& state)
{
    const auto document = PdfDocument::fromBytes(formBytes(200, 20));
    const orvane::PdfPageRasterizer rasterizer(document);
    for (auto _ : state) {
        benchmark::DoNotOptimize(rasterizer.render(0, 1.33, orvane::PdfPixelFormat::argb32));
    }
}
BENCHMARK(BM_PageViewRenderOneLetterPage)->Unit(benchmark::kMillisecond);

// 1,000 overlay updates: new selection and issues each time, outlines recomputed.
void BM_PageViewThousandOverlayUpdates(benchmark::State& state)
{
    const auto document = PdfDocument::fromBytes(formBytes(200, 20));
    const auto scan =
        orvane::PDFFormScanner::scanWithWidgets(document, orvane::test::shippedCatalogue());
    const auto& fields = scan.fields;
    PdfFormView view;
    showAtLetterScale(view);
    view.setInputs({&document, &scan.widgets, fields, {}, std::nullopt, true, nullptr}, {});
    waitUntilCurrent(view);
    std::vector<orvane::ValidationIssue> issues;
    for (std::size_t i = 0; i < fields.size(); i += 3) {
        issues.emplace_back(fields[i].id, orvane::ValidationIssue::Severity::warning, "Check.");
    }
    std::size_t outlines = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // The selection stays on page one, so no update scrolls.
            view.setInputs({&document, &scan.widgets, fields, issues,
                            fields[static_cast<std::size_t>(i % 8)].id, true, nullptr},
                           {});
            outlines += view.model().outlines(view.mapping()).size();
        }
    }
    benchmark::DoNotOptimize(outlines);
}
BENCHMARK(BM_PageViewThousandOverlayUpdates)->Unit(benchmark::kMillisecond);

// Scrolls a 100-page form from top to bottom, letting every stop render, and reports how many
// page images were drawn and the memory the process held at its peak.
void BM_PageViewCacheAfterScrollingHundredPages(benchmark::State& state)
{
    const auto document = PdfDocument::fromBytes(formBytes(400, 100));
    const auto scan =
        orvane::PDFFormScanner::scanWithWidgets(document, orvane::test::shippedCatalogue());
    const auto& fields = scan.fields;
    for (auto _ : state) {
        PdfFormView view;
        showAtLetterScale(view);
        std::size_t renders = 0;
        QObject::connect(&view, &orvane::app::PdfPageView::pageRendered, [&renders] { ++renders; });
        view.setInputs({&document, &scan.widgets, fields, {}, std::nullopt, true, nullptr}, {});
        auto* bar = view.verticalScrollBar();
        for (int y = 0;; y += paneHeight) {
            bar->setValue(y);
            if (!waitUntilCurrent(view)) {
                state.SkipWithError("pages never arrived");
                return;
            }
            if (bar->value() >= bar->maximum()) {
                break;
            }
        }
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        state.counters["pages_rendered"] = static_cast<double>(renders);
        state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
        state.counters["cache_limit_MB"] =
            static_cast<double>(PdfFormView::imageCacheByteLimit) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_PageViewCacheAfterScrollingHundredPages)->Iterations(1)->Unit(benchmark::kMillisecond);

// A value typed into the first text field of the official 1040 until its page shows it: the
// GUI thread's time for the view's part (the value written into the document by the store is
// measured apart), and the time until the page is drawn again, the view's pause after typing
// included.
void BM_PageViewEditOfficial1040(benchmark::State& state)
{
    auto document = PdfDocument::open(ORVANE_TEST_DATA_DIR "/official/f1040-2025.pdf");
    auto scan = orvane::PDFFormScanner::scanWithWidgets(document, orvane::test::shippedCatalogue());
    auto& fields = scan.fields;
    const auto text = std::find_if(fields.begin(), fields.end(), [](const auto& field) {
        return field.kind.type == orvane::PDFFormField::Kind::Type::text && !field.isReadOnly &&
               field.pageIndex == 0;
    });
    if (text == fields.end()) {
        state.SkipWithError("no text field on page 1");
        return;
    }
    const std::size_t index = static_cast<std::size_t>(text - fields.begin());
    PdfFormView view;
    showAtLetterScale(view);
    view.setInputs({&document, &scan.widgets, fields, {}, std::nullopt, true, nullptr}, {});
    if (!waitUntilCurrent(view)) {
        state.SkipWithError("pages never arrived");
        return;
    }
    double writeSeconds = 0;
    double viewSeconds = 0;
    int edits = 0;
    bool redrawn = false;
    QObject::connect(&view, &PdfPageView::pageRendered, [&](int page) { redrawn |= page == 0; });
    for (auto _ : state) {
        redrawn = false;
        fields[index].value = "Edit " + std::to_string(++edits);
        QElapsedTimer timer;
        timer.start();
        const double writeStart = threadSeconds();
        const auto writes = scan.widgets.syncRecordsAndCollectWrites(fields, std::span(&index, 1));
        orvane::PdfFieldWriter::writeValues(document, writes);
        const double viewStart = threadSeconds();
        writeSeconds += viewStart - writeStart;
        view.setInputs({&document, &scan.widgets, fields, {}, std::nullopt, true, nullptr},
                       {static_cast<int>(fields[index].pageIndex)});
        if (!waitFor([&] { return redrawn && view.visiblePagesAreCurrent(); })) {
            state.SkipWithError("the edited page never arrived");
            return;
        }
        viewSeconds += threadSeconds() - viewStart;
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["write_gui_ms"] = 1000 * writeSeconds / edits;
    state.counters["view_gui_ms"] = 1000 * viewSeconds / edits;
}
BENCHMARK(BM_PageViewEditOfficial1040)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

} // namespace
