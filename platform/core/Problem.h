#pragma once

#include <QString>

#include <utility>

// Why something could not be done, in German for the user and the log; empty when it was done.
// The one way a function says "why not": std::optional stays for values that may be absent.
// [[nodiscard]] so that no failure is dropped by accident.
//
//     if (const Problem problem = engine.start())
//         log(problem.reason());
class [[nodiscard]] Problem {
public:
    Problem() = default;
    static Problem none() { return {}; }
    // An empty reason would read as success, so it becomes a general one.
    static Problem because(QString reason)
    {
        Problem problem;
        problem.m_reason = reason.isEmpty() ? QStringLiteral("Unbekannter Fehler.") : std::move(reason);
        return problem;
    }

    // True when there is a problem.
    explicit operator bool() const { return !m_reason.isEmpty(); }
    bool isNone() const { return m_reason.isEmpty(); }
    const QString &reason() const { return m_reason; }

    friend bool operator==(const Problem &, const Problem &) = default;

private:
    QString m_reason;
};
