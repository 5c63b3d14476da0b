#include "platform/linux/SessionEventsDBus.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>

namespace {

void emitScreenSaverActive(bool active)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                     QStringLiteral("org.freedesktop.ScreenSaver"),
                                                     QStringLiteral("ActiveChanged"));
    signal << active;
    QDBusConnection::sessionBus().send(signal);
}

} // namespace

TEST(SessionEventsDBus, ScreenSaverActivationIsAScreenLock)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no D-Bus session bus";
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

    SessionEventsDBus events(QDBusConnection(QStringLiteral("none")), bus);
    QSignalSpy locked(&events, &SessionEvents::screenLocked);
    TestSupport::processEventsFor(std::chrono::milliseconds(100));

    emitScreenSaverActive(false);
    emitScreenSaverActive(true);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return locked.count() >= 1; }));
    TestSupport::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(locked.count(), 1);
    bus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
}

TEST(SessionEventsDBus, SignalsFromOtherSendersAreIgnored)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no D-Bus session bus";
    // Nobody owns the screen saver's name: an ActiveChanged from us is not the screen saver's.
    SessionEventsDBus events(QDBusConnection(QStringLiteral("none")), bus);
    QSignalSpy locked(&events, &SessionEvents::screenLocked);
    emitScreenSaverActive(true);
    TestSupport::processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(locked.count(), 0);
}
