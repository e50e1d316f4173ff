#pragma once

#include <sys/resource.h>

#include <cstdlib>
#include <functional>

namespace orvane::test {

// For the body of a death test, whose process of its own makes the peak memory the work's own:
// exits with 0 when `work` answers true and the peak resident memory grew by less than
// `boundKilobytes` while it ran, and with 1 otherwise. Under AddressSanitizer only the answer
// counts: its allocator pads every block and holds freed memory back (256 MB by default), so the
// peak there measures the sanitizer; the plain and allocator runs check the bound.
[[noreturn]] inline void exitWithinMemory(const std::function<bool()>& work, long boundKilobytes)
{
    const auto peakKilobytes = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    const long before = peakKilobytes();
    const bool answered = work();
#ifdef __SANITIZE_ADDRESS__
    (void)before;
    (void)boundKilobytes;
    std::exit(answered ? 0 : 1);
#else
    std::exit(answered && peakKilobytes() - before < boundKilobytes ? 0 : 1);
#endif
}

} // namespace orvane::test
