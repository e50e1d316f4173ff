#include "app/common/BackgroundWork.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <algorithm>
#include <mutex>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

namespace orvane::app::BackgroundWork {

// A QPointer read on a worker thread may turn stale between its check and the post, so the object
// is kept under a lock that its `destroyed` takes too: a call is either posted before the object's
// destructor ends, which then drops it with the object's other posted events, or not at all.
struct Receiver::Guard {
    std::mutex mutex;
    QObject* object = nullptr;
    QMetaObject::Connection watch;

    ~Guard() { QObject::disconnect(watch); }
};

Receiver::Receiver(QObject* object) : m_guard(std::make_shared<Guard>())
{
    m_guard->object = object;
    m_guard->watch =
        QObject::connect(object, &QObject::destroyed, [guard = std::weak_ptr<Guard>(m_guard)] {
            if (const std::shared_ptr<Guard> alive = guard.lock()) {
                const std::lock_guard lock(alive->mutex);
                alive->object = nullptr;
            }
        });
}

void Receiver::post(std::function<void()> call) const
{
    const std::lock_guard lock(m_guard->mutex);
    if (m_guard->object) {
        QMetaObject::invokeMethod(m_guard->object, std::move(call), Qt::QueuedConnection);
    }
}

void start(std::function<void()> work)
{
    detail::startOnPool([work = std::move(work)] {
        try {
            work();
        } catch (const std::exception&) {
            // Nobody waits for it; the use it prepares reports the failure.
        }
    });
}

namespace detail {

namespace {

// Pool work yields the cores to the GUI thread: under load, work on every core would otherwise
// hold the window's answer back by tens of milliseconds at a time. Linux keeps the nice value per
// thread and a thread inherits its creator's, so the core's worker threads that the work starts
// yield too.
void yieldToTheGUIThread()
{
    thread_local bool lowered = false;
    if (std::exchange(lowered, true)) {
        return;
    }
    // The main thread's value, so a pool thread started from pool work is not lowered twice.
    static const int target =
        std::min(19, ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid())) +
                         backgroundNicenessIncrement);
    const auto self = static_cast<id_t>(::gettid());
    if (::getpriority(PRIO_PROCESS, self) < target) {
        // A refusal leaves the work at the GUI thread's priority, as it ran before.
        ::setpriority(PRIO_PROCESS, self, target);
    }
}

} // namespace

QThreadPool& pool()
{
    // A pool of its own: Qt's global pool also scales and converts images for the GUI thread,
    // which waits for them, so its threads must keep the GUI thread's priority.
    static QThreadPool work;
    // Qt waits for its own pool as the application goes; this one is waited for then too, so no
    // work outlives what it uses (the libraries' static state goes right after).
    static const bool waited = [] {
        if (auto* app = QCoreApplication::instance()) {
            QObject::connect(app, &QObject::destroyed, [] { work.waitForDone(); });
        }
        return true;
    }();
    (void)waited;
    return work;
}

void startOnPool(std::function<void()> job)
{
    pool().start([job = std::move(job)] {
        yieldToTheGUIThread();
        job();
    });
}

Error errorOf(const std::exception& thrown)
{
    return Error(std::string(errorDomain), 1, thrown.what());
}

} // namespace detail

} // namespace orvane::app::BackgroundWork
