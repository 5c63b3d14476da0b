#include "platform/linux/freedesktop/FileRevealDBus.h"

#include <QCoro/QCoroDBusPendingReply>
#include <QCoro/QCoroTask>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace FileRevealDBus {

namespace {

bool openFolder(const QString &folder)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

QCoro::Task<> showItem(QDBusConnection bus, QDBusMessage call, QString folder)
{
    const QDBusPendingReply<> reply = co_await QDBusPendingReply<>(bus.asyncCall(call));
    if (reply.isError())
        openFolder(folder);
}

} // namespace

bool reveal(const QString &path, QDBusConnection bus)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    if (!bus.isConnected())
        return openFolder(info.absolutePath());
    const QString fileManager = QStringLiteral("org.freedesktop.FileManager1");
    QDBusMessage call = QDBusMessage::createMethodCall(fileManager, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       fileManager, QStringLiteral("ShowItems"));
    call.setArguments({QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()}, QString()});
    showItem(bus, call, info.absolutePath());
    return true;
}

bool hasFileManager(QDBusConnection bus)
{
    QDBusConnectionInterface *names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names)
        return false;
    const QString fileManager = QStringLiteral("org.freedesktop.FileManager1");
    if (names->isServiceRegistered(fileManager).value())
        return true;
    const QDBusReply<QStringList> activatable = names->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(fileManager);
}

} // namespace FileRevealDBus
