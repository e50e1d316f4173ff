/*
 * Times three read paths over generated PDFs: listing widgets, extracting text and rendering a
 * page. Both fixtures are built on first use, kept as bytes for the whole run and fetched before
 * the timed loops, so building them is not measured. Widget listing and text extraction reopen the
 * document in each iteration, while rendering reuses one open document.
 */
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "core/pdf/PdfTextExtractor.h"
#include "core/pdf/PdfWidget.h"
#include "support/PdfFixtureBuilder.h"

#include <benchmark/benchmark.h>

namespace {

using orvane::PdfDocument;
using orvane::test::PdfFixtureBuilder;

const std::string& form500()
{
    static const std::string bytes = PdfFixtureBuilder::generatedForm(500, 10).build();
    return bytes;
}

const std::string& text100()
{
    static const std::string bytes = PdfFixtureBuilder::generatedTextDocument(100).build();
    return bytes;
}

// Target: under 20 ms for the 500 widgets, opening included.
void widgetEnumeration500(benchmark::State& state)
{
    const std::string& bytes = form500();
    std::size_t count = 0;
    for (auto _ : state) {
        const auto document = PdfDocument::fromBytes(bytes);
        const auto widgets = orvane::PdfWidget::readAll(document);
        count = widgets.size();
        benchmark::DoNotOptimize(widgets.data());
    }
    state.counters["widgets"] = static_cast<double>(count);
}
BENCHMARK(widgetEnumeration500)->Unit(benchmark::kMillisecond);

// Target: under 1 s for all 100 pages, opening and the widget-free copy included.
void pageTextOf100Pages(benchmark::State& state)
{
    const std::string& bytes = text100();
    std::size_t characters = 0;
    for (auto _ : state) {
        const auto document = PdfDocument::fromBytes(bytes);
        const orvane::PdfTextExtractor extractor(document);
        // Restarted in each iteration, so the counter reports one pass over the pages, not a sum
        // that grows with the iteration count.
        characters = 0;
        for (int p = 0; p < extractor.pageCount(); ++p) {
            characters += extractor.text(p).size();
        }
    }
    state.counters["characters"] = static_cast<double>(characters);
}
BENCHMARK(pageTextOf100Pages)->Unit(benchmark::kMillisecond);

// Target: under 150 ms for one Letter page at 144 dpi.
void rasteriseLetterPageAt144Dpi(benchmark::State& state)
{
    const auto document = PdfDocument::fromBytes(form500());
    const orvane::PdfPageRasterizer rasterizer(document);
    for (auto _ : state) {
        // Renders the first page. PDF units are 72 per inch, so a scale of 2 gives 144 dpi: a
        // Letter page of 612 x 792 points becomes 1224 x 1584 pixels.
        const auto image = rasterizer.render(0, 2, orvane::PdfPixelFormat::argb32);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(rasteriseLetterPageAt144Dpi)->Unit(benchmark::kMillisecond);

} // namespace
