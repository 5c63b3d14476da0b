#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class UsageStatistics;

// The Statistics tab's figures as texts, joined from what the usage statistics work out.
struct StatisticsTabModel {
    QString dictations;
    QString words;
    QString average;
    QString spoken;
    QString since;
    QString typed;
    QString saved;

    static StatisticsTabModel of(const UsageStatistics &statistics);
    // "–" before the first counted dictation, else the German long date ("18. Dezember 2026").
    static QString sinceText(const std::optional<QDateTime> &firstUse);

    static QString savedTimeFooter();
    static const QString privacyNotice;
    static const QString resetTitle;
    static const QString resetMessage;
};
