/*
 * Runs the registered benchmarks under a QApplication with the application's memory settings, or
 * returns 1 on an unrecognised argument.
 */
#include "BusyProgram.h"

#include "app/shell/ProcessAllocator.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    const orvane::bench::BusyProgram busy;
    // The application's memory settings.
    orvane::app::ProcessAllocator::configure();
    // Zero keeps a platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
