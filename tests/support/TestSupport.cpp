#include "support/TestSupport.h"

#include <QEventLoop>
#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <memory>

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

bool waitForPostedEvents(int rounds)
{
    for (int round = 0; round < rounds; ++round) {
        // Posted as MainThread::post posts: delivered after everything posted before it.
        auto reached = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
        if (!waitUntil([&reached] { return *reached; }))
            return false;
    }
    return true;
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
