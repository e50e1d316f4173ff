#include "core/common/Subscription.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {
namespace {

TEST(Subscription, DestroyingOrCancellingStopsNotifications)
{
    ObserverList<int> list;
    std::vector<std::string> calls;
    auto first = list.add([&](int value) { calls.push_back("a" + std::to_string(value)); });
    {
        auto second = list.add([&](int value) { calls.push_back("b" + std::to_string(value)); });
        list.notify(1);
    }
    list.notify(2);
    first.cancel();
    list.notify(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "a2"}));
    EXPECT_TRUE(list.isEmpty());
}

TEST(Subscription, ObserverCancellingAnotherDuringNotificationSkipsIt)
{
    ObserverList<> list;
    std::vector<std::string> calls;
    Subscription second;
    auto first = list.add([&] {
        calls.push_back("first");
        second.cancel();
    });
    second = list.add([&] { calls.push_back("second"); });
    list.notify();
    list.notify();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first"}));
}

TEST(Subscription, OutlivesTheListAndMovesOwnership)
{
    Subscription kept;
    int calls = 0;
    {
        auto list = std::make_unique<ObserverList<>>();
        auto subscription = list->add([&] { ++calls; });
        kept = std::move(subscription);
        list->notify();
    }
    kept.cancel(); // the list is gone; nothing to reach
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace orvane
