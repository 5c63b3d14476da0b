// Showing a file through org.freedesktop.FileManager1, answered by a file manager of the test's
// own on the private session bus. The file manager answers on this thread: a call that waited for
// it would never be seen here.
#include "platform/linux/freedesktop/FileRevealDBus.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> shown;

public slots:
    void ShowItems(const QStringList &uris, const QString &) { shown.append(uris); }
};

TEST(FileRevealDBus, TheFileManagerIsAskedToShowTheFile)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    if (QDBusConnection::sessionBus().interface()->isServiceRegistered(kService))
        GTEST_SKIP() << "the harness already runs a file manager";
    QDBusConnection server = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-file-manager"));
    FakeFileManager manager;
    ASSERT_TRUE(server.registerObject(kPath, &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerService(kService));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Aktenvermerk mit Umlaut ä.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    EXPECT_FALSE(FileRevealDBus::reveal(dir.filePath(QStringLiteral("fehlt.txt")))) << "a missing file is not shown";
    EXPECT_TRUE(FileRevealDBus::reveal(path));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown, QList<QStringList>{{QUrl::fromLocalFile(path).toString()}});

    server.unregisterService(kService);
    server.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
}

} // namespace

#include "FileRevealDesktopTest.moc"
