#pragma once

#include "platform/core/Published.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class Clock;
class SettingsDomain;

// What the user has dictated: counts, words, seconds spoken, first use, and the estimate of the
// typing time saved. Main thread only. Assigning a counter directly only notifies; the keys are
// written by record() and removed by reset() alone.
class UsageStatistics {
public:
    // Words per minute of an assumed typist.
    static constexpr double typingWordsPerMinute = 33.0;

    // Opens and owns the standard settings domain.
    UsageStatistics();
    // The domain and the clock must outlive the statistics.
    explicit UsageStatistics(SettingsDomain &defaults);
    UsageStatistics(SettingsDomain &defaults, Clock &clock);
    ~UsageStatistics();
    UsageStatistics(const UsageStatistics &) = delete;
    UsageStatistics &operator=(const UsageStatistics &) = delete;

private:
    UsageStatistics(std::unique_ptr<SettingsDomain> owned, SettingsDomain *borrowed, Clock &clock);

    std::unique_ptr<SettingsDomain> m_ownedDefaults;
    SettingsDomain &m_defaults;
    Clock &m_clock;

public:
    ChangeSignal changed;

    Published<qint64> dictationCount;            // "statsDictationCount"
    Published<qint64> wordCount;                 // "statsWordCount"
    Published<double> spokenSeconds;             // "statsSpokenSeconds"
    Published<std::optional<QDateTime>> firstUse; // "statsFirstUse"

    // Counts one inserted dictation; a text without words is not counted, a negative duration adds
    // no seconds.
    void record(const QString &text, double duration);
    void reset();

    double typedSeconds() const;
    double savedSeconds() const;
    qint64 averageWordsPerDictation() const;

    // The word count rule, shared with the rescue.
    static qint64 countWords(const QString &text);
    // "59 Sekunden", "1 Minute", "2 Stunden 1 Minute".
    static QString describe(double seconds);
};
