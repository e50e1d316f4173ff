/*
 * Keeps observers in a table under numbered keys. The list owns the table and each subscription
 * holds only a weak pointer and its key, so either side can go first.
 */
#include "core/common/Subscription.h"

#include <utility>
#include <vector>

namespace orvane {

Subscription::Subscription(std::weak_ptr<detail::SubscriberTable> table, std::uint64_t key)
    : m_table(std::move(table)), m_key(key)
{
}

Subscription::~Subscription()
{
    reset();
}

// Key 0 marks an empty subscription, as keys start at 1.
Subscription::Subscription(Subscription&& other) noexcept
    : m_table(std::move(other.m_table)), m_key(std::exchange(other.m_key, 0))
{
    other.m_table.reset();
}

Subscription& Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        reset();
        m_table = std::move(other.m_table);
        other.m_table.reset();
        m_key = std::exchange(other.m_key, 0);
    }
    return *this;
}

// May be repeated: a second call finds no table.
void Subscription::reset()
{
    if (const auto table = m_table.lock()) {
        table->observers.erase(m_key);
    }
    m_table.reset();
    m_key = 0;
}

bool Subscription::isActive() const
{
    const auto table = m_table.lock();
    return table && table->observers.contains(m_key);
}

SubscriberList::SubscriberList() : m_table(std::make_shared<detail::SubscriberTable>()) {}

Subscription SubscriberList::subscribe(Observer observer)
{
    // Keys rise and are not reused, so the map's order is the order of subscribing.
    const std::uint64_t key = m_table->nextKey++;
    m_table->observers.emplace(key, std::make_shared<const Observer>(std::move(observer)));
    return Subscription(m_table, key);
}

void SubscriberList::notify() const
{
    // The table may change while observers run, so walk a copy of the keys and look each up.
    std::vector<std::uint64_t> keys;
    keys.reserve(m_table->observers.size());
    for (const auto& entry : m_table->observers) {
        keys.push_back(entry.first);
    }
    // Holds the table if an observer destroys the store that owns this list.
    const auto table = m_table;
    for (const std::uint64_t key : keys) {
        const auto found = table->observers.find(key);
        if (found == table->observers.end()) {
            continue;
        }
        // This copy keeps the function alive while it runs, even if it drops its own subscription
        // and so erases its entry.
        const auto observer = found->second;
        if (*observer) {
            (*observer)();
        }
    }
}

std::size_t SubscriberList::count() const
{
    return m_table->observers.size();
}

} // namespace orvane
