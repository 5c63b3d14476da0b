#include "platform/linux/dbus/SecondStartDBus.h"

#include "platform/core/MainThread.h"
#include "platform/linux/dbus/SameUserCalls.h"

#include <QDBusMessage>
#include <QDBusVirtualObject>

namespace {

// The running copy answers before it opens any window; a main thread busy with a dictation's
// passes may still hold the answer a while.
constexpr int kCallTimeoutMs = 5000;

const QString kIntrospection = QStringLiteral(R"(<interface name="com.marrowgate.quillmar.Program">
  <method name="Reopen">
    <arg name="settings_shown" type="b" direction="out"/>
  </method>
</interface>
)");

} // namespace

class SecondStartDBus::Object final : public QDBusVirtualObject {
public:
    explicit Object(SecondStartDBus &owner) : m_owner(owner) {}

    QString introspect(const QString &path) const override
    {
        return path == objectPath ? kIntrospection : QString();
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage || message.path() != objectPath)
            return false;
        if (message.member() != methodName
            || (!message.interface().isEmpty() && message.interface() != interfaceName)) {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("Unbekannte Methode")));
            return true;
        }
        if (!SameUserCalls::admit(message, connection))
            return true;
        const bool shows = m_owner.m_showsSettings && m_owner.m_showsSettings();
        connection.send(message.createReply(QVariant(shows)));
        if (shows)
            MainThread::post(&m_owner, [owner = &m_owner] { emit owner->settingsRequested(); });
        return true;
    }

private:
    SecondStartDBus &m_owner;
};

SecondStartDBus::SecondStartDBus(QDBusConnection bus, std::function<bool()> showsSettings, QObject *parent)
    : QObject(parent), m_bus(bus), m_name(std::move(bus), serviceName), m_showsSettings(std::move(showsSettings)),
      m_object(std::make_unique<Object>(*this))
{
}

SecondStartDBus::~SecondStartDBus()
{
    if (!m_serving)
        return;
    m_name.release();
    m_bus.unregisterObject(objectPath);
}

Problem SecondStartDBus::serve()
{
    if (m_serving)
        return Problem::none();
    if (!m_bus.isConnected())
        return Problem::because(QStringLiteral("Keine Verbindung zum Sitzungsbus"));
    if (!m_bus.registerVirtualObject(objectPath, m_object.get()))
        return Problem::because(QStringLiteral("Der Sitzungsbus nahm die Antwort auf einen zweiten Start nicht an"));
    if (const Problem problem = m_name.take()) {
        m_bus.unregisterObject(objectPath);
        return problem;
    }
    m_serving = true;
    return Problem::none();
}

std::variant<bool, QString> SecondStartDBus::askRunningCopy(QDBusConnection bus)
{
    if (!bus.isConnected())
        return QStringLiteral("Keine Verbindung zum Sitzungsbus");
    const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, methodName),
                                        QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return reply.errorMessage().isEmpty() ? QStringLiteral("keine Antwort") : reply.errorMessage();
    const QVariant shown = reply.arguments().value(0);
    if (shown.metaType() != QMetaType::fromType<bool>())
        return QStringLiteral("unerwartete Antwort");
    return shown.toBool();
}
