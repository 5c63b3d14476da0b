#pragma once

#include <QDBusConnection>
#include <QString>

// Shows a file selected in the file manager (org.freedesktop.FileManager1 on the session bus, which
// starts one where it is activatable). The call does not wait for the bus: where no file manager
// answers, the file's folder is opened with the default handler instead once the error arrives.
namespace FileRevealDBus {

// False when the file does not exist or nothing could be asked to show it.
bool reveal(const QString &path, QDBusConnection bus = QDBusConnection::sessionBus());
// Whether a file manager runs on the bus or the bus can start one. Asks the bus and waits for it.
bool hasFileManager(QDBusConnection bus = QDBusConnection::sessionBus());

} // namespace FileRevealDBus
