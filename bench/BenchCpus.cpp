/*
 * Finds the quickest CPU by timing a small PDF job on each allowed one, then keeps the calling
 * thread there until it is released. The allowed set is saved in startingCpus, which the probing
 * and the release both read, so rememberStartingCpus has to run first. Using the saved set lets
 * the search be repeated from an already pinned thread.
 */
#include "BenchCpus.h"

#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFlattening.h"
#include "support/PdfFixtureBuilder.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace orvane::bench {

namespace {

cpu_set_t startingCpus;

// Keeps the optimiser from dropping the probe's work.
volatile std::size_t probeSink = 0;

std::vector<std::size_t> allowedCpus()
{
    std::vector<std::size_t> cpus;
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &startingCpus)) {
            cpus.push_back(cpu);
        }
    }
    return cpus;
}

void pinTo(std::size_t cpu)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
}

// Opens and flattens a small form: the same kind of work as the figures.
void cpuProbe()
{
    // Built during the very first probe only; taking the best of five keeps that cost out of the
    // result.
    static const std::string form = test::PdfFixtureBuilder::generatedForm(20, 1).build();
    const auto document = PdfDocument::fromBytes(form);
    probeSink = PdfFlattening::flatten(document).value_or("").size();
}

} // namespace

void rememberStartingCpus()
{
    pthread_getaffinity_np(pthread_self(), sizeof startingCpus, &startingCpus);
}

std::size_t pinToFastestCpu(bool report)
{
    using Clock = std::chrono::steady_clock;
    struct Speed {
        std::size_t cpu;
        double ms;
    };
    std::vector<Speed> speeds;
    for (const std::size_t cpu : allowedCpus()) {
        pinTo(cpu);
        // Interruptions can only lengthen a probe, so the shortest time is the best estimate of
        // the CPU's speed.
        double best = 1e9;
        for (int i = 0; i < 5; ++i) {
            const auto start = Clock::now();
            cpuProbe();
            best = std::min(
                best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        speeds.push_back({cpu, best});
    }
    // Dereferenced below, so at least one CPU must have been listed.
    const auto fastest = std::min_element(
        speeds.begin(), speeds.end(), [](const Speed& a, const Speed& b) { return a.ms < b.ms; });
    std::string line;
    for (const Speed& speed : speeds) {
        char text[32];
        // Relative speed: with a fastest time of 4 ms, a CPU that needs 8 ms shows 0.50.
        std::snprintf(text, sizeof text, " %zu:%.2f", speed.cpu, fastest->ms / speed.ms);
        line += text;
    }
    if (report) {
        std::printf("  CPU speeds against the fastest:%s; one-thread figures on CPU %zu\n",
                    line.c_str(), fastest->cpu);
    }
    pinTo(fastest->cpu);
    return fastest->cpu;
}

void unpin()
{
    pthread_setaffinity_np(pthread_self(), sizeof startingCpus, &startingCpus);
}

} // namespace orvane::bench
