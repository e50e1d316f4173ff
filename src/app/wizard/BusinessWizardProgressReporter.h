#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace orvane::app {

// Carries progress from a worker to the GUI thread. `update` may be called from any thread and
// returns at once; the worker never waits. Reports are coalesced: at most one call waits on the
// GUI thread at a time and it reports the newest values when it runs, so a worker that reports
// thousands of records a second never floods the event loop. The call that waits was posted
// before anything the worker posts afterwards, so progress never arrives after the work's result.
// Only values cross.
class BusinessWizardProgressReporter {
  public:
    using Report =
        std::function<void(const std::string& phase, std::int64_t completed, std::int64_t total)>;
    // Hands a call to the GUI thread without waiting.
    using Post = std::function<void(std::function<void()>)>;

    BusinessWizardProgressReporter(Report report, Post post)
        : m_shared(std::make_shared<Shared>()), m_post(std::move(post))
    {
        m_shared->report = std::move(report);
    }

    void update(const std::string& phase, std::int64_t completed, std::int64_t total) const
    {
        {
            const std::lock_guard guard(m_shared->lock);
            m_shared->phase = phase;
            m_shared->completed = completed;
            m_shared->total = total;
            if (m_shared->waiting) {
                return;
            }
            m_shared->waiting = true;
        }
        m_post([shared = m_shared] {
            std::string newestPhase;
            std::int64_t newestCompleted = 0;
            std::int64_t newestTotal = 0;
            {
                const std::lock_guard guard(shared->lock);
                shared->waiting = false;
                newestPhase = shared->phase;
                newestCompleted = shared->completed;
                newestTotal = shared->total;
            }
            shared->report(newestPhase, newestCompleted, newestTotal);
        });
    }

  private:
    // Shared with the call waiting on the GUI thread, which may outlive the reporter.
    struct Shared {
        Report report;
        std::mutex lock;
        bool waiting = false;
        std::string phase;
        std::int64_t completed = 0;
        std::int64_t total = 0;
    };
    std::shared_ptr<Shared> m_shared;
    const Post m_post;
};

} // namespace orvane::app
