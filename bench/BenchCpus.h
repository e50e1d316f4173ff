#pragma once

// Which CPU a single-thread figure is taken on.
//
// A virtual machine's CPUs need not run at one speed: a CPU whose core the host shares with
// another guest's work can run at half speed, and which ones do changes over minutes. A thread
// the scheduler happens to leave on such a CPU would time the host, not the code. Single-thread
// figures (and the peer processes beside them, which inherit the pinning) are therefore taken on
// the CPU that is fastest when the section starts, and the section says how far the others lag.

#include <cstddef>

namespace orvane::bench {

// Keeps the CPUs the process may run on, for unpin; called once where the program starts.
void rememberStartingCpus();

// Pins the calling thread to the fastest CPU; prints each CPU's speed when asked to report.
std::size_t pinToFastestCpu(bool report = true);

// Threads started from here on may run anywhere again.
void unpin();

} // namespace orvane::bench
