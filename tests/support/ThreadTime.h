#pragma once

#include <time.h>

#include <chrono>

namespace orvane::test {

// The processor time the calling thread has used: unlike the wall clock, other processes on a
// busy machine do not add to it, so a test may compare two pieces of work measured this way.
inline std::chrono::nanoseconds threadTime()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

// The processor time `work` takes on the calling thread.
template <typename Work> std::chrono::nanoseconds threadTimeOf(Work&& work)
{
    const auto start = threadTime();
    work();
    return threadTime() - start;
}

} // namespace orvane::test
