#include "app/wizard/BusinessWizardWorker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <sys/resource.h>

namespace orvane::app {

namespace {

// Linux keeps a nice value per thread, and threads started from this one inherit it.
void lowerThisThreadPriority()
{
    thread_local bool lowered = false;
    if (!lowered) {
        lowered = true;
        (void)::setpriority(PRIO_PROCESS, 0, 10);
    }
}

// Only the wizard's work runs here, so lowering these threads' priority slows nobody else's.
QThreadPool& wizardThreads()
{
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool(QCoreApplication::instance());
        threads->setMaxThreadCount(QThreadPool::globalInstance()->maxThreadCount());
        return threads;
    }();
    return *pool;
}

class ThreadPoolWorker final : public BusinessWizardWorker {
  public:
    ThreadPoolWorker() : m_alive(std::make_shared<bool>(true)) {}
    // Work still running finishes on its own; its continuation finds the flag down.
    ~ThreadPoolWorker() override { *m_alive = false; }

    void start(Work work) override
    {
        wizardThreads().start([alive = m_alive, work = std::move(work)] {
            lowerThisThreadPriority();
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

BusinessWizardWorker::Post BusinessWizardWorker::backgroundPoster()
{
    return [this](std::function<void()> work) {
        start([work = std::move(work)]() -> Continuation {
            work();
            return {};
        });
    };
}

BusinessWizardWorker::Post BusinessWizardWorker::mainPoster()
{
    return [this](std::function<void()> task) { post(std::move(task)); };
}

std::unique_ptr<BusinessWizardWorker> BusinessWizardWorker::threadPool()
{
    return std::make_unique<ThreadPoolWorker>();
}

} // namespace orvane::app
