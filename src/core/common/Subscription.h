#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace orvane {

// An observer's registration with an observable store. Notifications stop when it is destroyed or
// cancelled; it may outlive the store it came from.
class Subscription {
  public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : m_cancel(std::exchange(other.m_cancel, {})) {}
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel()
    {
        if (auto cancel = std::exchange(m_cancel, {})) {
            cancel();
        }
    }

  private:
    std::function<void()> m_cancel;
};

// The observers of one store, called in the order they subscribed. An observer may subscribe or
// cancel others (or itself) while being notified: one that is cancelled during a notification is
// not called after that, one that subscribes is first called by the next notification. Not
// thread-safe: stores live on one thread.
template <typename... Args> class ObserverList {
  public:
    using Observer = std::function<void(Args...)>;

    Subscription add(Observer observer)
    {
        const std::uint64_t key = m_state->nextKey++;
        m_state->observers.emplace(key, std::make_shared<Observer>(std::move(observer)));
        return Subscription([weak = std::weak_ptr<State>(m_state), key] {
            if (const auto state = weak.lock()) {
                state->observers.erase(key);
            }
        });
    }

    void notify(const Args&... args) const
    {
        // The state is held so that an observer destroying the store does not pull it away.
        const auto state = m_state;
        std::vector<std::pair<std::uint64_t, std::shared_ptr<Observer>>> snapshot(
            state->observers.begin(), state->observers.end());
        for (const auto& [key, observer] : snapshot) {
            if (state->observers.count(key) != 0) {
                (*observer)(args...);
            }
        }
    }

    bool isEmpty() const { return m_state->observers.empty(); }

  private:
    struct State {
        std::uint64_t nextKey = 0;
        std::map<std::uint64_t, std::shared_ptr<Observer>> observers;
    };
    // Shared with the cancel functions of the subscriptions, which may outlive this list.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace orvane
