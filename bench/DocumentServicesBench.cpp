// Merging 50 filled copies of a 20-page form into one PDF (the batch engine's merged output):
//   ours        PDFPageOperations::mergeData with bookmarks, fields kept apart by renaming, and
//               the re-opened result checked
//   qpdf CLI    qpdf --empty --pages form.pdf ×50 -- merged.pdf, one process
// Each reports its time per merge and the merged file's size ("bytes").

#include "core/documentservices/PDFPageOperations.h"
#include "core/pdf/PdfDocument.h"
#include "support/PdfFixtureBuilder.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int copies = 50;
constexpr std::size_t formPages = 20;
constexpr std::size_t formFields = 200;

const std::string& formBytes()
{
    static const std::string bytes =
        orvane::test::PdfFixtureBuilder::generatedForm(formFields, formPages).build();
    return bytes;
}

void BM_MergeFormCopies_Ours(benchmark::State& state)
{
    std::vector<orvane::PdfDocument> documents;
    for (int i = 0; i < copies; ++i) {
        documents.push_back(orvane::PdfDocument::fromBytes(formBytes()));
    }
    std::vector<orvane::PDFMergeSource> sources;
    for (int i = 0; i < copies; ++i) {
        sources.emplace_back("Record " + std::to_string(i + 1),
                             documents[static_cast<std::size_t>(i)]);
    }
    std::size_t size = 0;
    for (auto _ : state) {
        auto [bytes, report] = orvane::PDFPageOperations::mergeData(sources, true, true, true);
        size = bytes.size();
        benchmark::DoNotOptimize(report);
    }
    state.counters["bytes"] = static_cast<double>(size);
    state.counters["pages"] = static_cast<double>(copies * static_cast<int>(formPages));
}
BENCHMARK(BM_MergeFormCopies_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MergeFormCopies_QpdfCli(benchmark::State& state)
{
    orvane::test::TempDir dir;
    const auto form = dir.write("form.pdf", formBytes());
    const auto merged = dir / "merged.pdf";
    std::string command = "qpdf --empty --pages";
    for (int i = 0; i < copies; ++i) {
        command += " '" + form.string() + "'";
    }
    command += " -- '" + merged.string() + "' > /dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("qpdf failed");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(merged));
    state.counters["pages"] = static_cast<double>(copies * static_cast<int>(formPages));
}
BENCHMARK(BM_MergeFormCopies_QpdfCli)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
