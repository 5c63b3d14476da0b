#pragma once

#include <QString>

#include <optional>

// What the clean-up stage produced, by which engine, and why it fell back (only when it did).
struct EnhancementOutcome {
    QString text;
    QString engineName;
    std::optional<QString> fallbackReason;

    bool operator==(const EnhancementOutcome &) const = default;

    static QString rawEngine() { return QStringLiteral("Roh"); }
    static QString rulesEngine() { return QStringLiteral("Regelbasiert"); }
    static QString rulesFallbackEngine() { return QStringLiteral("Regelbasiert (offline)"); }
    static QString localEngine(const QString &modelName) { return QStringLiteral("Lokal (%1)").arg(modelName); }
};
