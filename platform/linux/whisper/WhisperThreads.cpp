#include "platform/linux/whisper/WhisperThreads.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

std::optional<QByteArray> readAll(const char *path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // /proc files report no size: read until the end.
    return file.readAll();
}

std::optional<long long> number(const QByteArray &field)
{
    bool ok = false;
    const long long value = field.toLongLong(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

QString decimal(double value)
{
    return QString::number(value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

namespace WhisperThreads {

int forFreeCores(int cores, double othersBusy)
{
    const int most = std::clamp(cores, 1, kMost);
    const int least = cores >= kCoresForTwo ? 2 : 1;
    const int free = cores - int(std::lround(std::max(othersBusy, 0.0)));
    return std::clamp(free, least, most);
}

std::optional<MachineTimes> machineTimesFrom(QByteArrayView procStat)
{
    const QList<QByteArray> lines = procStat.toByteArray().split('\n');
    if (lines.isEmpty() || !lines.first().startsWith("cpu "))
        return std::nullopt;
    const QList<QByteArray> fields = lines.first().simplified().split(' ');
    // user nice system idle iowait irq softirq steal: the guest times are inside user already.
    if (fields.size() < 9)
        return std::nullopt;
    long long values[8];
    for (int i = 0; i < 8; ++i) {
        const auto value = number(fields.at(i + 1));
        if (!value)
            return std::nullopt;
        values[i] = *value;
    }
    MachineTimes times;
    times.busy = values[0] + values[1] + values[2] + values[5] + values[6] + values[7];
    times.total = times.busy + values[3] + values[4];
    for (const QByteArray &line : lines)
        if (line.startsWith("cpu") && line.size() > 3 && line.at(3) >= '0' && line.at(3) <= '9')
            ++times.cores;
    if (times.cores == 0)
        return std::nullopt;
    return times;
}

std::optional<int> runningFrom(QByteArrayView procStat)
{
    for (const QByteArray &line : procStat.toByteArray().split('\n')) {
        if (!line.startsWith("procs_running "))
            continue;
        const auto value = number(line.mid(14).trimmed());
        if (!value)
            return std::nullopt;
        return int(*value);
    }
    return std::nullopt;
}

std::optional<long long> processTicksFrom(QByteArrayView procSelfStat)
{
    // The command name in parentheses may hold blanks: the fields count from its closing one.
    const QByteArray text = procSelfStat.toByteArray();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    // After the name: state (3), …, utime (14), stime (15).
    if (fields.size() < 13)
        return std::nullopt;
    const auto user = number(fields.at(11));
    const auto system = number(fields.at(12));
    if (!user || !system)
        return std::nullopt;
    return *user + *system;
}

std::optional<Sample> sampleNow()
{
    const auto stat = readAll("/proc/stat");
    const auto self = readAll("/proc/self/stat");
    if (!stat || !self)
        return std::nullopt;
    const auto machine = machineTimesFrom(*stat);
    const auto own = processTicksFrom(*self);
    if (!machine || !own)
        return std::nullopt;
    return Sample{*machine, *own, std::chrono::steady_clock::now()};
}

double othersBusy(const Sample &from, const Sample &to)
{
    const long long total = to.machine.total - from.machine.total;
    if (total <= 0 || to.machine.cores <= 0)
        return 0;
    const long long others = (to.machine.busy - from.machine.busy) - (to.own - from.own);
    // total counts the ticks of every core: per core it is the time that passed.
    return std::clamp(double(others) * to.machine.cores / double(total), 0.0, double(to.machine.cores));
}

int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return std::max(1, int(std::thread::hardware_concurrency()));
}

Load::Load() : m_from(sampleNow()) {}

void Load::count()
{
    const auto stat = readAll("/proc/stat");
    if (const auto running = stat ? runningFrom(*stat) : std::nullopt) {
        m_sum += *running;
        ++m_counts;
    }
}

Choice since(const Load &load)
{
    Choice choice;
    choice.cores = usableCores();
    if (const auto &from = load.from()) {
        const auto elapsed = std::chrono::steady_clock::now() - from->at;
        if (elapsed < kShortestWindow)
            std::this_thread::sleep_for(kShortestWindow - elapsed);
        if (const auto now = sampleNow()) {
            choice.othersBusy = othersBusy(*from, *now);
            choice.seconds = std::chrono::duration<double>(now->at - from->at).count();
        }
    }
    choice.othersRunning = load.meanRunning();
    choice.threads = forFreeCores(choice.cores, std::max({choice.othersBusy, choice.othersRunning, 0.0}));
    return choice;
}

QString describe(const Choice &choice)
{
    if (choice.othersBusy < 0)
        return QStringLiteral("Whisper: %1 Threads (%2 Kerne; die Last war nicht lesbar).").arg(choice.threads).arg(choice.cores);
    const QString running = choice.othersRunning < 0 ? QStringLiteral("nicht gezählt") : decimal(choice.othersRunning);
    return QStringLiteral("Whisper: %1 Threads (%2 Kerne; andere Programme belegten im Mittel %3, lauffähig waren im "
                          "Mittel %4, gemessen über %5 s).")
        .arg(choice.threads)
        .arg(choice.cores)
        .arg(decimal(choice.othersBusy), running, decimal(choice.seconds));
}

} // namespace WhisperThreads
