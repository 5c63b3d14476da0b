#include "platform/linux/freedesktop/SessionEventsDBus.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>

namespace {

const QString kMarkerPath = QStringLiteral("/org/quillmar/Test");
const QString kMarkerInterface = QStringLiteral("org.quillmar.Test");
const QString kMarker = QStringLiteral("Marker");

void emitScreenSaverActive(bool active)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                     QStringLiteral("org.freedesktop.ScreenSaver"),
                                                     QStringLiteral("ActiveChanged"));
    signal << active;
    QDBusConnection::sessionBus().send(signal);
}

// A signal of the test's own, sent after the ones under test. The bus keeps the order of one
// sender's messages and Qt delivers them in that order, so once the marker is back, every signal
// sent before it has been handled, and every match rule added before it is in force.
class DeliveryMarker : public QObject {
    Q_OBJECT
public:
    explicit DeliveryMarker(QDBusConnection bus) : m_bus(std::move(bus))
    {
        // QDBusConnection takes a slot by name only.
        m_bus.connect(QString(), kMarkerPath, kMarkerInterface, kMarker, this, SLOT(onMarker()));
    }

    bool sendAndWait()
    {
        const int before = m_seen;
        m_bus.send(QDBusMessage::createSignal(kMarkerPath, kMarkerInterface, kMarker));
        return TestSupport::waitUntil([&] { return m_seen > before; });
    }

private slots:
    void onMarker() { ++m_seen; }

private:
    QDBusConnection m_bus;
    int m_seen = 0;
};

} // namespace

TEST(SessionEventsDBus, ScreenSaverActivationIsAScreenLock)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no D-Bus session bus";
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    struct Unregister {
        QDBusConnection &bus;
        ~Unregister() { bus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver")); }
    } unregister{bus};

    SessionEventsDBus events(QDBusConnection(QStringLiteral("none")), bus);
    QSignalSpy locked(&events, &SessionEvents::screenLocked);
    DeliveryMarker marker(bus);
    ASSERT_TRUE(marker.sendAndWait()) << "the events listen before the screen saver speaks";

    emitScreenSaverActive(false);
    emitScreenSaverActive(true);
    ASSERT_TRUE(marker.sendAndWait());
    EXPECT_EQ(locked.count(), 1);
}

TEST(SessionEventsDBus, SignalsFromOtherSendersAreIgnored)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no D-Bus session bus";
    // Nobody owns the screen saver's name: an ActiveChanged from us is not the screen saver's.
    SessionEventsDBus events(QDBusConnection(QStringLiteral("none")), bus);
    QSignalSpy locked(&events, &SessionEvents::screenLocked);
    DeliveryMarker marker(bus);
    ASSERT_TRUE(marker.sendAndWait());
    emitScreenSaverActive(true);
    ASSERT_TRUE(marker.sendAndWait());
    EXPECT_EQ(locked.count(), 0);
}

#include "SessionEventsDesktopTest.moc"
