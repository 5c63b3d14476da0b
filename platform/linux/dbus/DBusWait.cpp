#include "platform/linux/dbus/DBusWait.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace DBusWait {

bool until(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    QEventLoop loop;
    QTimer poll;
    // Handlers run inside the loop and set what `done` reads; the timer looks at it again.
    poll.setInterval(std::chrono::milliseconds(1));
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    while (!done() && !deadline.hasExpired()) {
        poll.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return done();
}

QDBusMessage call(QDBusConnection &bus, const QDBusMessage &message, std::chrono::milliseconds timeout)
{
    return bus.call(message, QDBus::Block, int(timeout.count()));
}

QString errorText(const QDBusMessage &reply)
{
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

} // namespace DBusWait
