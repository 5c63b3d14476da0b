#pragma once

#include <QDBusConnection>
#include <QDBusMessage>

#include <chrono>
#include <functional>

// The bounded waits of the remote-input backends, which answer a synchronous interface.
namespace DBusWait {

// Runs a local event loop, without user input, until `done` says so or the time is up; true when
// done. Bus signals arrive only through the event loop.
bool until(const std::function<bool()> &done, std::chrono::milliseconds timeout);

// A method call that waits at most `timeout` for the reply (an error message when it is late).
QDBusMessage call(QDBusConnection &bus, const QDBusMessage &message, std::chrono::milliseconds timeout);

// The reply's error for a German reason: its text, else its name.
QString errorText(const QDBusMessage &reply);

} // namespace DBusWait
