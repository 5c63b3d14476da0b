#include "platform/linux/whisper/WhisperThreads.h"

#include <QFile>
#include <QList>
#include <QByteArray>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Five readings a millisecond apart: a few milliseconds on the thread that starts the dictation.
constexpr int kReadings = 5;
constexpr auto kReadingGap = std::chrono::milliseconds(1);

int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return std::max(1, int(std::thread::hardware_concurrency()));
}

std::optional<int> readRunning()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return WhisperThreads::runningFrom(file.readAll());
}

} // namespace

namespace WhisperThreads {

int forFreeCores(int cores, int othersRunning)
{
    const int most = std::clamp(cores, 1, kMost);
    return std::clamp(cores - std::max(othersRunning, 0), 1, most);
}

std::optional<int> runningFrom(QByteArrayView loadavg)
{
    const QList<QByteArray> fields = loadavg.toByteArray().simplified().split(' ');
    if (fields.size() < 4)
        return std::nullopt;
    const QByteArray &tasks = fields.at(3);
    const qsizetype slash = tasks.indexOf('/');
    if (slash <= 0)
        return std::nullopt;
    bool ok = false;
    const int running = tasks.first(slash).toInt(&ok);
    if (!ok || running < 0)
        return std::nullopt;
    return running;
}

int forDictation()
{
    const int cores = usableCores();
    std::vector<int> readings;
    for (int i = 0; i < kReadings; ++i) {
        if (i > 0)
            std::this_thread::sleep_for(kReadingGap);
        const auto running = readRunning();
        if (!running)
            return forFreeCores(cores, 0);
        // The reading thread is one of the running tasks.
        readings.push_back(*running - 1);
    }
    std::nth_element(readings.begin(), readings.begin() + kReadings / 2, readings.end());
    return forFreeCores(cores, readings[kReadings / 2]);
}

} // namespace WhisperThreads
