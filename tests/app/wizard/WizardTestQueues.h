#pragma once

#include <deque>
#include <functional>

namespace orvane::test {

// The wizard's two threads as queues a test drains by hand, so every hand-over between the GUI
// thread and a worker happens in a known order.
struct WizardTestQueues {
    std::deque<std::function<void()>> background;
    std::deque<std::function<void()>> main;

    std::function<void(std::function<void()>)> backgroundPoster()
    {
        return [this](std::function<void()> call) { background.push_back(std::move(call)); };
    }
    std::function<void(std::function<void()>)> mainPoster()
    {
        return [this](std::function<void()> call) { main.push_back(std::move(call)); };
    }

    // Runs one queued call; false when both queues are empty.
    bool step()
    {
        auto& queue = !main.empty() ? main : background;
        if (queue.empty()) {
            return false;
        }
        auto call = std::move(queue.front());
        queue.pop_front();
        call();
        return true;
    }
    void drain()
    {
        while (step()) {
        }
    }
};

} // namespace orvane::test
