#pragma once

#include <QObject>

class QSocketNotifier;

namespace orvane::app {

// Turns SIGTERM (logout, shutdown, `kill`) into a Qt signal on the GUI thread, so the program
// leaves the way a user's quit does instead of dying where it stands. The handler only writes a
// byte into a pipe of its own (all a signal handler may safely do); the GUI thread reads it. One
// per process; it puts the default handling back when it goes.
class TerminationSignal : public QObject {
    Q_OBJECT

  public:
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
};

} // namespace orvane::app
