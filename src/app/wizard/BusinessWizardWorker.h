#pragma once

#include <functional>
#include <memory>

namespace orvane::app {

// The one way the wizard runs long work: off the GUI thread, with its result applied back on the
// GUI thread. Behind an interface so view-model tests run the work when they choose.
class BusinessWizardWorker {
  public:
    // What the work hands back to the GUI thread.
    using Continuation = std::function<void()>;
    using Work = std::function<Continuation()>;
    using Post = std::function<void(std::function<void()>)>;

    virtual ~BusinessWizardWorker() = default;
    // Runs `work` on a worker thread over its own copies of the data; the continuation it returns
    // runs later on the GUI thread, and is dropped when this worker is gone by then.
    virtual void start(Work work) = 0;
    // Runs `task` on the GUI thread after the work already queued there (progress reports);
    // callable from any thread, dropped when this worker is gone by then.
    virtual void post(std::function<void()> task) = 0;

    // `start` for work that hands nothing back, and `post`, as plain posting functions for the
    // parts of the wizard that take them; they use this worker, which must outlive them.
    Post backgroundPoster();
    Post mainPoster();

    // Frees a large value (a table, a dry run's rows, a recovery) on a worker, so the GUI thread
    // never waits for it.
    template <typename T> void discard(T value)
    {
        if constexpr (requires { value.empty(); }) {
            if (value.empty()) {
                return;
            }
        } else if (!value) {
            return;
        }
        auto held = std::make_shared<T>(std::move(value));
        start([held]() mutable -> Continuation {
            held.reset();
            return {};
        });
    }

    // The application's background work (`BackgroundWork`), answering through the Qt event loop
    // of the thread that makes this worker (the GUI thread).
    static std::unique_ptr<BusinessWizardWorker> threadPool();
};

} // namespace orvane::app
