/*
 * Checks the lifetime rules between a list of observers and the handles that keep them attached.
 * subscribe() returns a Subscription; while it is active, notify() calls the observer, and
 * resetting, replacing or destroying it detaches the observer. The harder cases change the list,
 * or destroy it, from inside a running notification.
 */
#include "core/common/Subscription.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Subscription, ObserversRunInOrderUntilTheirSubscriptionGoes)
{
    SubscriberList list;
    std::vector<std::string> calls;
    Subscription first = list.subscribe([&] { calls.push_back("first"); });
    std::optional<Subscription> second = list.subscribe([&] { calls.push_back("second"); });

    list.notify();
    second.reset();
    list.notify();

    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "first"}));
    EXPECT_EQ(list.count(), 1u);
}

TEST(Subscription, MovedSubscriptionKeepsTheObserverOnce)
{
    SubscriberList list;
    int calls = 0;
    Subscription original = list.subscribe([&] { ++calls; });
    Subscription moved = std::move(original);
    EXPECT_FALSE(original.isActive());
    EXPECT_TRUE(moved.isActive());

    original.reset(); // must not detach the moved observer
    list.notify();
    EXPECT_EQ(calls, 1);

    // Assigning an empty handle drops the one held before, so the observer is detached and the
    // count stays at 1.
    moved = Subscription();
    list.notify();
    EXPECT_EQ(calls, 1);
}

TEST(Subscription, ObserverMayDropItselfOrAnotherDuringNotification)
{
    SubscriberList list;
    std::vector<std::string> calls;
    // Declared before the observers because the first one captures it by reference and resets it.
    Subscription second;
    Subscription first = list.subscribe([&] {
        calls.push_back("first");
        first.reset();
        second.reset();
    });
    second = list.subscribe([&] { calls.push_back("second"); });
    Subscription added;
    Subscription third = list.subscribe([&] {
        calls.push_back("third");
        // The check keeps the third observer from subscribing again on the second round.
        if (!added.isActive()) {
            added = list.subscribe([&] { calls.push_back("added"); });
        }
    });

    list.notify();
    // "second" was dropped before its turn and is skipped at once, while "added" has to wait for
    // the next notification.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
    list.notify();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third", "third", "added"}));
}

TEST(Subscription, OutlivesItsListAndSurvivesTheListGoingDuringNotification)
{
    Subscription kept;
    {
        SubscriberList list;
        kept = list.subscribe([] {});
        EXPECT_TRUE(kept.isActive());
    }
    EXPECT_FALSE(kept.isActive());
    kept.reset();

    auto owner = std::make_unique<SubscriberList>();
    int calls = 0;
    Subscription destroyer = owner->subscribe([&] {
        ++calls;
        owner.reset();
    });
    Subscription later = owner->subscribe([&] { ++calls; });
    owner->notify();
    // The first observer destroys the list, yet the round goes on: the later observer is still
    // called, which makes two calls.
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(later.isActive());
}

} // namespace
} // namespace orvane
