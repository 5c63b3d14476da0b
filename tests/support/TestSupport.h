#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>

#include <chrono>
#include <functional>
#include <ostream>

namespace TestSupport {

// The temporary home of this test run; HOME and the XDG folders point into it.
QString homeFolder();

// Runs the event loop until the condition holds or the deadline passes; returns the last result.
bool waitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Runs the event loop for a while: for pacing input a peer reads in order. Never the proof that
// something did not happen: wait for a positive sign first (waitForPostedEvents, a later event).
void processEventsFor(std::chrono::milliseconds duration);

// Waits until every event posted so far has been delivered, and what those posted in turn, `rounds`
// deep: the positive sign that a reaction handed to a later turn of the main loop has run (or was
// dropped), before a test asserts that nothing happened.
[[nodiscard]] bool waitForPostedEvents(int rounds = 3);

// A file's bytes; empty when it cannot be read.
QByteArray readFile(const QString &path);
// Replaces the file's bytes; false when it cannot be written.
[[nodiscard]] bool writeFile(const QString &path, const QByteArray &bytes);

} // namespace TestSupport

// Readable QString values in test failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
