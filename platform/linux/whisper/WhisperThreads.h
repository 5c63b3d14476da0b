#pragma once

#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <optional>

// How many threads one dictation's whisper decodes take: the cores that other programs left free,
// on average over the time from the dictation's start to its first decode (about a second while
// the user speaks). ggml's threads meet at every step of a decode, so one thread whose core
// another program holds stalls all of them: on a busy machine fewer threads are faster. A reading
// of the tasks running at one instant jumped between 1 and 8 threads for dictations at one steady
// load; the load average lags a minute behind. So the machine's and this process's CPU time are
// read at both ends (/proc/stat, /proc/self/stat), the difference being what others used, and the
// tasks waiting to run are counted every few milliseconds in between: CPU time cannot show more
// demand than there are cores, and ggml's threads wait for each other at every step, so on a
// machine with more runnable tasks than cores the larger of the two counts.
namespace WhisperThreads {

// Beyond 8 threads the base and small models gain little, and the desktop keeps cores of its own.
constexpr int kMost = 8;
// From this many cores on a dictation takes at least two threads: one thread took longer than the
// speech itself for 3 s of it at a steady load.
constexpr int kCoresForTwo = 4;
// The shortest time the load is measured over: the kernel counts CPU time in hundredths of a second.
constexpr auto kShortestWindow = std::chrono::milliseconds(200);

// The rule: the cores that others left free (rounded), at least 2 (1 below kCoresForTwo cores), at
// most min(kMost, cores).
int forFreeCores(int cores, double othersBusy);

// The machine's CPU time in clock ticks, from /proc/stat's first line ("cpu  user nice system idle
// iowait irq softirq steal …"), and how many cores it counts ("cpu0" … lines).
struct MachineTimes {
    long long busy = 0;
    long long total = 0;
    int cores = 0;
};
std::optional<MachineTimes> machineTimesFrom(QByteArrayView procStat);
// The tasks running or ready to run now, from /proc/stat's "procs_running" line.
std::optional<int> runningFrom(QByteArrayView procStat);
// This process's CPU time in clock ticks (user and system) from /proc/self/stat.
std::optional<long long> processTicksFrom(QByteArrayView procSelfStat);

struct Sample {
    MachineTimes machine;
    long long own = 0;
    std::chrono::steady_clock::time_point at;
};
// Now; none when /proc cannot be read.
std::optional<Sample> sampleNow();

// The load from a start on: CPU time at both ends, the runnable tasks counted between.
class Load {
public:
    // Begins now.
    Load();
    // One count of the runnable tasks (a few microseconds): the worker calls it as it waits for audio.
    void count();
    const std::optional<Sample> &from() const { return m_from; }
    // The mean of the counts less the counting thread; negative without counts.
    double meanRunning() const { return m_counts > 0 ? m_sum / m_counts - 1 : -1; }

private:
    std::optional<Sample> m_from;
    double m_sum = 0;
    int m_counts = 0;
};
// The cores that others kept busy on average between the two samples (this process left out).
double othersBusy(const Sample &from, const Sample &to);

// The cores this process may run on.
int usableCores();

struct Choice {
    int threads = 1;
    int cores = 1;
    // Cores others kept busy; negative when it could not be measured (then as on an idle machine).
    double othersBusy = -1;
    // The mean of the runnable tasks counted; negative without counts.
    double othersRunning = -1;
    double seconds = 0;
};
// The rule over the time since the load's start, waiting first for the rest of kShortestWindow:
// the free cores after the larger of the two measures.
Choice since(const Load &load);
// The log line of a choice, in German.
QString describe(const Choice &choice);

} // namespace WhisperThreads
