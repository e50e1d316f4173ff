#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace orvane {

namespace detail {
struct SubscriberTable;
}

// Keeps one observer of an observable store attached; dropping it detaches the observer. Safe to
// outlive the store, and to drop from inside a notification.
class Subscription {
  public:
    Subscription() = default;
    ~Subscription();
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    void reset();
    bool isActive() const;

  private:
    friend class SubscriberList;
    Subscription(std::weak_ptr<detail::SubscriberTable> table, std::uint64_t key);

    std::weak_ptr<detail::SubscriberTable> m_table;
    std::uint64_t m_key = 0;
};

// The observers of one store, called in subscription order after each change. Single-threaded:
// the stores and their observers live on the GUI thread.
class SubscriberList {
  public:
    using Observer = std::function<void()>;

    SubscriberList();
    SubscriberList(const SubscriberList&) = delete;
    SubscriberList& operator=(const SubscriberList&) = delete;

    [[nodiscard]] Subscription subscribe(Observer observer);
    // Observers added during a notification wait for the next one; observers dropped during it
    // are not called.
    void notify() const;
    std::size_t count() const;

  private:
    // Shared only with the subscriptions' weak pointers, so a subscription can tell that its
    // store is gone.
    std::shared_ptr<detail::SubscriberTable> m_table;
};

namespace detail {
struct SubscriberTable {
    std::map<std::uint64_t, std::shared_ptr<const SubscriberList::Observer>> observers;
    std::uint64_t nextKey = 1;
};
} // namespace detail

} // namespace orvane
