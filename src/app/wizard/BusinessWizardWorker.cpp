#include "app/wizard/BusinessWizardWorker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <atomic>

namespace orvane::app {

namespace {

class ThreadPoolWorker final : public BusinessWizardWorker {
  public:
    ThreadPoolWorker() : m_alive(std::make_shared<bool>(true)) {}
    // Work still running finishes on its own; its continuation finds the flag down.
    ~ThreadPoolWorker() override { *m_alive = false; }

    void start(Work work) override
    {
        QThreadPool::globalInstance()->start([alive = m_alive, work = std::move(work)] {
            Continuation next = work();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [alive, next = std::move(next)] {
                    if (*alive && next) {
                        next();
                    }
                },
                Qt::QueuedConnection);
        });
    }

    void post(std::function<void()> task) override
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive = m_alive, task = std::move(task)] {
                if (*alive) {
                    task();
                }
            },
            Qt::QueuedConnection);
    }

  private:
    // Read and written on the GUI thread only; the pool's threads merely carry the pointer.
    std::shared_ptr<bool> m_alive;
};

} // namespace

std::unique_ptr<BusinessWizardWorker> BusinessWizardWorker::threadPool()
{
    return std::make_unique<ThreadPoolWorker>();
}

} // namespace orvane::app
