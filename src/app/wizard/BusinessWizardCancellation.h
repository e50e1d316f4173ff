#pragma once

#include <exception>
#include <mutex>

namespace orvane::app {

// The flag through which the wizard asks one run to stop; a new one for every run, shared by the
// GUI thread (cancel) and the run's worker (isCancelled).
class BusinessWizardCancellation {
  public:
    void cancel()
    {
        const std::lock_guard guard(m_lock);
        m_requested = true;
    }
    bool isCancelled() const
    {
        const std::lock_guard guard(m_lock);
        return m_requested;
    }

  private:
    mutable std::mutex m_lock;
    bool m_requested = false;
};

// Thrown by a run's package work when it notices the flag; the run then keeps nothing.
class BusinessWizardCancelledError : public std::exception {
  public:
    const char* what() const noexcept override { return "The run was cancelled."; }
};

} // namespace orvane::app
