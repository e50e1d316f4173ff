#pragma once

#include <chrono>
#include <functional>

namespace orvane {

// The time source of everything that stamps or compares dates; tests pass a fixed one.
using Clock = std::function<std::chrono::system_clock::time_point()>;

} // namespace orvane
