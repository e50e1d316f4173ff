#include "BenchPeers.h"
#include "core/documents/FormIdentifier.h"
#include "core/documents/PDFFormDiagnostics.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "core/semantics/CuratedFormSemanticsStore.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

using orvane::PdfDocument;
namespace PDFFormScanner = orvane::PDFFormScanner;
namespace CuratedFormSemanticsStore = orvane::CuratedFormSemanticsStore;
using orvane::CuratedFormSemanticsCatalog;

constexpr std::size_t widgetCount = 2000;
constexpr std::size_t pageCount = 100;
constexpr int pypdfRuns = 5;

// The generated form written once into a private folder that lives for the whole run.
struct GeneratedForm {
    orvane::test::TempDir dir;
    std::filesystem::path pdf;

    GeneratedForm()
    {
        pdf = dir.write(
            "generated-form.pdf",
            orvane::test::PdfFixtureBuilder::generatedForm(widgetCount, pageCount).build());
    }
};

const GeneratedForm& generatedForm()
{
    static const GeneratedForm form;
    return form;
}

// Opening the file and scanning it, as the workspace does when a form is opened.
void scanGeneratedForm(benchmark::State& state)
{
    const auto& form = generatedForm();
    // Read once, as a window does when it opens.
    const auto& catalogue = orvane::test::shippedCatalogue();
    std::size_t fields = 0;
    for (auto _ : state) {
        const auto document = PdfDocument::open(form.pdf);
        const auto scanned = PDFFormScanner::scan(document, catalogue);
        fields = scanned.size();
        benchmark::DoNotOptimize(scanned.data());
    }
    state.counters["widgets"] = static_cast<double>(fields);
}

// What opening a form costs the workspace: open, scan, recognise the form and classify the
// document with the scanned fields.
void scanIdentifyDiagnose(benchmark::State& state)
{
    const auto& form = generatedForm();
    const std::string fileName = form.pdf.filename().string();
    // Read once, as a window does when it opens.
    const auto& catalogue = orvane::test::shippedCatalogue();
    std::size_t fields = 0;
    for (auto _ : state) {
        const auto document = PdfDocument::open(form.pdf);
        const auto scanned = PDFFormScanner::scan(document, catalogue);
        const auto formID = orvane::FormIdentifier::identify(document, fileName);
        const auto report = orvane::PDFFormDiagnostics::analyze(document, scanned);
        fields = scanned.size();
        benchmark::DoNotOptimize(formID);
        benchmark::DoNotOptimize(report.acroFormFieldCount);
    }
    state.counters["widgets"] = static_cast<double>(fields);
}

// One scan against pypdf's field listing of the same file; the ratio is pypdf's time over ours,
// so above 1 means the scan is ahead.
void scanVersusPypdf(benchmark::State& state)
{
    const auto& form = generatedForm();
    long peerFields = 0;
    const double pypdfMs =
        orvane::bench::median(orvane::bench::pypdfFieldListingMs(form.pdf, pypdfRuns, &peerFields));
    if (pypdfMs == 0) {
        state.SkipWithError("python3-pypdf is not available");
        return;
    }
    // Read once, as a window does when it opens.
    const auto& catalogue = orvane::test::shippedCatalogue();
    std::size_t fields = 0;
    std::chrono::duration<double> scanning{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto document = PdfDocument::open(form.pdf);
        const auto scanned = PDFFormScanner::scan(document, catalogue);
        scanning += std::chrono::steady_clock::now() - start;
        fields = scanned.size();
        benchmark::DoNotOptimize(scanned.data());
    }
    const double secondsPerScan = scanning.count() / static_cast<double>(state.iterations());
    state.counters["widgets"] = static_cast<double>(fields);
    state.counters["pypdf_fields"] = static_cast<double>(peerFields);
    state.counters["pypdf_ms"] = pypdfMs;
    state.counters["pypdf_over_scan"] = pypdfMs / (secondsPerScan * 1000);
}

BENCHMARK(scanGeneratedForm)->Unit(benchmark::kMillisecond);
// Target: under 1 s for 100 pages and 2,000 widgets.
BENCHMARK(scanIdentifyDiagnose)->Unit(benchmark::kMillisecond);
// Target: ahead of pypdf (pypdf_over_scan above 1).
BENCHMARK(scanVersusPypdf)->Unit(benchmark::kMillisecond);

} // namespace
