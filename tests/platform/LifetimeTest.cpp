#include "platform/core/Lifetime.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

TEST(Lifetime, GuardedWorkRunsOnlyWhileTheOwnerLives)
{
    int runs = 0;
    std::function<void(int)> work;
    LifetimeToken token;
    EXPECT_FALSE(token) << "a token of no owner is never alive";
    {
        Lifetime lifetime;
        token = lifetime.token();
        work = token.guarded([&](int n) { runs += n; });
        work(2);
        EXPECT_TRUE(token);
    }
    work(5);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(token);
}

TEST(Lifetime, EndingEarlyStopsTheWorkBeforeTheOwnerIsGone)
{
    // An owner whose destructor wakes its own pending work ends its lifetime first.
    std::optional<Lifetime> lifetime(std::in_place);
    const LifetimeToken token = lifetime->token();
    lifetime->end();
    EXPECT_FALSE(token);
    EXPECT_FALSE(lifetime->token()) << "a new token after the end is not alive either";
}
