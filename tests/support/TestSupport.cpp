#include "support/TestSupport.h"

#include <QEventLoop>
#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace TestSupport {

QString homeFolder()
{
    return qEnvironmentVariable("HOME");
}

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void processEventsFor(std::chrono::milliseconds duration)
{
    QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

bool settlePostedEvents(std::chrono::milliseconds timeout)
{
    // Its marker is dropped with the context should the wait give up first.
    QObject context;
    bool handled = false;
    QMetaObject::invokeMethod(&context, [&handled] { handled = true; }, Qt::QueuedConnection);
    return waitUntil([&] { return handled; }, timeout);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace TestSupport
