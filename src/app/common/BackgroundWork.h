#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/common/Error.h"

class QObject;
class QThreadPool;

// The one way the application runs work off the GUI thread: on a thread pool of its own, at a lower
// priority than the GUI thread (as are the threads the work starts), over the work's own copies of
// the data, with the result handed back on the GUI thread.
namespace orvane::app::BackgroundWork {

inline constexpr std::string_view errorDomain = "OrvaneDesk.BackgroundWork";

// What the work handed back: its value, or what it threw instead.
template <typename T> struct Result {
    std::optional<T> value;
    // An orvane::Error as thrown; any other exception as an error of `errorDomain`, code 1, with
    // that exception's own text.
    std::optional<Error> error;
};

// An object that calls are posted to from any thread. They run on the object's thread in the
// order posted; a call that would arrive after the object is destroyed never runs. Copies post
// to the same object.
class Receiver {
  public:
    // On the object's thread, while it lives.
    explicit Receiver(QObject* object);

    // From any thread.
    void post(std::function<void()> call) const;

  private:
    struct Guard;
    std::shared_ptr<Guard> m_guard;
};

// Runs `work` with nobody waiting for it (getting something ready ahead of its first use). What it
// throws is dropped: the use it prepares meets the same failure and reports it.
void start(std::function<void()> work);

namespace detail {
// How much lower than the GUI thread's the pool's threads run (nice value steps).
inline constexpr int backgroundNicenessIncrement = 5;
// The pool all this work runs on (tests wait for it to be done).
QThreadPool& pool();
void startOnPool(std::function<void()> job);
Error errorOf(const std::exception& thrown);
} // namespace detail

// Runs `work()` on the pool, then `done(Result)` on the receiver's thread, unless the receiver is
// destroyed by then. The value may be move-only.
template <typename Work, typename Done> void run(Receiver receiver, Work work, Done done)
{
    using Value = std::invoke_result_t<Work&>;
    static_assert(!std::is_void_v<Value>, "the work hands back a value");
    // Shared, because the pool and the event queue take only copyable callables.
    struct Job {
        Work work;
        Done done;
        Result<Value> result;
    };
    auto job = std::make_shared<Job>(Job{std::move(work), std::move(done), {}});
    detail::startOnPool([receiver = std::move(receiver), job] {
        try {
            job->result.value.emplace(job->work());
        } catch (const Error& thrown) {
            job->result.error = thrown;
        } catch (const std::exception& thrown) {
            job->result.error = detail::errorOf(thrown);
        }
        receiver.post([job] { job->done(std::move(job->result)); });
    });
}

template <typename Work, typename Done> void run(QObject* receiver, Work work, Done done)
{
    run(Receiver(receiver), std::move(work), std::move(done));
}

} // namespace orvane::app::BackgroundWork
