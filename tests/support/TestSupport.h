#pragma once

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

// Runs the event loop for a while, for tests that must show that something does *not* happen.
void processEventsFor(std::chrono::milliseconds duration);

} // namespace TestSupport

// Readable QString values in test failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
