#pragma once

#include "core/common/Json.h"

#include <algorithm>
#include <chrono>

namespace orvane::profiles::detail {

// A profile date on the system clock, whose nanoseconds reach only the years 1678 to 2262: a
// date outside is clamped to the nearest end instead of overflowing.
inline std::chrono::system_clock::time_point onSystemClock(IsoDate::TimePoint time)
{
    using Clock = std::chrono::system_clock;
    const auto earliest = std::chrono::floor<std::chrono::seconds>(Clock::time_point::min()) +
                          std::chrono::seconds(1);
    const auto latest = std::chrono::floor<std::chrono::seconds>(Clock::time_point::max());
    return Clock::time_point(
        std::clamp(time, IsoDate::TimePoint(earliest), IsoDate::TimePoint(latest)));
}

} // namespace orvane::profiles::detail
