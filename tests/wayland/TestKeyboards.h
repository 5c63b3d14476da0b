#pragma once

// Keys a Wayland test presses as a user's keyboard would, one route per desktop: a virtual
// keyboard of the test's own on sway, the RemoteDesktop portal on KWin, Mutter's remote-desktop
// API on GNOME. Codes are evdev codes (AltGr 100, Super 125, left Shift 42, D 32).

#include "platform/linux/dbus/DBusSignalRelay.h"
#include "support/TestSupport.h"
#include "platform/linux/wayland/KeyPosterVirtualKeyboard.h"
#include "platform/linux/wayland/WaylandDisplay.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <optional>

// GNOME starts in the overview, which takes the keys; left once a window is there, it gives that
// window the focus (left before, a new window stays behind).
inline void leaveGnomeOverview()
{
    QDBusMessage hide = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    hide << QStringLiteral("org.gnome.Shell") << QStringLiteral("OverviewActive") << QVariant::fromValue(QDBusVariant(false));
    QDBusConnection::sessionBus().call(hide, QDBus::Block, 5000);
}

class TestKeyboard {
public:
    virtual ~TestKeyboard() = default;
    virtual bool started() const = 0;
    virtual bool key(uint evdevCode, bool down) = 0;
    bool tap(uint evdevCode) { return key(evdevCode, true) && key(evdevCode, false); }
};

// Keys through Mutter's own remote-desktop API, the one route a test has to GNOME's keyboard.
class MutterKeys final : public TestKeyboard {
public:
    MutterKeys()
    {
        const QDBusMessage reply = call(QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                                        QStringLiteral("org.gnome.Mutter.RemoteDesktop"), QStringLiteral("CreateSession"), {});
        if (reply.type() != QDBusMessage::ReplyMessage)
            return;
        m_session = reply.arguments().value(0).value<QDBusObjectPath>().path();
        if (call(m_session, kSession, QStringLiteral("Start"), {}).type() == QDBusMessage::ReplyMessage)
            m_started = true;
        // Mutter drops the first key after Start.
        key(42, true);
        key(42, false);
    }
    ~MutterKeys() override
    {
        if (!m_session.isEmpty())
            call(m_session, kSession, QStringLiteral("Stop"), {});
    }
    bool started() const override { return m_started; }
    bool key(uint evdevCode, bool down) override
    {
        return call(m_session, kSession, QStringLiteral("NotifyKeyboardKeycode"), {evdevCode, down}).type()
               == QDBusMessage::ReplyMessage;
    }

private:
    static inline const QString kSession = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");
    static QDBusMessage call(const QString &path, const QString &interface, const QString &method, const QVariantList &arguments)
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.RemoteDesktop"), path, interface, method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message);
    }
    QString m_session;
    bool m_started = false;
};

// Keys through the RemoteDesktop portal (KDE's backend grants the keyboard without asking on the
// test desktop). A session of its own, beside the program's; with the pointer as well, it clicks.
class PortalKeys final : public TestKeyboard {
public:
    static constexpr uint keyboard = 1, pointer = 2;

    explicit PortalKeys(uint devices = keyboard)
    {
        const auto created = request(QStringLiteral("CreateSession"), {},
                                     {{QStringLiteral("session_handle_token"), QStringLiteral("test_tasten")}});
        if (!created)
            return;
        m_session = created->value(QStringLiteral("session_handle")).toString();
        if (m_session.isEmpty())
            return;
        const QDBusObjectPath session(m_session);
        if (!request(QStringLiteral("SelectDevices"), {QVariant::fromValue(session)}, {{QStringLiteral("types"), devices}}))
            return;
        const auto started = request(QStringLiteral("Start"), {QVariant::fromValue(session), QString()}, {});
        m_started = started && (started->value(QStringLiteral("devices")).toUInt() & devices) == devices;
    }
    ~PortalKeys() override
    {
        if (!m_session.isEmpty())
            QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
                kPortal, m_session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
    }
    bool started() const override { return m_started; }
    bool key(uint evdevCode, bool down) override
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kPortal, kPath, kInterface, QStringLiteral("NotifyKeyboardKeycode"));
        call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap() << int(evdevCode) << uint(down ? 1 : 0);
        return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
    }

    // Relative motion, in logical pixels (absolute motion needs a screen-cast stream).
    bool pointerMotion(double dx, double dy)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kPortal, kPath, kInterface, QStringLiteral("NotifyPointerMotion"));
        call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap() << dx << dy;
        return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
    }
    // An evdev button code (BTN_LEFT 0x110).
    bool pointerButton(int evdevButton, bool down)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kPortal, kPath, kInterface, QStringLiteral("NotifyPointerButton"));
        call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap() << evdevButton << uint(down ? 1 : 0);
        return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
    }

private:
    static inline const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString kInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");

    // The results of a request answered with success.
    std::optional<QVariantMap> request(const QString &method, QList<QVariant> arguments, QVariantMap options)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        const QString token = QStringLiteral("test_tasten%1").arg(++m_requests);
        options.insert(QStringLiteral("handle_token"), token);
        QString sender = bus.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        std::optional<QVariantMap> results;
        bool answered = false;
        QObject listening;
        DBusSignalRelay::connect(bus, {kPortal, kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token,
                                       QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                                       QStringLiteral("ua{sv}")},
                                 &listening, [&](const QDBusMessage &message) {
                                     answered = true;
                                     if (message.arguments().value(0).toUInt() == 0)
                                         results = qdbus_cast<QVariantMap>(message.arguments().value(1));
                                 });
        QDBusMessage call = QDBusMessage::createMethodCall(kPortal, kPath, kInterface, method);
        call.setArguments(arguments << options);
        if (bus.call(call).type() != QDBusMessage::ReplyMessage)
            return std::nullopt;
        TestSupport::waitUntil([&] { return answered; }, std::chrono::seconds(10));
        return results;
    }

    QString m_session;
    bool m_started = false;
    int m_requests = 0;
};

// A virtual keyboard of the test's own (sway, and any compositor that offers one).
class VirtualKeys final : public TestKeyboard {
public:
    VirtualKeys() { m_started = !m_display.open() && !m_keyboard.open(); }
    bool started() const override { return m_started; }
    bool key(uint evdevCode, bool down) override { return m_started && !m_keyboard.sendKey(evdevCode, down); }

private:
    WaylandDisplay m_display;
    KeyPosterVirtualKeyboard m_keyboard{m_display};
    bool m_started = false;
};

// The keyboard a test has on the desktop it runs on (QUILLMAR_WAYLAND_DESKTOP).
inline std::unique_ptr<TestKeyboard> desktopKeyboard()
{
    const QString desktop = qEnvironmentVariable("QUILLMAR_WAYLAND_DESKTOP");
    if (desktop == QLatin1String("gnome-shell"))
        return std::make_unique<MutterKeys>();
    if (desktop == QLatin1String("kwin"))
        return std::make_unique<PortalKeys>();
    return std::make_unique<VirtualKeys>();
}
