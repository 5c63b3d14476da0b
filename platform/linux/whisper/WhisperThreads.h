#pragma once

#include <QByteArrayView>

#include <optional>

// How many threads one dictation's whisper decodes take, chosen when the dictation starts from the
// cores free right then. ggml's threads meet at every step of a decode, so one thread whose core
// another program holds stalls all of them: on a busy machine fewer threads are faster (at load 24
// on 15 cores, 7 threads took 602 ms per token, 2 threads 21 ms). The load average lags a minute
// behind, so the count of tasks running now is read instead.
namespace WhisperThreads {

// Beyond 8 threads the base and small models gain little, and the desktop keeps cores of its own.
constexpr int kMost = 8;

// The rule: the cores that no other task is running on, at least 1, at most min(kMost, cores).
int forFreeCores(int cores, int othersRunning);
// The running tasks in /proc/loadavg's fourth field ("0.50 0.40 0.30 3/812 4711" → 3).
std::optional<int> runningFrom(QByteArrayView loadavg);
// The rule on this machine now: the cores this process may run on, and the middle of a few
// readings of the running tasks (a task that runs for a moment does not decide), the reading
// thread itself not counted. As on an idle machine when /proc/loadavg is unreadable.
int forDictation();

} // namespace WhisperThreads
