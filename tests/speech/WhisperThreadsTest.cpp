// The thread count of a dictation's whisper decodes, from the cores free when it starts.

#include "platform/linux/whisper/WhisperThreads.h"

#include <gtest/gtest.h>

#include <thread>

TEST(WhisperThreadsTest, TakesTheFreeCoresWithinTheBounds)
{
    struct Case {
        const char *name;
        int cores;
        int othersRunning;
        int threads;
    };
    const Case cases[] = {
        {"a quiet machine of many cores keeps the upper bound", 15, 0, WhisperThreads::kMost},
        {"a quiet machine of few cores takes all of them", 4, 0, 4},
        {"some cores busy: the rest", 15, 10, 5},
        {"exactly the upper bound free", 15, 15 - WhisperThreads::kMost, WhisperThreads::kMost},
        {"every core busy: one thread", 15, 15, 1},
        {"more running than cores (load 24 on 15): one thread", 15, 24, 1},
        {"one core", 1, 0, 1},
        {"an impossible negative count reads as idle", 6, -3, 6},
        {"no core reported still gives a thread", 0, 0, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WhisperThreads::forFreeCores(c.cores, c.othersRunning), c.threads) << c.name;
}

TEST(WhisperThreadsTest, ReadsTheRunningCountNotTheLoadAverage)
{
    struct Case {
        const char *name;
        const char *loadavg;
        std::optional<int> running;
    };
    const Case cases[] = {
        {"the kernel's line", "24.12 11.17 6.63 3/812 4711\n", 3},
        {"a busy machine", "1.00 1.00 1.00 28/1200 99", 28},
        {"no task field", "0.50 0.40 0.30", std::nullopt},
        {"no slash", "0.50 0.40 0.30 3 4711", std::nullopt},
        {"nothing before the slash", "0.50 0.40 0.30 /812 4711", std::nullopt},
        {"not a number", "0.50 0.40 0.30 x/812 4711", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WhisperThreads::runningFrom(QByteArrayView(c.loadavg)), c.running) << c.name;
}

TEST(WhisperThreadsTest, ThisMachineGetsACountWithinTheBounds)
{
    const int threads = WhisperThreads::forDictation();
    EXPECT_GE(threads, 1);
    EXPECT_LE(threads, std::min<int>(WhisperThreads::kMost, int(std::thread::hardware_concurrency())));
}
