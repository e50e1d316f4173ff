#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace orvane::bench {

// How long the GUI thread could not answer: a timer beats every few milliseconds on that thread
// and the longest gap between two beats, less the beat's own interval, is the longest stall.
class GuiStallProbe {
  public:
    static constexpr int intervalMs = 2;

    GuiStallProbe()
    {
        m_beat.setInterval(intervalMs);
        m_beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_beat, &QTimer::timeout, [this] { beat(); });
    }

    void start()
    {
        m_longestMs = 0;
        m_longestBusyMs = 0;
        m_over50 = 0;
        m_over100 = 0;
        m_cpuAtBeat = threadCpuMs();
        m_sinceBeat.start();
        m_beat.start();
    }
    void stop()
    {
        beat();
        m_beat.stop();
    }
    double longestStallMs() const { return m_longestMs; }
    // The most CPU time the GUI thread itself spent between two beats: its own work in the
    // longest stall, which the machine's load only stretches. Steadier than the stall under load.
    // On a virtual machine a core its host takes away while the thread runs counts too: much of
    // it in a stall without one long event (STALL_LOG) is the host's, not the window's.
    double longestBusyMs() const { return m_longestBusyMs; }
    // How many stalls passed 50 and 100 ms: a run's many short stalls are felt as well.
    int stallsOver50Ms() const { return m_over50; }
    int stallsOver100Ms() const { return m_over100; }

    // The longest stall of a window left alone for `ms`: what the machine's load alone causes,
    // to be read beside a step measured under the same load.
    static double idleStallMs(int ms)
    {
        GuiStallProbe idle;
        idle.start();
        settle(ms);
        idle.stop();
        return idle.longestStallMs();
    }
    // The one-minute load average while the figures were taken.
    static double loadAverage()
    {
        double load[1] = {0};
        return ::getloadavg(load, 1) == 1 ? load[0] : -1;
    }

    // Turns the event loop until `done` holds or `timeoutMs` passes; false on the timeout.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs)
    {
        const Wake wake;
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > timeoutMs) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }
    // Turns the event loop for `ms`, so what a change scheduled (redraws) is measured too.
    static void settle(int ms)
    {
        const Wake wake;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }

  private:
    // The timed processEvents returns at once when nothing waits, so a loop of it spins and the
    // GUI thread competes for a core as a busy one would, which a window's own event loop does
    // not. The loops wait for the next event instead; this timer makes sure one comes.
    struct Wake {
        QTimer timer;
        Wake()
        {
            timer.setInterval(5);
            QObject::connect(&timer, &QTimer::timeout, [] {});
            timer.start();
        }
    };

    static double threadCpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }

    void beat()
    {
        const double gapMs = static_cast<double>(m_sinceBeat.nsecsElapsed()) / 1e6;
        const double busyMs = threadCpuMs() - m_cpuAtBeat;
        m_longestBusyMs = std::max(m_longestBusyMs, busyMs);
        // STALL_LOG=1 prints each stall with its monotonic time, to be laid beside a
        // `perf record -k CLOCK_MONOTONIC` of the same run.
        if (gapMs > 12 && qEnvironmentVariableIsSet("STALL_LOG")) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::fprintf(stderr, "STALL %.6f %.3f busy %.3f\n",
                         static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9,
                         gapMs, busyMs);
        }
        const double stallMs = gapMs - intervalMs;
        m_longestMs = std::max(m_longestMs, stallMs);
        m_over50 += stallMs > 50 ? 1 : 0;
        m_over100 += stallMs > 100 ? 1 : 0;
        m_sinceBeat.restart();
        m_cpuAtBeat = threadCpuMs();
    }

    QTimer m_beat;
    QElapsedTimer m_sinceBeat;
    double m_longestMs = 0;
    double m_longestBusyMs = 0;
    double m_cpuAtBeat = 0;
    int m_over50 = 0;
    int m_over100 = 0;
};

} // namespace orvane::bench
