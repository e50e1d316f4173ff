#pragma once

#include <sys/resource.h>

#include <cstdlib>
#include <functional>

namespace orvane::test {

// For the body of a death test, whose process of its own makes the peak memory the work's own:
// exits with 0 when `work` answers true and the peak resident memory grew by less than
// `boundKilobytes` while it ran, and with 1 otherwise.
[[noreturn]] inline void exitWithinMemory(const std::function<bool()>& work, long boundKilobytes)
{
    const auto peakKilobytes = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    const long before = peakKilobytes();
    const bool answered = work();
    std::exit(answered && peakKilobytes() - before < boundKilobytes ? 0 : 1);
}

} // namespace orvane::test
