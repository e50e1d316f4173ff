// Inputs that used to cost far more than their size, and the checks that keep them bounded:
//   field-data JSON of 100,000 to 1,000,000 entries (was quadratic: 1 M entries took 155 s)
//   saving a 140-field form plain and encrypted (an encrypted save reads its output back and
//   compares the field values; the plain one does not)
//   a first render of a form page (the page is checked for endless dashed lines first)
//   the first page's text of each hostile page of the tests (target: under 2 s each; the tests
//   check their memory) and each field-data file that builds more than its size allows (FDF,
//   XFDF, CSV, JSON; target: its answer under 2 s each)
//   each hostile page assembled, inserted, flattened and copied alone (target: its copy or its
//   refusal under 2 s each; the tests check their memory)

#include "core/exchange/detail/FieldDataReaders.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfFlattening.h"
#include "core/pdf/PdfPageAssembly.h"
#include "core/pdf/PdfPageCopy.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "core/pdf/PdfTextExtractor.h"
#include "core/pdf/PdfWidget.h"
#include "support/HostileFieldData.h"
#include "support/HostileTextPages.h"
#include "support/PdfFixtureBuilder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace orvane;

// About 45 MB at a million entries, under the 50 MB cap.
std::string fieldDataJson(std::size_t entries)
{
    std::string json = R"({"formID":"W9","fields":[)";
    for (std::size_t i = 0; i < entries; ++i) {
        const std::string n = std::to_string(i);
        json += (i == 0 ? "" : ",") + std::string(R"({"fieldName":"Field )") + n +
                R"(","value":"value )" + n + R"("})";
    }
    return json + "]}";
}

void BM_FieldDataJson(benchmark::State& state)
{
    const auto entries = static_cast<std::size_t>(state.range(0));
    const std::string json = fieldDataJson(entries);
    for (auto _ : state) {
        auto data = exchange::detail::parseJSON(json);
        benchmark::DoNotOptimize(data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(json.size()) * state.iterations());
}
BENCHMARK(BM_FieldDataJson)
    ->Arg(100'000)
    ->Arg(400'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_HostileTextPage(benchmark::State& state)
{
    const auto page = test::hostileTextPages().at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(page.name);
    for (auto _ : state) {
        const auto document = PdfDocument::fromBytes(page.bytes);
        benchmark::DoNotOptimize(PdfTextExtractor::pageText(document, 0));
    }
}
BENCHMARK(BM_HostileTextPage)
    ->DenseRange(0, static_cast<int>(test::hostileTextPages().size()) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_HostileFieldData(benchmark::State& state)
{
    const auto file = test::hostileFieldData().at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(file.name);
    for (auto _ : state) {
        try {
            switch (file.format) {
            case test::FieldDataFormat::fdf:
                benchmark::DoNotOptimize(exchange::detail::parseFDF(file.bytes));
                break;
            case test::FieldDataFormat::xfdf:
                benchmark::DoNotOptimize(exchange::detail::parseXFDF(file.bytes));
                break;
            case test::FieldDataFormat::csv:
                benchmark::DoNotOptimize(exchange::detail::parseCSV(file.bytes));
                break;
            case test::FieldDataFormat::json:
                benchmark::DoNotOptimize(exchange::detail::parseJSON(file.bytes));
                break;
            }
        } catch (const std::exception&) {
            // The refusal is the answer.
        }
    }
}
BENCHMARK(BM_HostileFieldData)
    ->DenseRange(0, static_cast<int>(test::hostileFieldData().size()) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The document copies: page assembly, insertion, flattening, the page copy.
void copyHostilePage(const PdfDocument& document, std::int64_t copy)
{
    const std::vector<int> first = {0};
    switch (copy) {
    case 0: {
        const std::vector<PdfPageAssembly::Part> parts = {{&document, first, std::nullopt}};
        benchmark::DoNotOptimize(PdfPageAssembly::assemble(parts));
        break;
    }
    case 1:
        benchmark::DoNotOptimize(PdfPageAssembly::insertPages(document, document, first, 0));
        break;
    case 2:
        benchmark::DoNotOptimize(PdfFlattening::flatten(document));
        break;
    default:
        benchmark::DoNotOptimize(PdfPageCopy::pageAlone(document, 0).serialize());
    }
}

void BM_HostilePageCopy(benchmark::State& state)
{
    const auto page = test::hostileTextPages().at(static_cast<std::size_t>(state.range(0)));
    static const char* const copies[] = {"assemble", "insert", "flatten", "alone"};
    state.SetLabel(page.name + ", " + copies[state.range(1)]);
    for (auto _ : state) {
        const auto document = PdfDocument::fromBytes(page.bytes);
        try {
            copyHostilePage(document, state.range(1));
        } catch (const std::exception&) {
            // The refusal is the answer.
        }
    }
}
BENCHMARK(BM_HostilePageCopy)
    ->ArgsProduct(
        {benchmark::CreateDenseRange(0, static_cast<int>(test::hostileTextPages().size()) - 1, 1),
         {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

enum class Protection { none, aes128, aes256 };

// A filled 140-field form, saved as the workspace and the batch engine save it.
void BM_SaveFilledForm(benchmark::State& state)
{
    const auto protection = static_cast<Protection>(state.range(0));
    auto builder = test::PdfFixtureBuilder::generatedForm(140, 4);
    if (protection != Protection::none) {
        builder.encryptOwnerOnly("owner", true)
            .encryptionRevision(protection == Protection::aes128 ? 4 : 6);
    }
    auto document = PdfDocument::fromBytes(builder.build());
    std::vector<PdfWidgetValue> values;
    for (const auto& widget : PdfWidget::readAll(document)) {
        if (widget.fieldType == PdfFieldType::text) {
            values.push_back({widget.annotation.pageIndex, widget.annotation.index, "Zoë Łódź"});
        }
    }
    PdfFieldWriter::writeValues(document, values);
    for (auto _ : state) {
        auto bytes = document.serialize();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_SaveFilledForm)
    ->Arg(static_cast<int>(Protection::none))
    ->Arg(static_cast<int>(Protection::aes128))
    ->Arg(static_cast<int>(Protection::aes256))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

// A first render of a page with 140 widgets, which includes looking through the page and its
// appearance streams for dashed lines before poppler draws it.
void BM_FirstRenderOfAFormPage(benchmark::State& state)
{
    const auto document =
        PdfDocument::fromBytes(test::PdfFixtureBuilder::generatedForm(140, 1).build());
    for (auto _ : state) {
        const PdfPageRasterizer rasterizer(document);
        const auto image = rasterizer.render(0, 2, PdfPixelFormat::argb32);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_FirstRenderOfAFormPage)->Unit(benchmark::kMillisecond)->UseRealTime();
