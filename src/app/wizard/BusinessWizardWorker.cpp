#include "app/wizard/BusinessWizardWorker.h"

#include "app/common/BackgroundWork.h"

#include <QObject>

namespace orvane::app {

namespace {

class ThreadPoolWorker final : public BusinessWizardWorker {
  public:
    ThreadPoolWorker() : m_receiver(&m_anchor) {}

    void start(Work work) override
    {
        BackgroundWork::start([receiver = m_receiver, work = std::move(work)] {
            Continuation next = work();
            if (next) {
                receiver.post(std::move(next));
            }
        });
    }

    void post(std::function<void()> task) override { m_receiver.post(std::move(task)); }

  private:
    // Lives on the GUI thread. Work still running when this worker goes finishes on its own; what
    // it hands back afterwards, like any call posted then, never runs.
    QObject m_anchor;
    BackgroundWork::Receiver m_receiver;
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
