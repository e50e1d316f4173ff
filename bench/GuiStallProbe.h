#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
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
        m_sinceBeat.start();
        m_beat.start();
    }
    void stop()
    {
        beat();
        m_beat.stop();
    }
    double longestStallMs() const { return m_longestMs; }

    // Turns the event loop until `done` holds or `timeoutMs` passes; false on the timeout.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > timeoutMs) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        return true;
    }
    // Turns the event loop for `ms`, so what a change scheduled (redraws) is measured too.
    static void settle(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
    }

  private:
    void beat()
    {
        const double gapMs = static_cast<double>(m_sinceBeat.nsecsElapsed()) / 1e6;
        m_longestMs = std::max(m_longestMs, gapMs - intervalMs);
        m_sinceBeat.restart();
    }

    QTimer m_beat;
    QElapsedTimer m_sinceBeat;
    double m_longestMs = 0;
};

} // namespace orvane::bench
