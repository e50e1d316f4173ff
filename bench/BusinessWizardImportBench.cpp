// A 20,000-record table imported through the shown wizard as a user would: the import, the
// automatic mapping, the dry run of every record against the template (each value measured in its
// box), and the mapping review step. A heartbeat timer on the GUI thread gives the longest time the
// window could not answer (target: under 50 ms), beside the loaders and the dry run alone.
#include "BusinessWizardBenchWindow.h"
#include "BusyProgram.h"
#include "GuiStallProbe.h"

#include "app/wizard/BusinessWizardDataStepModel.h"
#include "app/wizard/BusinessWizardReviewModel.h"
#include "core/batch/BatchFormEngine.h"
#include "support/ShippedCatalogue.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace orvane;
using namespace orvane::app;
using orvane::bench::BusinessWizardBenchWindow;
using orvane::bench::BusyProgram;
using orvane::bench::GuiStallProbe;

constexpr int importTimeoutMs = 600'000;

void importWithHeartbeat(benchmark::State& state, bool workbook, std::size_t rows)
{
    test::TempDir dir;
    const auto file =
        workbook ? bench::writeWizardXLSX(dir, rows) : bench::writeWizardCSV(dir, rows);
    for (auto _ : state) {
        BusinessWizardBenchWindow window(dir, BusinessWizardTask::generate);
        auto& session = window.session;
        // The same window left alone first, under the same load.
        constexpr int idleBeforeMs = 3'000;
        double idleMs = GuiStallProbe::idleStallMs(idleBeforeMs);
        GuiStallProbe probe;
        QElapsedTimer clock;
        clock.start();
        probe.start();
        window.model().data().importChosenData(file);
        if (!GuiStallProbe::waitUntil([&] { return !session.isImporting; }, importTimeoutMs)) {
            state.SkipWithError("the import never ended");
            return;
        }
        const double importMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        const bool checked = GuiStallProbe::waitUntil(
            [&] {
                return !session.isValidating && session.table &&
                       static_cast<std::int64_t>(session.validationRows.size()) ==
                           session.table->rowCount();
            },
            importTimeoutMs);
        if (!checked) {
            state.SkipWithError("the dry run never ended");
            return;
        }
        const double dryRunMs = static_cast<double>(clock.nsecsElapsed()) / 1e6 - importMs;
        GuiStallProbe::settle(200);
        probe.stop();
        const double importStallMs = probe.longestStallMs();
        const double importBusyMs = probe.longestBusyMs();
        // The longest of a longer stretch is longer by chance alone: the idle window is watched
        // as long as the import and dry run took, the rest of it once they have ended.
        const double stepMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (stepMs > idleBeforeMs) {
            idleMs = std::max(idleMs,
                              GuiStallProbe::idleStallMs(static_cast<int>(stepMs) - idleBeforeMs));
        }
        // The idle window read against itself, over a second stretch as long: how far two
        // readings of the same window apart by the load alone, the floor under any "over idle".
        const double idleAgainMs =
            GuiStallProbe::idleStallMs(static_cast<int>(std::max(stepMs, double{idleBeforeMs})));

        // The mapping review of every record, confirmed as a large batch.
        GuiStallProbe reviewProbe;
        reviewProbe.start();
        window.model().advance();
        window.model().review().setLargeBatchConfirmed(true);
        GuiStallProbe::settle(300);
        reviewProbe.stop();
        if (window.model().step() != BusinessWizardStep::review ||
            !window.model().review().isGenerateReviewReady()) {
            state.SkipWithError("the review step did not become ready");
            return;
        }
        state.counters["load_1min"] = GuiStallProbe::loadAverage();
        state.counters["busy_threads"] = BusyProgram::threads();
        state.counters["idle_stall_ms"] = idleMs;
        state.counters["import_dry_run_over_idle_ms"] = importStallMs - idleMs;
        state.counters["review_over_idle_ms"] = reviewProbe.longestStallMs() - idleMs;
        state.counters["idle_again_over_idle_ms"] = idleAgainMs - idleMs;
        state.counters["records"] = static_cast<double>(session.table->rowCount());
        state.counters["import_ms"] = importMs;
        state.counters["dry_run_ms"] = dryRunMs;
        state.counters["import_dry_run_stall_ms"] = importStallMs;
        state.counters["review_stall_ms"] = reviewProbe.longestStallMs();
        // The GUI thread's own work in the longest stalls, which the load only stretches.
        state.counters["import_dry_run_gui_busy_ms"] = importBusyMs;
        state.counters["review_gui_busy_ms"] = reviewProbe.longestBusyMs();
        state.counters["longest_GUI_stall_ms"] =
            std::max(importStallMs, reviewProbe.longestStallMs());
        state.counters["over_idle_target_ms"] = 30;
    }
}

void BM_WizardImportCSV20kRows(benchmark::State& state)
{
    importWithHeartbeat(state, false, 20'000);
}
BENCHMARK(BM_WizardImportCSV20kRows)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WizardImportXLSX20kRows(benchmark::State& state)
{
    importWithHeartbeat(state, true, 20'000);
}
BENCHMARK(BM_WizardImportXLSX20kRows)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WizardImportCSV100kRows(benchmark::State& state)
{
    importWithHeartbeat(state, false, 100'000);
}
BENCHMARK(BM_WizardImportCSV100kRows)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same files read by the loaders alone and checked by the dry run alone, without the window.
void BM_EngineAloneImport20kRows(benchmark::State& state)
{
    test::TempDir dir;
    const auto csv = bench::writeWizardCSV(dir, 20'000);
    const auto xlsx = bench::writeWizardXLSX(dir, 20'000);
    const auto document = PdfDocument::fromBytes(bench::wizardTemplateBytes());
    const auto fields = PDFFormScanner::scan(document, orvane::test::shippedCatalogue());
    double csvMs = 0;
    double xlsxMs = 0;
    double dryRunMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const BatchDataTable table = BatchFormEngine::loadDelimitedFile(csv);
        csvMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        benchmark::DoNotOptimize(BatchFormEngine::loadDelimitedFile(xlsx).rowCount());
        xlsxMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        const auto mappings =
            BatchFormEngine::suggestMappings(std::span<const PDFFormField>(fields), table.headers);
        benchmark::DoNotOptimize(
            BatchFormEngine::dryRun(document, fields, std::nullopt, table, mappings).size());
        dryRunMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["csv_ms"] = csvMs;
    state.counters["xlsx_ms"] = xlsxMs;
    state.counters["dry_run_ms"] = dryRunMs;
}
BENCHMARK(BM_EngineAloneImport20kRows)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
