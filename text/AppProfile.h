#pragma once

#include "text/WritingStyle.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The writing style for one target application, matched by its identifier (exact, case counts).
struct AppProfile {
    QString bundleIdentifier;
    QString appName;
    WritingStyle style = WritingStyle::neutral;
    bool polishEnabled = false;

    bool operator==(const AppProfile &) const = default;
    const QString &id() const { return bundleIdentifier; }

    // The default profile list, in order (the eleven original profiles first, then the Linux
    // counterparts of the same applications); also what a reset restores.
    static QList<AppProfile> builtIn();

    // The stored form: one JSON array of objects with all four keys required.
    static QByteArray encodeList(const QList<AppProfile> &profiles);
    // No value when the data is not such an array, a key is missing or a style is unknown.
    static std::optional<QList<AppProfile>> decodeList(const QByteArray &json);
};
