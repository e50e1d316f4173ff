#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orvane::app {

// Carries progress from a run's worker to the GUI thread. `update` may be called from any thread
// and returns at once: each report becomes its own call on the GUI thread through `post`, and the
// worker never waits for it. Only values cross.
class BusinessWizardProgressReporter {
  public:
    using Report =
        std::function<void(const std::string& phase, std::int64_t completed, std::int64_t total)>;
    // Hands a call to the GUI thread without waiting.
    using Post = std::function<void(std::function<void()>)>;

    BusinessWizardProgressReporter(Report report, Post post)
        : m_report(std::move(report)), m_post(std::move(post))
    {
    }

    void update(const std::string& phase, std::int64_t completed, std::int64_t total) const
    {
        m_post([report = m_report, phase, completed, total] { report(phase, completed, total); });
    }

  private:
    const Report m_report;
    const Post m_post;
};

} // namespace orvane::app
