#pragma once

#include <QObject>

#include <array>
#include <csignal>

class QSocketNotifier;

namespace orvane::app {

// Turns SIGTERM (logout, shutdown, `kill`), SIGINT (Ctrl+C in the terminal that started the
// program) and SIGHUP (that terminal closed) into one Qt signal on the GUI thread, so the program
// leaves the way a user's quit does instead of dying where it stands. The handler only writes a
// byte into a pipe of its own (all a signal handler may safely do); the GUI thread reads it. A
// signal the process was started with ignored (`nohup`, a background job) stays ignored. One per
// process; it puts the earlier handling back when it goes.
class TerminationSignal : public QObject {
    Q_OBJECT

  public:
    static constexpr std::array<int, 3> handledSignals = {SIGTERM, SIGINT, SIGHUP};

    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;
    TerminationSignal(const TerminationSignal&) = delete;
    TerminationSignal& operator=(const TerminationSignal&) = delete;

  signals:
    void received();

  private:
    int m_readEnd = -1;
    int m_writeEnd = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::array<struct sigaction, handledSignals.size()> m_previous{};
    std::array<bool, handledSignals.size()> m_isHandled{};
};

} // namespace orvane::app
