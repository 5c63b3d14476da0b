#include "app/UsageStatistics.h"

#include "app/AppSettings.h"
#include "platform/core/Clock.h"
#include "platform/core/SettingsDomain.h"
#include "text/TextHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

namespace Key {
const QString dictationCount = QStringLiteral("statsDictationCount");
const QString wordCount = QStringLiteral("statsWordCount");
const QString spokenSeconds = QStringLiteral("statsSpokenSeconds");
const QString firstUse = QStringLiteral("statsFirstUse");
} // namespace Key

// The settings file is the user's to edit: a count below zero is a bad value and reads as none.
qint64 storedCount(const SettingsDomain &d, const QString &key)
{
    return std::max<qint64>(d.integerOrZero(key), 0);
}

double storedSeconds(const SettingsDomain &d, const QString &key)
{
    const double seconds = d.realOrZero(key);
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

// Counters stop at their largest value rather than wrap round.
qint64 saturatedSum(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (qAddOverflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

} // namespace

UsageStatistics::UsageStatistics() : UsageStatistics(AppSettings::openStandardDomain(), nullptr, Clock::system()) {}

UsageStatistics::UsageStatistics(SettingsDomain &defaults) : UsageStatistics(nullptr, &defaults, Clock::system()) {}

UsageStatistics::UsageStatistics(SettingsDomain &defaults, Clock &clock) : UsageStatistics(nullptr, &defaults, clock)
{
}

UsageStatistics::UsageStatistics(std::unique_ptr<SettingsDomain> owned, SettingsDomain *borrowed, Clock &clock)
    : m_ownedDefaults(std::move(owned))
    , m_defaults(borrowed ? *borrowed : *m_ownedDefaults)
    , m_clock(clock)
    , dictationCount(storedCount(m_defaults, Key::dictationCount), &changed)
    , wordCount(storedCount(m_defaults, Key::wordCount), &changed)
    , spokenSeconds(storedSeconds(m_defaults, Key::spokenSeconds), &changed)
    , firstUse(m_defaults.date(Key::firstUse), &changed)
{
}

UsageStatistics::~UsageStatistics()
{
    m_defaults.sync();
}

qint64 UsageStatistics::countWords(const QString &text)
{
    return splitWords(text).size();
}

void UsageStatistics::record(const QString &text, double duration)
{
    const qint64 words = countWords(text);
    if (words == 0)
        return;
    if (!firstUse()) {
        const QDateTime now = m_clock.now();
        firstUse = now;
        m_defaults.setDate(Key::firstUse, now);
    }
    dictationCount = saturatedSum(dictationCount(), 1);
    wordCount = saturatedSum(wordCount(), words);
    // NaN fails the test as well and so adds nothing.
    if (duration >= 0)
        spokenSeconds = spokenSeconds() + duration;
    m_defaults.setInteger(Key::dictationCount, dictationCount());
    m_defaults.setInteger(Key::wordCount, wordCount());
    m_defaults.setReal(Key::spokenSeconds, spokenSeconds());
}

void UsageStatistics::reset()
{
    dictationCount = 0;
    wordCount = 0;
    spokenSeconds = 0.0;
    firstUse = std::nullopt;
    for (const QString &key : {Key::dictationCount, Key::wordCount, Key::spokenSeconds, Key::firstUse})
        m_defaults.remove(key);
}

double UsageStatistics::typedSeconds() const
{
    return double(wordCount()) / typingWordsPerMinute * 60.0;
}

double UsageStatistics::savedSeconds() const
{
    const double saved = typedSeconds() - spokenSeconds();
    return saved < 0 ? 0.0 : saved;
}

qint64 UsageStatistics::averageWordsPerDictation() const
{
    const qint64 words = wordCount();
    const qint64 count = dictationCount();
    if (count < 1 || words < 0)
        return 0;
    // In integers: a double quotient near 2^63 does not convert back.
    const qint64 remainder = words % count;
    return words / count + (remainder >= count - remainder ? 1 : 0);
}

QString UsageStatistics::describe(double seconds)
{
    // Callers pass finite, non-negative durations; anything else is shown as no time at all.
    const double rounded = std::round(seconds);
    const qint64 s = std::isfinite(rounded) && std::fabs(rounded) < 9.0e18 ? qint64(rounded) : 0;
    if (s < 60)
        return QString::number(s) + QStringLiteral(" Sekunden");
    const qint64 h = s / 3600;
    const qint64 m = (s % 3600) / 60;
    const QString minutes = m == 1 ? QStringLiteral("1 Minute") : QString::number(m) + QStringLiteral(" Minuten");
    if (h == 0)
        return minutes;
    const QString hours = h == 1 ? QStringLiteral("1 Stunde") : QString::number(h) + QStringLiteral(" Stunden");
    return m == 0 ? hours : hours + QLatin1Char(' ') + minutes;
}
