#include "platform/core/MainThread.h"
#include "platform/fakes/FakeClock.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QtConcurrent>

using namespace std::chrono_literals;

TEST(MainThread, PostRunsInALaterTurnOnTheMainThread)
{
    bool ran = false;
    bool onMain = false;
    auto future = QtConcurrent::run([&] {
        MainThread::post([&] {
            ran = true;
            onMain = MainThread::isMainThread();
        });
    });
    future.waitForFinished();
    EXPECT_FALSE(ran);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return ran; }));
    EXPECT_TRUE(onMain);
}

TEST(MainThread, DelayedTaskFiresOnceAndCancelStopsIt)
{
    int fired = 0;
    DelayedTask task(20ms, [&] { ++fired; });
    EXPECT_TRUE(task.isPending());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fired == 1; }));
    EXPECT_FALSE(task.isPending());

    int cancelled = 0;
    DelayedTask other(20ms, [&] { ++cancelled; });
    other.cancel();
    // A witness due later: once it has fired, the cancelled task's time has passed too.
    bool witnessed = false;
    DelayedTask witness(40ms, [&] { witnessed = true; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return witnessed; }));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cancelled, 0);
}

TEST(MainThread, DelayedTaskMayRestartItselfFromItsWork)
{
    int fired = 0;
    DelayedTask task;
    std::function<void()> again = [&] {
        if (++fired < 3)
            task.start(5ms, again);
    };
    task.start(5ms, again);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fired == 3; }));
}

namespace {

QCoro::Task<int> sleepThenAnswer(Clock &clock, std::chrono::milliseconds duration, int answer)
{
    co_await clock.sleep(duration);
    co_return answer;
}

} // namespace

TEST(FakeClock, SleepResumesOnlyWhenAdvancedPastTheDeadline)
{
    FakeClock clock;
    const QDateTime start = clock.now();
    bool done = false;
    int result = 0;
    auto task = sleepThenAnswer(clock, 250ms, 7).then([&](int v) {
        result = v;
        done = true;
    });
    // A sleeper due at 249 ms has resumed and finished: what was due then has run.
    bool earlierDone = false;
    auto earlier = sleepThenAnswer(clock, 249ms, 1).then([&](int) { earlierDone = true; });
    clock.advance(249ms);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return earlierDone; }));
    EXPECT_FALSE(done);
    clock.advance(1ms);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }));
    EXPECT_EQ(result, 7);
    EXPECT_EQ(start.msecsTo(clock.now()), 250);
}

TEST(SystemClock, SleepSuspendsWithoutBlockingTheLoop)
{
    int ticks = 0;
    RepeatingTimer ticker;
    ticker.start(5ms, [&] { ++ticks; });
    bool done = false;
    auto task = sleepThenAnswer(Clock::system(), 100ms, 1).then([&](int) { done = true; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }));
    EXPECT_GT(ticks, 5);
}
