#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// One record of the dictation history.
struct DictationEntry {
    QUuid id;
    QDateTime date;
    QString text;   // as inserted, not trimmed
    QString appName;
    QString engine;
    std::optional<QString> audioFileName; // file name in the recordings folder
    qint64 wordCount = 0;

    bool operator==(const DictationEntry &) const = default;

    // The text on one line, cut to 90 characters (as the user sees them) with "…".
    QString preview() const;

    // The stored form: "id" upper-case canonical, "date" ISO 8601 in UTC with whole seconds,
    // "audioFileName" only when there is one.
    QJsonObject toJson() const;
    // No value when a required key is missing or of another type, or the date has a fraction.
    static std::optional<DictationEntry> fromJson(const QJsonValue &value);
};

size_t qHash(const DictationEntry &entry, size_t seed = 0) noexcept;
