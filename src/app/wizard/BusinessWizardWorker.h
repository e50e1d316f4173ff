#pragma once

#include <functional>
#include <memory>

namespace orvane::app {

// Where the wizard's long work runs: off the GUI thread, with its result applied back on the GUI
// thread. Behind an interface so view-model tests run the work when they choose.
class BusinessWizardWorker {
  public:
    // What the work hands back to the GUI thread.
    using Continuation = std::function<void()>;
    using Work = std::function<Continuation()>;

    virtual ~BusinessWizardWorker() = default;
    // Runs `work` on a worker thread over its own copies of the data; the continuation it returns
    // runs later on the GUI thread, and is dropped when this worker is gone by then.
    virtual void start(Work work) = 0;
    // Runs `task` on the GUI thread after the work already queued there (progress reports);
    // callable from any thread, dropped when this worker is gone by then.
    virtual void post(std::function<void()> task) = 0;

    // The application's thread pool, answering through the Qt event loop.
    static std::unique_ptr<BusinessWizardWorker> threadPool();
};

} // namespace orvane::app
