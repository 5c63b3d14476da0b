#pragma once

class QDBusConnection;
class QDBusMessage;

// Our objects on the session bus answer the user's own processes only: a session bus admits only
// its user, but one opened to others would hand them the microphone or what the user works in.
namespace SameUserCalls {

// Whether the caller runs as this process's user; when not, an AccessDenied error has been sent
// back and the message needs no further answer.
bool admit(const QDBusMessage &call, const QDBusConnection &connection);

} // namespace SameUserCalls
