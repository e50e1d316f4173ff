// Work done once per shared object and per widget, not per reference or per pair of widgets:
//   filling every widget of one page of 10,000 to 50,000 (was superlinear: 20,000 took 23 s,
//   50,000 past 60 s; the time per widget should stay flat)
//   10,000 widgets sharing one 1 MB /DA filled and flattened (was past 60 s)
//   10,000 widgets sharing one 1 MB /RV read and classified as on opening (was 58 s)
//   a page with a million-entry dictionary no page names, merged and flattened (was 16.5 s and
//   1 GB to merge; target: about the cost of the page alone)

#include "core/documents/PDFFormDiagnostics.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfFlattening.h"
#include "core/pdf/PdfPageAssembly.h"
#include "core/pdf/PdfWidget.h"
#include "support/HandWrittenPdf.h"
#include "support/HostileFormPages.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace orvane;

std::vector<PdfWidgetValue> valuesForEveryWidget(std::size_t count)
{
    std::vector<PdfWidgetValue> values;
    values.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        values.push_back({0, static_cast<int>(i), "v" + std::to_string(i)});
    }
    return values;
}

void BM_FillEveryWidgetOfOnePage(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string bytes = test::annotationsOnOnePage(count, true);
    const auto values = valuesForEveryWidget(count);
    for (auto _ : state) {
        state.PauseTiming();
        auto document = PdfDocument::fromBytes(bytes);
        state.ResumeTiming();
        auto results = PdfFieldWriter::writeValues(document, values);
        benchmark::DoNotOptimize(results);
    }
    state.SetItemsProcessed(static_cast<int64_t>(count) * state.iterations());
}
BENCHMARK(BM_FillEveryWidgetOfOnePage)
    ->Arg(10'000)
    ->Arg(20'000)
    ->Arg(50'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_SharedDefaultAppearanceFillAndFlatten(benchmark::State& state)
{
    constexpr std::size_t count = 10'000;
    const std::string bytes = test::fieldsSharingObjects(
        count, "/DA 4 0 R", {"(" + test::longDefaultAppearance(1 << 20) + ")"});
    const auto values = valuesForEveryWidget(count);
    for (auto _ : state) {
        auto document = PdfDocument::fromBytes(bytes);
        auto results = PdfFieldWriter::writeValues(document, values);
        auto flattened = PdfFlattening::flatten(document);
        benchmark::DoNotOptimize(results);
        benchmark::DoNotOptimize(flattened);
    }
}
BENCHMARK(BM_SharedDefaultAppearanceFillAndFlatten)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SharedRichTextOpen(benchmark::State& state)
{
    const std::string bytes =
        test::fieldsSharingObjects(10'000, "/RV 4 0 R", {"(" + std::string(1 << 20, 'x') + ")"});
    for (auto _ : state) {
        auto document = PdfDocument::fromBytes(bytes);
        std::vector<PDFFormField> fields;
        int pageIndex = 0;
        for (const auto& widget : PdfWidget::readAll(document)) {
            fields.push_back(PDFFormScanner::makeField(widget, pageIndex));
        }
        auto report = PDFFormDiagnostics::analyze(document, fields);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_SharedRichTextOpen)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_UnusedResourceMergeAndFlatten(benchmark::State& state)
{
    std::string entries = "<<";
    for (int i = 0; i < 1'000'000; ++i) {
        entries += " /K" + std::to_string(i) + " 0";
    }
    entries += " >>";
    const std::string bytes = test::handWrittenPdfWithObjectStream(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources"
         " << /Properties << /P1 5 0 R >> >> >>",
         test::streamObject("", "0 0 10 10 re f"), entries},
        {5}, true);
    const auto document = PdfDocument::fromBytes(bytes);
    for (auto _ : state) {
        const std::vector<PdfPageAssembly::Part> parts = {{&document, {0}, std::nullopt}};
        auto merged = PdfPageAssembly::assemble(parts);
        auto flattened = PdfFlattening::flatten(document);
        benchmark::DoNotOptimize(merged);
        benchmark::DoNotOptimize(flattened);
    }
}
BENCHMARK(BM_UnusedResourceMergeAndFlatten)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
