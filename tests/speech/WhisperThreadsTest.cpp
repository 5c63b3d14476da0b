// The thread count of a dictation's whisper decodes, from the cores that others left free while
// the user spoke.

#include "platform/linux/whisper/WhisperThreads.h"

#include <gtest/gtest.h>

#include <thread>

using namespace WhisperThreads;

TEST(WhisperThreadsTest, TakesTheFreeCoresWithinTheBounds)
{
    struct Case {
        const char *name;
        int cores;
        double othersBusy;
        int threads;
    };
    const Case cases[] = {
        {"a quiet machine of many cores keeps the upper bound", 15, 0, kMost},
        {"a quiet machine of few cores takes all of them", 4, 0, 4},
        {"some cores busy: the rest", 15, 10, 5},
        {"a fraction of a core rounds", 15, 9.4, 6},
        {"exactly the upper bound free", 15, 15 - kMost, kMost},
        {"every core busy: still two threads", 15, 15, 2},
        {"four cores all busy: two", 4, 4, 2},
        {"three cores all busy: one", 3, 3, 1},
        {"one core", 1, 0, 1},
        {"an impossible negative load reads as idle", 6, -3, 6},
        {"no core reported still gives a thread", 0, 0, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(forFreeCores(c.cores, c.othersBusy), c.threads) << c.name;
}

TEST(WhisperThreadsTest, ReadsTheMachinesAndTheProcesssCpuTime)
{
    struct MachineCase {
        const char *name;
        const char *stat;
        std::optional<MachineTimes> times;
    };
    const MachineCase machines[] = {
        // busy: user nice system irq softirq steal; total adds idle and iowait.
        {"the kernel's lines", "cpu  100 5 50 1000 20 3 2 1 0 0\ncpu0 50 2 25 500 10 1 1 0 0 0\ncpu1 50 3 25 500 10 2 1 1 0 0\nintr 1\n",
         MachineTimes{161, 1181, 2}},
        {"no per-core lines", "cpu  1 2 3 4 5 6 7 8 0 0\n", std::nullopt},
        {"too few fields", "cpu  1 2 3\ncpu0 1 2 3\n", std::nullopt},
        {"not a number", "cpu  1 x 3 4 5 6 7 8 0 0\ncpu0 1 2 3 4 5 6 7 8 0 0\n", std::nullopt},
        {"another first line", "intr 5\ncpu  1 2 3 4 5 6 7 8\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const MachineCase &c : machines) {
        const auto times = machineTimesFrom(QByteArrayView(c.stat));
        ASSERT_EQ(times.has_value(), c.times.has_value()) << c.name;
        if (times) {
            EXPECT_EQ(times->busy, c.times->busy) << c.name;
            EXPECT_EQ(times->total, c.times->total) << c.name;
            EXPECT_EQ(times->cores, c.times->cores) << c.name;
        }
    }

    struct ProcessCase {
        const char *name;
        const char *stat;
        std::optional<long long> ticks;
    };
    const ProcessCase processes[] = {
        {"a plain name", "4711 (quillmar) S 1 4711 4711 0 -1 4194560 100 0 0 0 250 40 0 0 20 0 9 0 123 0 0", 290},
        {"a name with blanks and a parenthesis", "4711 (a b) c) R 1 4711 4711 0 -1 0 0 0 0 0 7 3 0 0 20 0 1 0 5 0 0", 10},
        {"cut short", "4711 (quillmar) S 1 4711", std::nullopt},
        {"no name", "4711 quillmar S 1", std::nullopt},
    };
    for (const ProcessCase &c : processes)
        EXPECT_EQ(processTicksFrom(QByteArrayView(c.stat)), c.ticks) << c.name;

    struct RunningCase {
        const char *name;
        const char *stat;
        std::optional<int> running;
    };
    const RunningCase runnings[] = {
        {"the kernel's line", "cpu  1 2 3 4 5 6 7 8 0 0\nctxt 99\nprocs_running 28\nprocs_blocked 2\n", 28},
        {"none", "cpu  1 2 3 4 5 6 7 8 0 0\n", std::nullopt},
        {"not a number", "procs_running many\n", std::nullopt},
    };
    for (const RunningCase &c : runnings)
        EXPECT_EQ(runningFrom(QByteArrayView(c.stat)), c.running) << c.name;
}

TEST(WhisperThreadsTest, TheLoadIsWhatOthersUsedOverTheWholeTimeNotAnInstant)
{
    // 15 cores, one second (100 ticks a core): the machine's busy ticks, this process's own.
    const auto sample = [](long long busy, long long total, long long own) {
        return Sample{MachineTimes{busy, total, 15}, own, {}};
    };
    struct Case {
        const char *name;
        long long busy;
        long long own;
        double othersBusy;
    };
    const Case cases[] = {
        {"nine cores busy with others", 900, 0, 9.0},
        {"this process's own time is left out", 900, 300, 6.0},
        {"a machine at rest", 0, 0, 0.0},
        {"every core busy", 1500, 0, 15.0},
        {"more own time than the machine counted reads as zero", 100, 200, 0.0},
    };
    for (const Case &c : cases) {
        const Sample from = sample(10000, 100000, 500);
        const Sample to = sample(10000 + c.busy, 100000 + 1500, 500 + c.own);
        EXPECT_DOUBLE_EQ(othersBusy(from, to), c.othersBusy) << c.name;
    }
    // No time passed: nothing can be said, so nothing counts as busy.
    EXPECT_DOUBLE_EQ(othersBusy(sample(5, 10, 0), sample(5, 10, 0)), 0.0);
}

TEST(WhisperThreadsTest, ThisMachineGetsACountWithinTheBoundsAfterTheShortestWindow)
{
    Load load;
    ASSERT_TRUE(load.from().has_value());
    load.count();
    const Choice choice = since(load);
    EXPECT_GE(choice.seconds, std::chrono::duration<double>(kShortestWindow).count() * 0.9);
    EXPECT_GE(choice.othersBusy, 0.0);
    EXPECT_GE(choice.othersRunning, 0.0);
    EXPECT_GE(choice.threads, choice.cores >= kCoresForTwo ? 2 : 1);
    EXPECT_LE(choice.threads, std::min<int>(kMost, int(std::thread::hardware_concurrency())));
    EXPECT_TRUE(describe(choice).startsWith(QStringLiteral("Whisper: %1 Threads (").arg(choice.threads)))
        << describe(choice).toStdString();
}
