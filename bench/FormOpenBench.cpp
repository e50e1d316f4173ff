// What opening a form costs: open, scan, identify and diagnose, beside pypdf's field listing of
// the same file, on forms shaped like the slow real ones (whole fonts in page resources, objects in
// object streams, large page content, a 6-page 2 MB form with fonts and images). pypdf is timed
// inside Python, so interpreter start-up does not count against it.
#include "BenchForms.h"
#include "BenchPeers.h"
#include "core/documents/FormIdentifier.h"
#include "core/documents/PDFFormDiagnostics.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "core/semantics/CuratedFormSemanticsStore.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

namespace {

using namespace orvane;

constexpr int pypdfRuns = 10;

struct GeneratedForm {
    test::TempDir dir;
    std::filesystem::path pdf;
    std::size_t bytes = 0;

    explicit GeneratedForm(const std::string& form)
    {
        bytes = form.size();
        pdf = dir.write("form.pdf", form);
    }
};

const GeneratedForm& generatedForm(const std::string& name,
                                   const std::function<std::string()>& make)
{
    static std::map<std::string, std::unique_ptr<GeneratedForm>> forms;
    auto& slot = forms[name];
    if (!slot) {
        slot = std::make_unique<GeneratedForm>(make());
    }
    return *slot;
}

// Open, scan, identify (with the file name, as the workspace does) and diagnose, against pypdf's
// field listing. The ratio is pypdf's time over ours: above 1 means we are ahead.
// Target: pypdf_over_ours at least 5.
void openScanIdentifyDiagnose(benchmark::State& state, const std::string& name,
                              const std::function<std::string()>& make)
{
    const auto& form = generatedForm(name, make);
    long peerFields = 0;
    const auto peerMs = bench::pypdfFieldListingMs(form.pdf, pypdfRuns, &peerFields);
    const std::string fileName = form.pdf.filename().string();
    // Read once, as a window does when it opens.
    const auto& catalogue = orvane::test::shippedCatalogue();
    std::size_t fields = 0;
    std::chrono::duration<double> ours{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto document = PdfDocument::open(form.pdf);
        const auto scanned = PDFFormScanner::scan(document, catalogue);
        const auto formID = FormIdentifier::identify(document, fileName);
        const auto report = PDFFormDiagnostics::analyze(document, scanned);
        ours += std::chrono::steady_clock::now() - start;
        fields = scanned.size();
        benchmark::DoNotOptimize(formID);
        benchmark::DoNotOptimize(report.acroFormFieldCount);
    }
    const double oursPerOpen = ours.count() / static_cast<double>(state.iterations());
    state.counters["file_MB"] = static_cast<double>(form.bytes) / 1e6;
    state.counters["widgets"] = static_cast<double>(fields);
    state.counters["ours_ms"] = oursPerOpen * 1000;
    if (peerMs.empty()) {
        state.SkipWithError("python3-pypdf is not available");
        return;
    }
    const double pypdfMs = bench::median(peerMs);
    state.counters["pypdf_fields"] = static_cast<double>(peerFields);
    state.counters["pypdf_ms"] = pypdfMs;
    state.counters["pypdf_over_ours"] = pypdfMs / (oursPerOpen * 1000);
}
BENCHMARK_CAPTURE(openScanIdentifyDiagnose, realSized, "realSized", bench::realSizedForm)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openScanIdentifyDiagnose, fontHeavyOnePage, "fontHeavyOnePage",
                  bench::fontHeavyOnePageForm)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openScanIdentifyDiagnose, objectStreams, "objectStreams", bench::objectStreamForm)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openScanIdentifyDiagnose, largeContent, "largeContent", bench::largeContentForm)
    ->Unit(benchmark::kMillisecond);

} // namespace
