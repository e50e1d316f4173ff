// Twenty thousand records generated through the wizard's run path (package work on a worker,
// progress reports, staging and delivery) beside the engine alone doing the same work on one
// call. The GUI event loop's longest stall during the run is measured by a heartbeat timer.
// Run each benchmark in its own process for a clean peak memory:
//   orvane_app_bench --benchmark_filter=BM_WizardRunTwentyThousand
//   orvane_app_bench --benchmark_filter=BM_EngineAloneTwentyThousand
#include "app/wizard/BusinessWizardRunController.h"
#include "core/batch/BatchFormEngine.h"
#include "core/business/BatchFormEngineArchives.h"
#include "core/common/FileIO.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "core/workspace/FormOutputWriting.h"
#include "support/PdfFixtureBuilder.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace orvane;
using namespace orvane::app;

constexpr int wizardRecords = 20'000;

double peakResidentMegabytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A W-9-sized form (24 widgets on one page), every text field and check box mapped.
struct WizardBatch {
    std::string templateBytes;
    std::vector<PDFFormField> fields;
    std::vector<BatchFieldMapping> mappings;
    std::shared_ptr<BatchDataTable> table =
        std::make_shared<BatchDataTable>(BatchDataTable{"people.csv", {}, {}});

    WizardBatch()
    {
        templateBytes = test::PdfFixtureBuilder::generatedForm(24, 1).build();
        fields = PDFFormScanner::scan(PdfDocument::fromBytes(templateBytes));
        std::vector<std::string> checkboxColumns;
        for (const PDFFormField& field : fields) {
            const bool checkbox = field.kind.type == PDFFormField::Kind::Type::checkbox;
            if (field.kind.type != PDFFormField::Kind::Type::text && !checkbox) {
                continue;
            }
            const std::string column = "c" + std::to_string(table->headers.size());
            table->headers.push_back(column);
            if (checkbox) {
                checkboxColumns.push_back(column);
            }
            mappings.push_back({field.id, field.fieldName, field.displayName, column, 1.0, {}});
        }
        for (int r = 0; r < wizardRecords; ++r) {
            std::map<std::string, std::string> row;
            for (const std::string& column : table->headers) {
                const bool checkbox = std::find(checkboxColumns.begin(), checkboxColumns.end(),
                                                column) != checkboxColumns.end();
                row[column] =
                    checkbox ? (r % 2 == 0 ? "yes" : "no") : "Person " + std::to_string(r);
            }
            table->rows.push_back(std::move(row));
        }
    }
};

void BM_WizardRunTwentyThousand(benchmark::State& state)
{
    const WizardBatch batch;
    DirectFormOutputWriter writer;
    double longestStall = 0;
    for (auto _ : state) {
        test::TempDir home;
        BusinessWizardRunController controller(
            std::make_shared<WebsiteExportRecoveryStore>(home / "Export Jobs"), writer);
        BusinessWizardRunRequest request;
        request.task = BusinessWizardTask::generate;
        request.hasPDFTemplateWithFields = request.hasUsableTemplate = true;
        request.isGenerateReviewReady = true;
        request.forcedOutputDirectory = home.path();
        request.snapshot = [&batch] {
            BusinessWizardRunSnapshot snapshot;
            snapshot.templateBytes = batch.templateBytes;
            snapshot.fields = batch.fields;
            snapshot.mappings = batch.mappings;
            snapshot.table = batch.table;
            return snapshot;
        };

        QEventLoop loop;
        QObject::connect(&controller, &BusinessWizardRunController::changed, &loop, [&] {
            if (!controller.state().isRunning) {
                loop.quit();
            }
        });
        QString failure;
        QObject::connect(&controller, &BusinessWizardRunController::errorRaised, &loop,
                         [&](const QString& message) { failure = message; });
        QElapsedTimer clock;
        qint64 lastBeat = 0;
        QTimer heartbeat;
        heartbeat.setInterval(1);
        QObject::connect(&heartbeat, &QTimer::timeout, &loop, [&] {
            const qint64 now = clock.nsecsElapsed();
            longestStall = std::max(longestStall, static_cast<double>(now - lastBeat) / 1e6);
            lastBeat = now;
        });
        clock.start();
        heartbeat.start();
        controller.run(request);
        loop.exec();
        heartbeat.stop();
        if (!failure.isEmpty() || !controller.state().didCompleteRun) {
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
    }
    state.counters["records/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * wizardRecords, benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakResidentMegabytes();
    state.counters["longest_GUI_stall_ms"] = longestStall;
}
BENCHMARK(BM_WizardRunTwentyThousand)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The same generation, package and file written by the engine and the archive directly.
void BM_EngineAloneTwentyThousand(benchmark::State& state)
{
    const WizardBatch batch;
    const PdfDocument document = PdfDocument::fromBytes(batch.templateBytes);
    const BatchOutputSettings settings{.includeIndividualPDFs = true, .includeReports = true};
    for (auto _ : state) {
        test::TempDir home;
        const auto working = home / "working";
        std::filesystem::create_directory(working);
        const auto result = BatchFormEngine::generate(
            document, "people.csv", std::nullopt, *batch.table, batch.mappings, working, settings);
        const std::string package = BatchFormEngine::generationArchiveData(
            result, batch.mappings, "sha256:unknown", std::nullopt, BatchTemplateKind::pdf,
            BusinessDataLayout::multipleRecordsPerFile, batch.table.get(), std::nullopt);
        FileIO::writeAtomically(home / "Generated-Forms.zip", package);
    }
    state.counters["records/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * wizardRecords, benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_EngineAloneTwentyThousand)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
