#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

// The one way the core spreads work over the cores (batch generation, recovery, dry runs): the
// items run on all cores while the caller sees them as a one-thread run would.
namespace orvane::Workers {

// One worker per core, or at most `limit` when one is given (not 0); never more than there are
// items.
inline std::size_t count(std::size_t items, std::size_t limit = 0)
{
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min<std::size_t>(items, limit == 0 ? cores : limit);
}

// Runs `run(index, worker)` for the items 0..total-1 on `workers` threads (at least one). Only the
// caller's thread asks `shouldCancel` (before an item is handed out, and every few milliseconds
// while it waits for a result, so a cancel is seen while every worker is busy) and receives
// results (in item order, through `onResult`), so results match a one-thread run cancelled before
// the same item. At most two items per worker are in flight or waiting, so memory stays bounded
// whatever the number of items. An exception of `run` reaches the caller in item order, as a
// one-thread run would throw it, after the workers stopped. Returns the item the run was
// cancelled before, if any.
template <typename Result>
std::optional<std::size_t> runInOrder(std::size_t total, std::size_t workers,
                                      const std::function<Result(std::size_t, std::size_t)>& run,
                                      const std::function<bool()>& shouldCancel,
                                      const std::function<void(std::size_t, Result&&)>& onResult)
{
    // Each item's result or what it threw.
    struct Outcome {
        std::optional<Result> result;
        std::exception_ptr failure;
        bool isDone() const { return result.has_value() || failure != nullptr; }
    };
    std::vector<Outcome> results(total);
    std::deque<std::size_t> queue;
    std::mutex lock;
    std::condition_variable workAvailable;
    std::condition_variable resultReady;
    bool closing = false;

    workers = std::max<std::size_t>(1, std::min(workers, total));
    std::vector<std::jthread> threads;
    auto closeQueue = [&] {
        {
            const std::lock_guard guard(lock);
            closing = true;
        }
        workAvailable.notify_all();
        threads.clear();
    };
    for (std::size_t worker = 0; worker < workers; ++worker) {
        threads.emplace_back([&, worker] {
            for (;;) {
                std::size_t index = 0;
                {
                    std::unique_lock guard(lock);
                    workAvailable.wait(guard, [&] { return closing || !queue.empty(); });
                    if (queue.empty()) {
                        return;
                    }
                    index = queue.front();
                    queue.pop_front();
                }
                Outcome outcome;
                try {
                    outcome.result.emplace(run(index, worker));
                } catch (...) {
                    outcome.failure = std::current_exception();
                }
                {
                    const std::lock_guard guard(lock);
                    results[index] = std::move(outcome);
                }
                resultReady.notify_all();
            }
        });
    }

    const std::size_t window = std::max<std::size_t>(1, workers * 2);
    // How often a caller waiting for a result asks whether to stop.
    constexpr std::chrono::milliseconds askInterval(5);
    std::size_t next = 0;
    std::size_t delivered = 0;
    std::optional<std::size_t> cancelledAt;
    const auto cancelsNow = [&] {
        if (!cancelledAt && shouldCancel && shouldCancel()) {
            cancelledAt = next;
        }
        return cancelledAt.has_value();
    };
    try {
        while (delivered < total) {
            while (next < total && next - delivered < window && !cancelsNow()) {
                {
                    const std::lock_guard guard(lock);
                    queue.push_back(next++);
                }
                workAvailable.notify_one();
            }
            if (delivered == next) {
                break;
            }
            Outcome outcome;
            {
                std::unique_lock guard(lock);
                while (!resultReady.wait_for(guard, askInterval,
                                             [&] { return results[delivered].isDone(); })) {
                    // Asked without the lock: the workers go on meanwhile.
                    guard.unlock();
                    cancelsNow();
                    guard.lock();
                }
                outcome = std::move(results[delivered]);
                results[delivered] = {};
            }
            if (outcome.failure) {
                std::rethrow_exception(outcome.failure);
            }
            onResult(delivered, std::move(*outcome.result));
            ++delivered;
        }
    } catch (...) {
        closeQueue();
        throw;
    }
    closeQueue();
    return cancelledAt;
}

namespace detail {

// Jobs waiting for the threads that take them, in the order posted.
class JobQueue {
  public:
    void push(std::function<void()> job)
    {
        {
            const std::lock_guard guard(m_lock);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

    // The next job, once there is one; nothing once the queue is closed and empty.
    std::optional<std::function<void()>> next()
    {
        std::unique_lock guard(m_lock);
        m_wake.wait(guard, [this] { return m_closed || !m_jobs.empty(); });
        if (m_jobs.empty()) {
            return std::nullopt;
        }
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        return job;
    }

    // Wakes every waiting thread; the jobs not yet taken are dropped or still handed out.
    void close(bool dropWaiting)
    {
        {
            const std::lock_guard guard(m_lock);
            m_closed = true;
            if (dropWaiting) {
                m_jobs.clear();
            }
        }
        m_wake.notify_all();
    }

  private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_closed = false;
};

inline void runJobs(JobQueue& queue)
{
    while (auto job = queue.next()) {
        (*job)();
    }
}

} // namespace detail

// Threads of their own for jobs that mostly wait on the disk (a file flushed before it counts as
// written), so that a worker hands its item's write over and goes on with its next item instead of
// leaving its core idle. Jobs start in the order posted; what a job throws reaches its future.
// Destruction runs every job already posted and waits for them.
class Background {
  public:
    explicit Background(std::size_t threads)
    {
        for (std::size_t i = 0; i < std::max<std::size_t>(1, threads); ++i) {
            m_threads.emplace_back([this] { detail::runJobs(m_queue); });
        }
    }
    ~Background()
    {
        m_queue.close(false);
        m_threads.clear();
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    template <typename Job> std::future<std::invoke_result_t<Job&>> post(Job job)
    {
        // Shared, because a job queue of std::function holds only copyable callables.
        auto task =
            std::make_shared<std::packaged_task<std::invoke_result_t<Job&>()>>(std::move(job));
        auto result = task->get_future();
        m_queue.push([task] { (*task)(); });
        return result;
    }

  private:
    detail::JobQueue m_queue;
    // Last: they start after the queue exists and are joined before it goes.
    std::vector<std::jthread> m_threads;
};

// One thread of its own that runs the jobs posted to it, one after another, in order: for work
// that keeps state between jobs on its thread (a page renderer's own document). Destruction
// drops the jobs not started and waits for the running one.
class Serial {
  public:
    Serial() : m_thread([this] { detail::runJobs(m_queue); }) {}
    ~Serial() { m_queue.close(true); }
    Serial(const Serial&) = delete;
    Serial& operator=(const Serial&) = delete;

    void post(std::function<void()> job) { m_queue.push(std::move(job)); }

  private:
    detail::JobQueue m_queue;
    // Last: it starts after the queue exists and is joined before it goes.
    std::jthread m_thread;
};

} // namespace orvane::Workers
