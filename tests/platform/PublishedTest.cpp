#include "platform/core/Published.h"

#include <gtest/gtest.h>

#include <memory>

#include <QString>
#include <QStringList>

TEST(Published, DeliversCurrentValueThenEveryAssignmentIncludingEqualOnes)
{
    Published<int> value(3);
    std::vector<int> seen;
    auto sub = value.subscribe([&](const int &v) { seen.push_back(v); });
    value = 4;
    value = 4;
    value.set(7);
    EXPECT_EQ(seen, (std::vector<int>{3, 4, 4, 7}));
}

TEST(Published, DroppingTheSubscriptionEndsDelivery)
{
    Published<QString> value;
    int calls = 0;
    {
        auto sub = value.subscribeToChanges([&](const QString &) { ++calls; });
        value = QStringLiteral("a");
    }
    value = QStringLiteral("b");
    EXPECT_EQ(calls, 1);
}

TEST(Published, OwnerWillChangeFiresBeforeTheValueChanges)
{
    ChangeSignal willChange;
    Published<int> value(1, &willChange);
    std::vector<int> valueSeenAtWillChange;
    auto sub = willChange.subscribe([&] { valueSeenAtWillChange.push_back(value.get()); });
    value = 2;
    value = 5;
    EXPECT_EQ(valueSeenAtWillChange, (std::vector<int>{1, 2}));
}

TEST(Published, SubscriberMayCancelItselfOrOthersDuringDelivery)
{
    Published<int> value;
    Subscription first;
    Subscription second;
    int firstCalls = 0;
    int secondCalls = 0;
    first = value.subscribeToChanges([&](const int &) {
        ++firstCalls;
        first.cancel();
        second.cancel();
    });
    second = value.subscribeToChanges([&](const int &) { ++secondCalls; });
    value = 1;
    value = 2;
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
}

TEST(Published, SubscriptionMayOutliveThePublisher)
{
    const auto captured = std::make_shared<int>(0);
    Subscription sub;
    {
        Published<int> value;
        sub = value.subscribe([captured](const int &) {});
        EXPECT_EQ(captured.use_count(), 2);
    }
    EXPECT_EQ(captured.use_count(), 1) << "the callback goes with its publisher";
    sub.cancel(); // must not touch the gone publisher
    sub.cancel();
    EXPECT_EQ(captured.use_count(), 1);
}

TEST(Event, EveryListenerHearsItAndEachLeavesOnItsOwn)
{
    Event<const QString &> event;
    QStringList first, second;
    auto one = event.subscribe([&](const QString &text) { first << text; });
    {
        auto two = event.subscribe([&](const QString &text) { second << text; });
        event.fire(QStringLiteral("a"));
    }
    event.fire(QStringLiteral("b"));
    EXPECT_EQ(first, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(second, QStringList{QStringLiteral("a")});
}
