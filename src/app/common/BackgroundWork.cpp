#include "app/common/BackgroundWork.h"

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <mutex>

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

void startOnPool(std::function<void()> job)
{
    QThreadPool::globalInstance()->start(std::move(job));
}

Error errorOf(const std::exception& thrown)
{
    return Error(std::string(errorDomain), 1, thrown.what());
}

} // namespace detail

} // namespace orvane::app::BackgroundWork
