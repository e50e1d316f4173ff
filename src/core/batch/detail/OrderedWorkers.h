#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Runs the items of a batch on all cores while the caller sees them as a one-thread run would.
namespace orvane::batch::detail {

inline std::size_t workerCount(std::size_t items)
{
    return std::min<std::size_t>(items, std::max(1u, std::thread::hardware_concurrency()));
}

// Runs `run(index, worker)` for the items 0..total-1 on `workers` threads (at least one). Only the
// caller's thread asks `shouldCancel` (before an item is handed out) and receives results (in item
// order, through `onResult`), so results and calls match a one-thread run cancelled before the
// same item. At most two items per worker are in flight or waiting, so memory stays bounded
// whatever the number of items. `run` must not throw. Returns the item the run was cancelled
// before, if any.
template <typename Result>
std::optional<std::size_t> runInOrder(std::size_t total, std::size_t workers,
                                      const std::function<Result(std::size_t, std::size_t)>& run,
                                      const std::function<bool()>& shouldCancel,
                                      const std::function<void(std::size_t, Result&&)>& onResult)
{
    std::vector<std::optional<Result>> results(total);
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
                Result result = run(index, worker);
                {
                    const std::lock_guard guard(lock);
                    results[index] = std::move(result);
                }
                resultReady.notify_all();
            }
        });
    }

    const std::size_t window = std::max<std::size_t>(1, workers * 2);
    std::size_t next = 0;
    std::size_t delivered = 0;
    std::optional<std::size_t> cancelledAt;
    try {
        while (delivered < total) {
            while (!cancelledAt && next < total && next - delivered < window) {
                if (shouldCancel && shouldCancel()) {
                    cancelledAt = next;
                    break;
                }
                {
                    const std::lock_guard guard(lock);
                    queue.push_back(next++);
                }
                workAvailable.notify_one();
            }
            if (delivered == next) {
                break;
            }
            Result result;
            {
                std::unique_lock guard(lock);
                resultReady.wait(guard, [&] { return results[delivered].has_value(); });
                result = std::move(*results[delivered]);
                results[delivered].reset();
            }
            onResult(delivered, std::move(result));
            ++delivered;
        }
    } catch (...) {
        closeQueue();
        throw;
    }
    closeQueue();
    return cancelledAt;
}

} // namespace orvane::batch::detail
