// Generation and recovery through the shown wizard as a user would run them (package work on a
// worker, progress reports, staging and delivery, the review of recovered data), beside the engine
// alone doing the same work. A heartbeat timer on the GUI thread gives the longest time the window
// could not answer (target: under 50 ms). Run each benchmark in its own process for a clean peak
// memory, e.g.
//   orvane_app_bench --benchmark_filter=BM_WizardRun/20000
//   orvane_app_bench --benchmark_filter=BM_EngineAloneTwentyThousand
// and beside another program keeping 16 threads busy:
//   ORVANE_BENCH_BUSY_THREADS=16 orvane_app_bench --benchmark_filter=BM_WizardRun/2000/
#include "BusinessWizardBenchWindow.h"
#include "BusyProgram.h"
#include "GuiStallProbe.h"

#include "app/common/ApplicationEvents.h"
#include "app/wizard/BusinessWizardDataStepModel.h"
#include "app/wizard/BusinessWizardReviewModel.h"
#include "core/batch/BatchFormEngine.h"
#include "core/business/BatchFormEngineArchives.h"
#include "core/documents/PDFFormScanner.h"
#include "support/ShippedCatalogue.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <iterator>
#include <utility>

namespace {

using namespace orvane;
using namespace orvane::app;
using orvane::bench::BusinessWizardBenchWindow;
using orvane::bench::BusyProgram;
using orvane::bench::GuiStallProbe;

constexpr int stepTimeoutMs = 1'800'000;

double peakResidentMegabytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double elapsedMs(const QElapsedTimer& clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Imports `csv`, waits for its check, confirms the large batch and goes on to the run step;
// false when the run step was not reached.
bool reachesRunStep(BusinessWizardBenchWindow& window, const std::filesystem::path& csv)
{
    auto& model = window.model();
    auto& session = window.session;
    model.data().importChosenData(csv);
    const bool checked = GuiStallProbe::waitUntil(
        [&] {
            return !session.isImporting && !session.isValidating && session.table &&
                   std::ssize(session.validationRows) == session.table->rowCount();
        },
        stepTimeoutMs);
    model.advance();
    model.review().setLargeBatchConfirmed(true);
    model.advance();
    return checked && model.step() == BusinessWizardStep::run;
}

// Imports, checks, reviews and generates `records` records; the stall is that of the run step.
void BM_WizardRun(benchmark::State& state)
{
    const auto records = static_cast<std::size_t>(state.range(0));
    test::TempDir dir;
    const auto csv = bench::writeWizardCSV(dir, records);
    for (auto _ : state) {
        BusinessWizardBenchWindow window(dir, BusinessWizardTask::generate);
        auto& model = window.model();
        if (!reachesRunStep(window, csv)) {
            state.SkipWithError("the run step was not reached");
            return;
        }
        // The same window left alone first, under the same load, for as long as the first
        // minute it is read against: the longest stall of a short window would understate what
        // the load alone causes over a minute.
        GuiStallProbe idle;
        idle.start();
        GuiStallProbe::settle(60'000);
        idle.stop();
        const double idleMs = idle.longestStallMs();
        GuiStallProbe probe;
        GuiStallProbe firstMinute;
        QElapsedTimer clock;
        clock.start();
        probe.start();
        firstMinute.start();
        bool inFirstMinute = true;
        const auto endFirstMinute = [&] {
            if (std::exchange(inFirstMinute, false)) {
                firstMinute.stop();
            }
        };
        model.advance();
        const bool ended = GuiStallProbe::waitUntil(
            [&] {
                if (clock.elapsed() > 60'000) {
                    endFirstMinute();
                }
                return !model.view.isRunning;
            },
            stepTimeoutMs);
        const double runMs = elapsedMs(clock);
        endFirstMinute();
        GuiStallProbe::settle(300);
        probe.stop();
        if (!ended || !model.view.didCompleteRun) {
            state.SkipWithError(
                model.view.errorMessage.value_or("the run did not complete").c_str());
            return;
        }
        state.counters["records"] = static_cast<double>(records);
        state.counters["run_ms"] = runMs;
        state.counters["load_1min"] = GuiStallProbe::loadAverage();
        state.counters["busy_threads"] = BusyProgram::threads();
        state.counters["idle_stall_ms"] = idleMs;
        state.counters["longest_GUI_stall_ms"] = probe.longestStallMs();
        state.counters["run_over_idle_ms"] = probe.longestStallMs() - idleMs;
        // The GUI thread's own work in the longest stall, which the load only stretches.
        state.counters["run_gui_busy_ms"] = probe.longestBusyMs();
        state.counters["first_minute_over_idle_ms"] = firstMinute.longestStallMs() - idleMs;
        state.counters["first_minute_stalls_over_50ms"] = firstMinute.stallsOver50Ms();
        state.counters["first_minute_stalls_over_100ms"] = firstMinute.stallsOver100Ms();
        state.counters["idle_minute_stalls_over_50ms"] = idle.stallsOver50Ms();
        state.counters["idle_minute_stalls_over_100ms"] = idle.stallsOver100Ms();
        state.counters["over_idle_target_ms"] = 30;
    }
    state.counters["peak_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_WizardRun)
    ->Arg(2'000)
    ->Arg(20'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// "Cancel Run and Quit" under a run of 3,000 records, as the quit question sends it: from the
// cancel to the run's working folder being gone (target: under 1 s) and to the run having ended
// (when the window closes). Argument 0 cancels once 1,000 records are written, 1 once the package
// is being made.
void BM_WizardCancelAndQuit(benchmark::State& state)
{
    constexpr std::size_t records = 3'000;
    const bool whilePackaging = state.range(0) == 1;
    test::TempDir dir;
    const auto csv = bench::writeWizardCSV(dir, records);
    const auto working = dir / "Export Jobs" / "working";
    const auto workingFolders = [&] {
        std::error_code error;
        std::size_t count = 0;
        for (std::filesystem::directory_iterator it(working, error), end; !error && it != end;
             it.increment(error)) {
            ++count;
        }
        return count;
    };
    for (auto _ : state) {
        BusinessWizardBenchWindow window(dir, BusinessWizardTask::generate);
        auto& model = window.model();
        if (!reachesRunStep(window, csv)) {
            state.SkipWithError("the run step was not reached");
            return;
        }
        model.advance();
        const bool reached = GuiStallProbe::waitUntil(
            [&] {
                if (whilePackaging) {
                    return model.view.runCompleted == static_cast<std::int64_t>(records) &&
                           model.view.runPhase != "Generating forms...";
                }
                return model.view.runCompleted >= 1'000;
            },
            stepTimeoutMs);
        if (!reached || !model.view.isRunning) {
            state.SkipWithError("the run ended before the cancel");
            return;
        }
        std::size_t filesAtCancel = 0;
        for (const auto& folder : std::filesystem::directory_iterator(working)) {
            filesAtCancel +=
                static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                       std::filesystem::directory_iterator()));
        }
        QElapsedTimer clock;
        clock.start();
        emit ApplicationEvents::shared().businessRunCancelRequested();
        GuiStallProbe::waitUntil([&] { return workingFolders() == 0; }, stepTimeoutMs);
        const double goneMs = elapsedMs(clock);
        GuiStallProbe::waitUntil([&] { return !model.view.isRunning; }, stepTimeoutMs);
        const double endedMs = elapsedMs(clock);
        state.counters["files_at_cancel"] = static_cast<double>(filesAtCancel);
        state.counters["cancel_to_folder_gone_ms"] = goneMs;
        state.counters["cancel_to_run_ended_ms"] = endedMs;
        state.counters["target_ms"] = 1'000;
    }
}
BENCHMARK(BM_WizardCancelAndQuit)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The wizard shown and left alone for as long as a short run: the stalls the machine itself
// causes (other processes, the scheduler), to read the figures above against.
void BM_WizardIdle(benchmark::State& state)
{
    test::TempDir dir;
    for (auto _ : state) {
        BusinessWizardBenchWindow window(dir, BusinessWizardTask::generate);
        GuiStallProbe probe;
        probe.start();
        GuiStallProbe::settle(5'000);
        probe.stop();
        state.counters["longest_GUI_stall_ms"] = probe.longestStallMs();
    }
}
BENCHMARK(BM_WizardIdle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The same generation, package and file written by the engine and the archive directly.
void BM_EngineAloneRun(benchmark::State& state)
{
    const auto records = static_cast<std::size_t>(state.range(0));
    test::TempDir dir;
    const auto table = BatchFormEngine::loadDelimitedFile(bench::writeWizardCSV(dir, records));
    const PdfDocument document = PdfDocument::fromBytes(bench::wizardTemplateBytes());
    const auto fields = PDFFormScanner::scan(document, orvane::test::shippedCatalogue());
    const auto mappings =
        BatchFormEngine::suggestMappings(std::span<const PDFFormField>(fields), table.headers);
    const BatchOutputSettings settings{.includeIndividualPDFs = true, .includeReports = true};
    for (auto _ : state) {
        test::TempDir home;
        const auto working = home / "working";
        std::filesystem::create_directory(working);
        const auto result = BatchFormEngine::generate(
            document, PDFFormScanner::scanWithWidgets(document, orvane::test::shippedCatalogue()),
            "people.csv", std::nullopt, table, mappings, working, settings);
        const std::string package = BatchFormEngine::generationArchiveData(
            result, mappings, "sha256:unknown", std::nullopt, BatchTemplateKind::pdf,
            BusinessDataLayout::multipleRecordsPerFile, &table, std::nullopt);
        FileIO::writeAtomically(home / "Generated-Forms.zip", package);
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(records),
                           benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_EngineAloneRun)
    ->Arg(2'000)
    ->Arg(20'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// `count` completed copies of one filled form in `folder`.
std::vector<std::filesystem::path> writeCompletedPDFs(const std::filesystem::path& folder,
                                                      std::size_t count)
{
    test::PdfFixtureBuilder builder;
    builder.page();
    for (std::size_t c = 0; c < bench::wizardColumns.size(); ++c) {
        const double top = 740 - 30.0 * static_cast<double>(c);
        builder.textField({.name = bench::wizardColumns[c],
                           .rect = {72, top - 20, 372, top},
                           .value = bench::wizardCell(c, c)});
    }
    const std::string bytes = builder.build();
    std::filesystem::create_directories(folder);
    std::vector<std::filesystem::path> files;
    for (std::size_t i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "form-%06zu.pdf", i);
        files.push_back(folder / name);
        FileIO::writeAtomically(files.back(), bytes);
    }
    return files;
}

// Chooses a folder of `count` completed PDFs, reviews the recovered data with its statistics
// open, and recovers them into a package; the stall of each of the three steps is reported. A
// choice of more than 10,000 PDFs is refused, so that is the largest recovery.
void BM_WizardRecover(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    test::TempDir dir;
    writeCompletedPDFs(dir / "completed", count);
    for (auto _ : state) {
        BusinessWizardBenchWindow window(dir, BusinessWizardTask::recover);
        auto& model = window.model();
        auto& session = window.session;
        window.panels->chosenFile = dir / "completed";

        GuiStallProbe check;
        QElapsedTimer clock;
        clock.start();
        check.start();
        model.laterSteps.chooseRecoveryPDFs();
        auto* menu = window.view->findChild<QMenu*>(QStringLiteral("business-recovery-input-menu"));
        if (menu == nullptr || menu->actions().size() < 2) {
            state.SkipWithError("no choice of completed PDFs");
            return;
        }
        menu->actions().at(1)->trigger();
        menu->close();
        const bool chosen = GuiStallProbe::waitUntil(
            [&] {
                return !model.view.isCheckingRecoveryInputs &&
                       (session.recovery || model.view.errorMessage);
            },
            stepTimeoutMs);
        const double checkMs = elapsedMs(clock);
        GuiStallProbe::settle(200);
        check.stop();
        if (!chosen || !session.recovery) {
            state.SkipWithError(
                model.view.errorMessage.value_or("the completed PDFs were not checked").c_str());
            return;
        }

        GuiStallProbe review;
        review.start();
        model.advance();
        GuiStallProbe::settle(200);
        if (auto* statistics = window.view->findChild<QToolButton*>(
                QStringLiteral("business-recovery-statistics"))) {
            statistics->click();
        }
        GuiStallProbe::settle(300);
        review.stop();

        model.advance();
        GuiStallProbe run;
        clock.restart();
        run.start();
        model.advance();
        const bool ended =
            GuiStallProbe::waitUntil([&] { return !model.view.isRunning; }, stepTimeoutMs);
        const double runMs = elapsedMs(clock);
        GuiStallProbe::settle(300);
        run.stop();
        if (!ended || !model.view.didCompleteRun) {
            state.SkipWithError(
                model.view.errorMessage.value_or("the recovery did not complete").c_str());
            return;
        }
        state.counters["pdfs"] = static_cast<double>(count);
        state.counters["check_ms"] = checkMs;
        state.counters["run_ms"] = runMs;
        state.counters["check_stall_ms"] = check.longestStallMs();
        state.counters["review_stall_ms"] = review.longestStallMs();
        state.counters["run_stall_ms"] = run.longestStallMs();
        state.counters["stall_target_ms"] = 50;
    }
    state.counters["peak_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_WizardRecover)
    ->Arg(2'000)
    ->Arg(10'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The same PDFs recovered by the engine alone.
void BM_EngineAloneRecover(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    test::TempDir dir;
    const auto files = writeCompletedPDFs(dir / "completed", count);
    std::vector<BatchFormEngine::BatchRecoveryDocument> documents;
    for (const auto& file : files) {
        documents.push_back({file.filename().string(), [file] { return PdfDocument::open(file); }});
    }
    for (auto _ : state) {
        const auto result = BatchFormEngine::recoverFieldData(
            documents, std::nullopt, std::nullopt, true, orvane::test::shippedCatalogue());
        benchmark::DoNotOptimize(result.rows.size());
    }
    state.counters["pdfs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(count),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineAloneRecover)
    ->Arg(2'000)
    ->Arg(10'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
