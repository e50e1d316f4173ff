/*
 * Keeps a deadline as a point on the calling thread's processor clock. `isPassed` compares the
 * clock with it and latches the result, which `wasPassed` and `timeLeft` then honour.
 */
#include "core/pdf/detail/poppler/PdfWorkDeadline.h"

#include <time.h>

namespace orvane::pdf::detail {
WorkDeadline::WorkDeadline(std::chrono::nanoseconds work) : m_end(threadTime() + stretch * work) {}

WorkDeadline WorkDeadline::firstHalf() const
{
    const auto now = threadTime();
    // The default constructor avoids stretching time that was stretched already. At 100 with an
    // end of 300, the half ends at 200; with no time left, it ends immediately.
    WorkDeadline half;
    half.m_end = now + (m_end > now ? (m_end - now) / 2 : std::chrono::nanoseconds{});
    return half;
}

bool WorkDeadline::isPassed()
{
    if (!m_isPassed && threadTime() >= m_end) {
        m_isPassed = true;
    }
    return m_isPassed;
}

std::chrono::nanoseconds WorkDeadline::timeLeft() const
{
    const auto now = threadTime();
    return m_isPassed || now >= m_end ? std::chrono::nanoseconds{} : m_end - now;
}

bool WorkDeadline::isPastDeadline(void* deadline)
{
    return static_cast<WorkDeadline*>(deadline)->isPassed();
}

std::chrono::nanoseconds WorkDeadline::threadTime()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

} // namespace orvane::pdf::detail
