#pragma once

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane::bench {

// Another program busy beside the window, for the stall benchmarks: ORVANE_BENCH_BUSY_THREADS=N
// starts N threads spinning in a child process with a session of its own, the way a program a
// user starts from a terminal runs. The kernel shares the processor between sessions before it
// shares a session's part between its threads, so the shape of the load decides the window's
// stalls as much as its size: N programs of one thread each take N shares, one program of N
// threads one share. Made here so every reading is taken under the same kind of load.
class BusyProgram {
  public:
    // Call first in main, before any thread exists: the child is forked from the process.
    BusyProgram()
    {
        const char* asked = std::getenv("ORVANE_BENCH_BUSY_THREADS");
        const int threads = asked ? std::atoi(asked) : 0;
        if (threads <= 0) {
            return;
        }
        const pid_t parent = ::getpid();
        m_child = ::fork();
        if (m_child != 0) {
            s_threads = m_child > 0 ? threads : 0;
            return;
        }
        ::setsid();
        // Ends with the benchmark however the benchmark ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(0);
        }
        std::vector<std::thread> spinning;
        for (int i = 1; i < threads; ++i) {
            spinning.emplace_back(spin);
        }
        spin();
    }
    ~BusyProgram()
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
    }
    BusyProgram(const BusyProgram&) = delete;
    BusyProgram& operator=(const BusyProgram&) = delete;

    // How many busy threads run beside the benchmark (0 without the setting).
    static int threads() { return s_threads; }

  private:
    [[noreturn]] static void spin()
    {
        volatile unsigned long turns = 0;
        for (;;) {
            turns = turns + 1;
        }
    }

    pid_t m_child = -1;
    static inline int s_threads = 0;
};

} // namespace orvane::bench
