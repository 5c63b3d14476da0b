#include "platform/linux/freedesktop/NotificationsDBus.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QFile>
#include <QStandardPaths>
#include <QVariantMap>

#include <optional>

#include <csignal>
#include <sys/types.h>

namespace {

// A notification server of the test's own on the private session bus.
class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Call> calls;
    bool refuse = false;

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &hints, int timeout)
    {
        calls.append({appName, replacesId, summary, body, hints, timeout});
        if (refuse) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("nein"));
            return 0;
        }
        return uint(calls.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
};

const QString kService = QStringLiteral("org.freedesktop.Notifications");

class NotificationsLinuxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        m_server.emplace(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notify-server")));
    }
    void TearDown() override
    {
        if (m_server) {
            m_server->unregisterService(kService);
            m_server->unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-notify-server"));
        }
    }
    bool startServer()
    {
        return m_server->registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                        QDBusConnection::ExportAllSlots)
            && m_server->registerService(kService);
    }

    FakeNotificationServer server;
    std::optional<QDBusConnection> m_server;
};

} // namespace

TEST_F(NotificationsLinuxTest, AuthorisedOnlyWhileTheServiceIsOnTheBus)
{
    NotificationsDBus notifications(QStringLiteral("Quillmar"));
    ASSERT_TRUE(notifications.isAvailable());
    const auto ask = [&] {
        std::optional<std::pair<bool, QString>> answer;
        notifications.requestAuthorization([&](bool granted, const QString &error) { answer.emplace(granted, error); });
        EXPECT_TRUE(TestSupport::waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(std::pair<bool, QString>{false, QStringLiteral("keine Antwort")});
    };
    if (QDBusConnection::sessionBus().interface()->isServiceRegistered(kService))
        GTEST_SKIP() << "the harness already runs a notification server";
    EXPECT_EQ(ask(), (std::pair<bool, QString>{false, QString()}));
    ASSERT_TRUE(startServer());
    EXPECT_EQ(ask(), (std::pair<bool, QString>{true, QString()}));
}

// A notification daemon installed on the machine is started by the bus on demand; the harness's bus
// knows only the services of its own folder, so the test decides which case it meets.
TEST_F(NotificationsLinuxTest, AServiceTheBusCanStartCountsAsAuthorised)
{
    const QString folder = qEnvironmentVariable("QUILLMAR_DBUS_SERVICES");
    if (folder.isEmpty())
        GTEST_SKIP() << "needs the desktop harness's session bus";
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dunst"));
    if (daemon.isEmpty())
        GTEST_SKIP() << "no notification daemon (dunst) installed";
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    ASSERT_FALSE(bus->isServiceRegistered(kService).value());

    QFile service(folder + QStringLiteral("/org.freedesktop.Notifications.service"));
    ASSERT_TRUE(service.open(QIODevice::WriteOnly));
    service.write("[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=" + QFile::encodeName(daemon) + "\n");
    service.close();
    const QDBusMessage reload = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("ReloadConfig")));
    ASSERT_NE(reload.type(), QDBusMessage::ErrorMessage) << reload.errorMessage().toStdString();

    NotificationsDBus notifications(QStringLiteral("Quillmar"));
    std::optional<std::pair<bool, QString>> answer;
    notifications.requestAuthorization([&](bool granted, const QString &error) { answer.emplace(granted, error); });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, (std::pair<bool, QString>{true, QString()}));

    // Posting starts the daemon; the harness ends it with the session.
    notifications.post(QStringLiteral("Diktat gerettet"), QStringLiteral("Der Text liegt in der Zwischenablage."), [](const QString &) {});
    EXPECT_TRUE(TestSupport::waitUntil([&] { return bus->isServiceRegistered(kService).value(); }, std::chrono::seconds(10)));
    if (const auto owner = bus->servicePid(kService); owner.isValid() && owner.value() > 0)
        ::kill(pid_t(owner.value()), SIGTERM);
}

TEST_F(NotificationsLinuxTest, PostSendsOneFreshNotificationWithTheDefaultSound)
{
    ASSERT_TRUE(startServer());
    NotificationsDBus notifications(QStringLiteral("Quillmar"));
    QStringList failures;
    notifications.post(QStringLiteral("Diktat nicht eingefügt"), QStringLiteral("Text „x…“"),
                       [&](const QString &e) { failures << e; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return server.calls.size() == 1; }));
    const auto &call = server.calls[0];
    EXPECT_EQ(call.appName, QStringLiteral("Quillmar"));
    EXPECT_EQ(call.replacesId, 0u);
    EXPECT_EQ(call.summary, QStringLiteral("Diktat nicht eingefügt"));
    EXPECT_EQ(call.body, QStringLiteral("Text „x…“"));
    EXPECT_TRUE(call.hints.contains(QStringLiteral("sound-name")));
    EXPECT_EQ(call.timeout, -1);

    // The answers come back in the order of the calls: once the refusal is in, the first answer
    // was handled, and it reported nothing.
    server.refuse = true;
    notifications.post(QStringLiteral("T"), QStringLiteral("B"), [&](const QString &e) { failures << e; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !failures.isEmpty(); }));
    ASSERT_EQ(failures.size(), 1) << failures.join(u'|').toStdString();
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("Der Mitteilungsdienst meldet einen Fehler"))) << failures[0].toStdString();
}

#include "NotificationsDBusDesktopTest.moc"
