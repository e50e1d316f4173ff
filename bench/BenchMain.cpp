#include "app/shell/ProcessAllocator.h"

#include <benchmark/benchmark.h>

// The benchmarks run with the memory settings of the application.
int main(int argc, char** argv)
{
    orvane::app::ProcessAllocator::configure();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
