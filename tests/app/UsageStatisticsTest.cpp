#include "app/UsageStatistics.h"
#include "platform/core/SettingsDomain.h"
#include "platform/core/SettingsDomainIni.h"
#include "platform/fakes/FakeClock.h"
#include "text/TextHelpers.h"

#include "platform/fakes/MemorySettingsDomain.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <limits>

TEST(SplitWords, RunsOfNonWhiteSpace)
{
    const struct {
        QString text;
        QStringList words;
    } cases[] = {
        {QString(), {}},
        {QStringLiteral("  \t\n "), {}},
        {QStringLiteral(" a  b\nc "), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("Anhörung,am\u00A0Montag"), {QStringLiteral("Anhörung,am"), QStringLiteral("Montag")}},
        {QStringLiteral("eins\u2003zwei\u3000drei\u2028vier"),
         {QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei"), QStringLiteral("vier")}},
        {QStringLiteral("ohneLeerzeichen"), {QStringLiteral("ohneLeerzeichen")}},
        // A zero-width space is no White_Space character.
        {QStringLiteral("a\u200Bb"), {QStringLiteral("a\u200Bb")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(splitWords(c.text), c.words) << c.text.toStdString();
}

TEST(UsageStatistics, CountWordsFollowsTheWordSplit)
{
    EXPECT_EQ(UsageStatistics::countWords(QString()), 0);
    EXPECT_EQ(UsageStatistics::countWords(QStringLiteral(" \n\t ")), 0);
    EXPECT_EQ(UsageStatistics::countWords(QStringLiteral("eins   zwei\t\tdrei\n\n")), 3);
    EXPECT_EQ(UsageStatistics::countWords(QStringLiteral("Betreuungsgericht")), 1);
}

TEST(UsageStatistics, RecordCountsStoresAndSetsFirstUseOnce)
{
    MemorySettingsDomain domain;
    FakeClock clock;
    const QDateTime start = clock.now();
    UsageStatistics stats(domain, clock);

    stats.record(QStringLiteral("   \n"), 4.0);
    EXPECT_EQ(stats.dictationCount(), 0);
    EXPECT_FALSE(stats.firstUse().has_value());
    EXPECT_TRUE(domain.keys().isEmpty());

    stats.record(QStringLiteral("Die Anhörung fand statt"), 3.5);
    clock.advance(std::chrono::hours(2));
    stats.record(QStringLiteral("Zweiter Satz"), -2.0);
    EXPECT_EQ(stats.dictationCount(), 2);
    EXPECT_EQ(stats.wordCount(), 6);
    EXPECT_EQ(stats.spokenSeconds(), 3.5);
    EXPECT_EQ(stats.firstUse(), start);
    EXPECT_EQ(domain.integer(QStringLiteral("statsDictationCount")), 2);
    EXPECT_EQ(domain.integer(QStringLiteral("statsWordCount")), 6);
    EXPECT_EQ(domain.value(QStringLiteral("statsSpokenSeconds")).typeId(), QMetaType::Double);
    EXPECT_EQ(domain.real(QStringLiteral("statsSpokenSeconds")), 3.5);
    EXPECT_EQ(domain.date(QStringLiteral("statsFirstUse")), start);
}

TEST(UsageStatistics, EachCounterNotifiesAfterTheWillChangeSignal)
{
    MemorySettingsDomain domain;
    UsageStatistics stats(domain);
    std::vector<std::string> events;
    auto w = stats.changed.subscribe([&] { events.push_back("will"); });
    auto c = stats.dictationCount.subscribe([&](const qint64 &v) { events.push_back("count=" + std::to_string(v)); });
    auto s = stats.spokenSeconds.subscribeToChanges([&](const double &) { events.push_back("seconds"); });
    stats.record(QStringLiteral("ein Wort"), -1.0);
    // firstUse, dictationCount, wordCount; no seconds for a negative duration.
    EXPECT_EQ(events, (std::vector<std::string>{"count=0", "will", "will", "count=1", "will"}));
}

TEST(UsageStatistics, ValuesSurviveReopeningAndResetRemovesThem)
{
    const QString path = TestSupport::homeFolder() + QStringLiteral("/.config/stats.conf");
    QFile::remove(path);
    {
        SettingsDomainIni domain(path);
        UsageStatistics stats(domain);
        stats.record(QStringLiteral("eins zwei drei"), 2.25);
    }
    {
        SettingsDomainIni domain(path);
        UsageStatistics stats(domain);
        EXPECT_EQ(stats.dictationCount(), 1);
        EXPECT_EQ(stats.wordCount(), 3);
        EXPECT_EQ(stats.spokenSeconds(), 2.25);
        EXPECT_TRUE(stats.firstUse().has_value());
        stats.reset();
        EXPECT_EQ(stats.dictationCount(), 0);
        EXPECT_FALSE(stats.firstUse().has_value());
    }
    SettingsDomainIni domain(path);
    EXPECT_TRUE(domain.keys().isEmpty());
    UsageStatistics stats(domain);
    EXPECT_EQ(stats.dictationCount(), 0);
    EXPECT_EQ(stats.wordCount(), 0);
    EXPECT_EQ(stats.spokenSeconds(), 0.0);
    EXPECT_FALSE(stats.firstUse().has_value());
}

TEST(UsageStatistics, TypedSavedAndAverage)
{
    const struct {
        qint64 dictations;
        qint64 words;
        double spoken;
        double typed;
        double saved;
        qint64 average;
    } cases[] = {
        {0, 0, 0, 0, 0, 0},
        {3, 66, 30, 120, 90, 22},
        {3, 66, 200, 120, 0, 22},
        {2, 5, 0, 5.0 / 33 * 60, 5.0 / 33 * 60, 3},
        {3, 7, 0, 7.0 / 33 * 60, 7.0 / 33 * 60, 2},
    };
    for (const auto &c : cases) {
        MemorySettingsDomain domain;
        domain.setInteger(QStringLiteral("statsDictationCount"), c.dictations);
        domain.setInteger(QStringLiteral("statsWordCount"), c.words);
        domain.setReal(QStringLiteral("statsSpokenSeconds"), c.spoken);
        UsageStatistics stats(domain);
        EXPECT_DOUBLE_EQ(stats.typedSeconds(), c.typed) << c.words;
        EXPECT_DOUBLE_EQ(stats.savedSeconds(), c.saved) << c.words << " " << c.spoken;
        EXPECT_EQ(stats.averageWordsPerDictation(), c.average) << c.words << "/" << c.dictations;
    }
}

// Counters read from the user's settings file: near their limit they stay there, and values no
// counter can have read as none.
TEST(UsageStatistics, CountersSaturateAndBadStoredValuesReadAsZero)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    {
        MemorySettingsDomain domain;
        domain.setInteger(QStringLiteral("statsDictationCount"), kMax);
        domain.setInteger(QStringLiteral("statsWordCount"), kMax - 1);
        UsageStatistics stats(domain);
        stats.record(QStringLiteral("drei kurze Worte"), 1);
        EXPECT_EQ(stats.dictationCount(), kMax);
        EXPECT_EQ(stats.wordCount(), kMax);
        EXPECT_EQ(domain.integer(QStringLiteral("statsWordCount")), kMax);
        EXPECT_EQ(stats.averageWordsPerDictation(), 1);
    }
    {
        MemorySettingsDomain domain;
        domain.setInteger(QStringLiteral("statsDictationCount"), 1);
        domain.setInteger(QStringLiteral("statsWordCount"), kMax);
        EXPECT_EQ(UsageStatistics(domain).averageWordsPerDictation(), kMax);
    }
    const struct {
        const char *what;
        QVariant stored;
        double seconds; // a real number of seconds may be that large
    } bad[] = {
        {"1e300", QVariant(1e300), 1e300},
        {"negative", QVariant(qint64(-5)), 0.0},
        {"infinity", QVariant(std::numeric_limits<double>::infinity()), 0.0},
    };
    for (const auto &c : bad) {
        SCOPED_TRACE(c.what);
        MemorySettingsDomain domain;
        for (const char *key : {"statsDictationCount", "statsWordCount", "statsSpokenSeconds"})
            domain.set(QString::fromLatin1(key), c.stored);
        UsageStatistics stats(domain);
        EXPECT_EQ(stats.dictationCount(), 0);
        EXPECT_EQ(stats.wordCount(), 0);
        EXPECT_EQ(stats.spokenSeconds(), c.seconds);
    }
}

TEST(UsageStatistics, DescribeDurations)
{
    const struct {
        double seconds;
        const char *text;
    } cases[] = {
        {0, "0 Sekunden"},          {1, "1 Sekunden"},           {59.4, "59 Sekunden"},
        {59.5, "1 Minute"},         {119, "1 Minute"},           {120, "2 Minuten"},
        {3599, "59 Minuten"},       {3600, "1 Stunde"},          {3660, "1 Stunde 1 Minute"},
        {3725, "1 Stunde 2 Minuten"}, {7200, "2 Stunden"},       {7260, "2 Stunden 1 Minute"},
        {-3, "-3 Sekunden"},        {90061, "25 Stunden 1 Minute"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UsageStatistics::describe(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}
