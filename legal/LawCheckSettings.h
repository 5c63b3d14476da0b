#pragma once

#include <QDateTime>

#include <optional>

// What the law update reads and records of the user's settings; the settings store implements it.
class LawCheckSettings {
public:
    virtual ~LawCheckSettings() = default;
    virtual bool automaticLawUpdates() const = 0;
    virtual std::optional<QDateTime> lastLawCheck() const = 0;
    virtual void recordLawCheck(const QDateTime &now) = 0;
};
