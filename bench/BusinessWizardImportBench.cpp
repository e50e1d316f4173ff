#include "app/wizard/BusinessWizardDataStepModel.h"
#include "app/wizard/BusinessWizardSession.h"
#include "app/wizard/BusinessWizardView.h"
#include "app/wizard/BusinessWizardWorker.h"
#include "core/batch/BatchFormEngine.h"
#include "core/common/FileIO.h"
#include "core/spreadsheet/XLSXWorkbookWriter.h"
#include "support/FakeWindowPanels.h"
#include "support/FieldRecordBuilder.h"
#include "support/PdfFixtureBuilder.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using namespace orvane;
using namespace orvane::app;

const std::vector<std::string> columns = {"Full Name", "Email",  "Phone", "Street Address",
                                          "City",      "State",  "ZIP",   "Taxpayer ID",
                                          "Company",   "Country"};

std::string cell(std::size_t row, std::size_t column)
{
    return columns[column] + " value " + std::to_string(row);
}

std::filesystem::path writeCSV(const test::TempDir& dir, std::size_t rows)
{
    std::string text;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        text += (c == 0 ? "" : ",") + columns[c];
    }
    text += '\n';
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            text += (c == 0 ? "" : ",") + cell(r, c);
        }
        text += '\n';
    }
    const auto path = dir / "people.csv";
    FileIO::writeAtomically(path, text);
    return path;
}

std::filesystem::path writeXLSX(const test::TempDir& dir, std::size_t rows)
{
    SpreadsheetWorkbookExport workbook;
    workbook.headers = columns;
    for (std::size_t r = 0; r < rows; ++r) {
        std::vector<std::string> values;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            values.push_back(cell(r, c));
        }
        workbook.rows.push_back(std::move(values));
    }
    const auto path = dir / "people.xlsx";
    XLSXWorkbookWriter::write(workbook, path);
    return path;
}

// Imports one file through the shown wizard's data step while a 5 ms heartbeat timer runs on the
// GUI thread, and reports the longest gap between two beats beyond the timer's own interval:
// the longest time the window could not answer. Target: no stall over 50 ms.
void importWithHeartbeat(benchmark::State& state, bool workbook, std::size_t rows)
{
    test::TempDir dir;
    const auto file = workbook ? writeXLSX(dir, rows) : writeCSV(dir, rows);
    double longestStallMs = 0;
    double importMs = 0;
    std::int64_t imported = 0;
    for (auto _ : state) {
        BusinessWizardSession session;
        BusinessWizardView view(session, {}, BusinessWizardWorker::threadPool(),
                                std::make_unique<test::FakeWindowPanels>(), dir / "templates.json",
                                dir.path());
        BusinessWizardInputs in;
        test::PdfFixtureBuilder builder;
        builder.page();
        in.document = std::make_shared<const PdfDocument>(PdfDocument::fromBytes(builder.build()));
        for (std::size_t c = 0; c < columns.size(); ++c) {
            in.fields.push_back(test::fieldRecord({.id = "f" + std::to_string(c),
                                                   .fieldName = columns[c],
                                                   .displayName = columns[c]}));
        }
        in.templateURL = dir / "template.pdf";
        view.model().setInputs(in);
        session.draft.task = BusinessWizardTask::generate;
        session.draft.step = BusinessWizardStep::data;
        view.resize(1100, 700);
        view.show();
        QApplication::processEvents();

        QElapsedTimer sinceBeat;
        double longest = 0;
        QTimer heartbeat;
        heartbeat.setInterval(5);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            longest = std::max(longest, static_cast<double>(sinceBeat.nsecsElapsed()) / 1e6 - 5);
            sinceBeat.restart();
        });
        QElapsedTimer clock;
        clock.start();
        sinceBeat.start();
        heartbeat.start();
        view.model().data().importChosenData(file);
        while (session.isImporting) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        importMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        // The redraw after the import counts too.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 200) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        heartbeat.stop();
        longestStallMs = longest;
        imported = session.table ? session.table->rowCount() : 0;
    }
    state.counters["rows"] = static_cast<double>(imported);
    state.counters["import_ms"] = importMs;
    state.counters["longest_gui_stall_ms"] = longestStallMs;
    state.counters["stall_target_ms"] = 50;
}

void BM_WizardImportCSV100kRows(benchmark::State& state)
{
    importWithHeartbeat(state, false, 100'000);
}
BENCHMARK(BM_WizardImportCSV100kRows)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WizardImportCSV20kRows(benchmark::State& state)
{
    importWithHeartbeat(state, false, 20'000);
}
BENCHMARK(BM_WizardImportCSV20kRows)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WizardImportXLSX20kRows(benchmark::State& state)
{
    importWithHeartbeat(state, true, 20'000);
}
BENCHMARK(BM_WizardImportXLSX20kRows)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same files read by the loaders alone, without the window.
void BM_EngineAloneImport20kRows(benchmark::State& state)
{
    test::TempDir dir;
    const auto csv = writeCSV(dir, 20'000);
    const auto xlsx = writeXLSX(dir, 20'000);
    std::int64_t rows = 0;
    for (auto _ : state) {
        rows = BatchFormEngine::loadDelimitedFile(csv).rowCount() +
               BatchFormEngine::loadDelimitedFile(xlsx).rowCount();
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_EngineAloneImport20kRows)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WizardImportXLSX10kRows(benchmark::State& state)
{
    importWithHeartbeat(state, true, 10'000);
}
BENCHMARK(BM_WizardImportXLSX10kRows)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
