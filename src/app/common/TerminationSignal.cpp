#include "app/common/TerminationSignal.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace orvane::app {

namespace {

// The write end for the handler; -1 when no notifier is installed.
std::atomic<int> handlerWriteEnd{-1};

void onTerminate(int)
{
    const int savedErrno = errno;
    const int fd = handlerWriteEnd.load();
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already holds a byte that tells the same.
        [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

TerminationSignal::TerminationSignal(QObject* parent) : QObject(parent)
{
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
        // Without the pipe the signals keep their default: the process ends at once.
        return;
    }
    m_readEnd = ends[0];
    m_writeEnd = ends[1];
    handlerWriteEnd.store(m_writeEnd);
    m_notifier = new QSocketNotifier(m_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(m_readEnd, bytes, sizeof bytes) > 0) {
        }
        emit received();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
        if (::sigaction(handledSignals[i], nullptr, &m_previous[i]) != 0 ||
            m_previous[i].sa_handler == SIG_IGN) {
            continue;
        }
        m_isHandled[i] = ::sigaction(handledSignals[i], &action, nullptr) == 0;
    }
}

TerminationSignal::~TerminationSignal()
{
    if (m_readEnd < 0) {
        return;
    }
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
        if (m_isHandled[i]) {
            ::sigaction(handledSignals[i], &m_previous[i], nullptr);
        }
    }
    handlerWriteEnd.store(-1);
    delete m_notifier;
    ::close(m_readEnd);
    ::close(m_writeEnd);
}

} // namespace orvane::app
